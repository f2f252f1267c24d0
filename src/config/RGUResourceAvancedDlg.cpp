/*
 * Runs the dialog for a radio port's advanced settings and holds the range checks that also serve
 * without the dialog. SetData hands in the port's record and the owning page. Opening the dialog
 * fills the lists for the radio type, saves a copy of the record and loads the controls. OK writes
 * the controls into the record first and validates it afterwards, while Cancel puts the saved copy
 * back. Error texts and the control at fault are kept by the page, and tone-remote radio types
 * lead on to a further dialog.
 */
#include "config/RGUResourceAvancedDlg.h"

#include "baselib/log_core.h"
#include "config/ConfigPageHelpers.h"
#include "config/IdNameTable.h"
#include "config/RGUResourceProperties.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageMap.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr WORD kRepairHlgtHz = 2175;

DialogTemplate AdvancedTemplate()
{
    DialogTemplate dialog{IDD_RGU_RESOURCE_ADVANCED,
                          "Advanced Radio Resource Properties",
                          300,
                          230,
                          WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                          {}};
    auto& items = dialog.items;
    // Adds a label and its control as one row. The label sits 2 units lower than the control, and
    // the combo's height of 80 includes its drop-down list.
    auto row = [&](const char* label, int id, int y, bool combo) {
        items.push_back(dlg::LText(label, IDC_STATIC, 7, y + 2, 150, 8));
        items.push_back(combo ? dlg::ComboBox(id, 160, y, 120, 80) : dlg::EditText(id, 160, y, 50, 12));
    };
    row("Protocol Definition:", IDC_ADV_PROTOCOL, 7, true);
    row("PTT mode:", IDC_ADV_PTT_MODE, 24, true);
    row("Audio Detection Mode:", IDC_ADV_COR_MODE, 41, true);
    row("VAD Threshold:", IDC_ADV_VAD_THRESHOLD, 58, false);
    row("Received Voice Decay Time (Msec)*", IDC_ADV_VOICE_DECAY, 75, false);
    row("Warm-up buffer (Msec)*", IDC_ADV_WARM_UP, 92, false);
    row("Message Trunk Timer (Msec)*", IDC_ADV_MESSAGE_TRUNK, 109, false);
    row("Ignore RX after TX Time (Msec)*", IDC_ADV_IGNORE_RX, 126, false);
    items.push_back(dlg::LText("* value divisible by 10", IDC_STATIC, 215, 77, 80, 8));
    items.push_back(dlg::LText("* value divisible by 50", IDC_STATIC, 215, 111, 80, 8));
    items.push_back(dlg::AutoCheckBox("Play permit / deny indication  for\n Conventional Radio", IDC_ADV_PERMIT_DENY, 7,
                                      145, 200, 20));
    items.push_back(dlg::PushButton("      TRC Configuration", IDC_ADV_TRC_CONFIGURATION, 7, 170, 100, 14));
    items.push_back(dlg::PushButton("Default", IDC_ADV_DEFAULT, 7, 208, 50, 14));
    items.push_back(dlg::DefPushButton("OK", IDOK, 185, 208, 50, 14));
    items.push_back(dlg::PushButton("Cancel", IDCANCEL, 243, 208, 50, 14));
    return dialog;
}

// Being a namespace-scope object, it builds the template once during static initialisation, before
// a dialog with this id is opened.
const DialogTemplateRegistration resourceAdvancedTemplate{AdvancedTemplate()};

// Rows offered for a radio type, and the row preselected (-1 none).
struct Offer {
    std::vector<int> ids;
    int preselected;
};
struct TypeOffers {
    Offer protocol;
    Offer ptt;
    Offer cor;
};

// Each offer lists the permitted ids and then the preselected one: for type 5, PTT offers ids 0
// and 3 with 3 preselected. An unknown type returns false and leaves out untouched.
bool OffersFor(int radioType, TypeOffers& out)
{
    switch (radioType) {
    case 0:
        out = {{{0}, 0}, {{0}, 0}, {{0, 1}, 0}};
        return true;
    case 1:
    case 2:
        out = {{{0, 1}, 1}, {{0, 1}, 0}, {{1, 2}, 2}};
        return true;
    case 3:
        out = {{{2}, 2}, {{1}, 1}, {{1, 2}, 1}};
        return true;
    case 4:
        out = {{{0}, 0}, {{2}, 2}, {{0, 1}, 1}};
        return true;
    case 5:
        out = {{{0}, 0}, {{0, 3}, 3}, {{3}, 3}};
        return true;
    case 6:
        out = {{{0}, 0}, {{0, 1}, 0}, {{1, 2}, 2}};
        return true;
    case 7:
        out = {{{1}, 1}, {{0}, 0}, {{1, 2}, 2}};
        return true;
    case 8:
        out = {{{0, 1}, 0}, {{0, 1}, 0}, {{0, 1, 2}, 1}};
        return true;
    default:
        return false;
    }
}

// Fills the list from the table, limited to the offered ids. A null offer adds every row and
// preselects none.
void FillCombo(CComboBox& combo, const IdNameTable& table, const Offer* offer)
{
    combo.ResetContent();
    for (int row = 0; row < table.rowCount; ++row) {
        int id = table.rows[row].id;
        if (offer != nullptr && std::find(offer->ids.begin(), offer->ids.end(), id) == offer->ids.end())
            continue;
        int index = combo.AddString(table.rows[row].name);
        // The id travels as item data because a filtered list no longer matches the table's rows:
        // for type 3 the protocol list has the single id 2 at index 0.
        combo.SetItemData(index, static_cast<DWORD_PTR>(id));
        if (offer != nullptr && id == offer->preselected)
            combo.SetCurSel(index);
    }
}

// An id that is not in the list changes nothing, so the row preselected by FillCombo stays
// selected.
void SelectById(CComboBox& combo, int id)
{
    for (int i = 0; i < combo.GetCount(); ++i)
        if (static_cast<int>(combo.GetItemData(i)) == id)
            combo.SetCurSel(i);
}

BYTE SelectedId(const CComboBox& combo)
{
    int selection = combo.GetCurSel();
    // 0xFF stands for "nothing selected"; ValidatePort later looks this value up in the table like
    // any other id.
    return selection < 0 ? 0xFF : static_cast<BYTE>(combo.GetItemData(selection));
}

std::string Ranged(WORD value, int minimum, int maximum, int maxChars, int step)
{
    std::string text;
    FormatRangedNumber(value, text, minimum, maximum, maxChars, step);
    return text;
}

std::string Format(const char* format, const char* prefix, int a, int b)
{
    char text[256];
    // The size limit cuts a longer text at 255 characters and still ends it with a NUL.
    std::snprintf(text, sizeof text, format, prefix, a, b);
    return text;
}

}  // namespace

// These are the modes for the Default button and they can differ from the rows preselected on
// opening: type 6 falls to the default case with 0, 0, 1, while OffersFor preselects 0, 0 and 2.
RadioTypeModes AdvancedDefaultModes(int radioType)
{
    switch (radioType) {
    case 0:
        return {0, 0, 1};
    case 1:
    case 2:
    case 7:
        return {1, 0, 2};
    case 3:
        return {2, 1, 1};
    case 4:
        return {0, 2, 1};
    case 5:
        return {0, 3, 3};
    default:
        return {0, 0, 1};
    }
}

// Rounding is tied to loss of focus and not to each change, because rounding while the user types
// would turn the first digit of a number into 0.
BEGIN_MESSAGE_MAP(CRGUResourceAvancedDlg, CDialog)
ON_BN_CLICKED(IDC_ADV_DEFAULT, OnDefault)
ON_BN_CLICKED(IDC_ADV_TRC_CONFIGURATION, OnTrcConfiguration)
ON_EN_KILLFOCUS(IDC_ADV_VOICE_DECAY, OnRoundTens)
ON_EN_KILLFOCUS(IDC_ADV_WARM_UP, OnRoundTens)
ON_EN_KILLFOCUS(IDC_ADV_MESSAGE_TRUNK, OnRoundFifties)
ON_EN_CHANGE(IDC_ADV_VAD_THRESHOLD, OnModified)
ON_EN_CHANGE(IDC_ADV_WARM_UP, OnModified)
ON_EN_CHANGE(IDC_ADV_VOICE_DECAY, OnModified)
ON_CBN_SELCHANGE(IDC_ADV_PROTOCOL, OnModified)
ON_CBN_SELCHANGE(IDC_ADV_PTT_MODE, OnModified)
ON_CBN_SELCHANGE(IDC_ADV_COR_MODE, OnModified)
END_MESSAGE_MAP()

CRGUResourceAvancedDlg::CRGUResourceAvancedDlg(CWnd* parent) : CDialog(IDD_RGU_RESOURCE_ADVANCED, parent) {}

CRGUResourceAvancedDlg::~CRGUResourceAvancedDlg() = default;

void CRGUResourceAvancedDlg::SetData(sResourceDbConfig* record, CRGUResourceProperties* page, bool showError)
{
    m_record = record;
    m_page = page;
    m_showErrorOnOpen = showError;
    // The page's current selection overwrites the record's radio type, so the lists offered match
    // what the page shows. The copy for Cancel is taken later, in OnInitDialog, so Cancel does not
    // undo this assignment.
    if (m_record != nullptr && m_page != nullptr)
        m_record->radioType = static_cast<BYTE>(m_page->GetRadioTypeSelection());
}

int CRGUResourceAvancedDlg::GetPageRadioType() const
{
    // Without a page the result is 0xFF, a type for which OffersFor has no case.
    return m_page != nullptr ? m_page->GetRadioTypeSelection() : 0xFF;
}

void CRGUResourceAvancedDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ADV_PTT_MODE, m_pttMode);
    DDX_Control(pDX, IDC_ADV_PROTOCOL, m_protocol);
    DDX_Control(pDX, IDC_ADV_COR_MODE, m_corMode);
    // The numbers are exchanged as text, so that an empty field can be told from 0; ReadControls
    // depends on that difference. The length limits fit the largest values, two digits for 45 and
    // four for 5000.
    DDX_Text(pDX, IDC_ADV_VAD_THRESHOLD, m_vadThreshold);
    DDV_MaxChars(pDX, m_vadThreshold, 2);
    DDX_Text(pDX, IDC_ADV_WARM_UP, m_warmUp);
    DDV_MaxChars(pDX, m_warmUp, 4);
    DDX_Text(pDX, IDC_ADV_VOICE_DECAY, m_voiceDecay);
    DDV_MaxChars(pDX, m_voiceDecay, 4);
    DDX_Text(pDX, IDC_ADV_MESSAGE_TRUNK, m_messageTrunk);
    DDV_MaxChars(pDX, m_messageTrunk, 4);
    DDX_Text(pDX, IDC_ADV_IGNORE_RX, m_ignoreRx);
    DDV_MaxChars(pDX, m_ignoreRx, 4);
    DDX_Check(pDX, IDC_ADV_PERMIT_DENY, m_permitDeny);
}

void CRGUResourceAvancedDlg::FillCombos(int radioType)
{
    TypeOffers offers;
    bool known = OffersFor(radioType, offers);
    if (!known)
        log_message(2, "Unknown Radio Type %d", radioType);
    // For an unknown radio type the null offers put the full tables into the lists, so the
    // record's ids can still be selected.
    FillCombo(m_protocol, ControlProtocols, known ? &offers.protocol : nullptr);
    FillCombo(m_pttMode, PttModes, known ? &offers.ptt : nullptr);
    FillCombo(m_corMode, CorModes, known ? &offers.cor : nullptr);
}

BOOL CRGUResourceAvancedDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (m_record == nullptr)
        return TRUE;
    // The lists must be filled before LoadControls, which selects rows by id. The copy for Cancel
    // is taken before the user can edit anything.
    FillCombos(m_record->radioType);
    m_saved = *m_record;
    LoadControls();
    int type = GetPageRadioType();
    // The TRC button needs a tone-remote radio type, a page and a tone record at once; otherwise
    // it is hidden and also disabled.
    bool trc = (type == RADIO_TYPE_TRC_CONSOLE || type == RADIO_TYPE_TRC_BIM) && m_page != nullptr &&
               m_page->GetTRCRecord(8) != nullptr;
    if (CWnd* button = GetDlgItem(IDC_ADV_TRC_CONFIGURATION)) {
        button->ShowWindow(trc ? SW_SHOW : SW_HIDE);
        button->EnableWindow(trc);
    }
    if (m_showErrorOnOpen || m_trcError)
        ShowError();
    return TRUE;
}

void CRGUResourceAvancedDlg::LoadControls()
{
    SelectById(m_protocol, m_record->controlProtocol);
    SelectById(m_pttMode, m_record->pttMode);
    SelectById(m_corMode, m_record->corMode);
    // The warm-up limit depends on the unit's version: 600 for version 41 and 3000 otherwise.
    // ReadControls and ValidatePort make the same choice, so the three must be changed together.
    int warmUpMax = m_page != nullptr && m_page->IsUnitVersion41() ? 600 : 3000;
    m_vadThreshold = Ranged(m_record->vadThreshold, 1, 45, 2, 1);
    m_warmUp = Ranged(m_record->warmUpBuffer, 0, warmUpMax, 4, 10);
    m_voiceDecay = Ranged(m_record->voiceDecayTime, 10, 2500, 4, 10);
    m_messageTrunk = Ranged(m_record->messageTrunkTimer, 0, 5000, 4, 50);
    m_ignoreRx = Ranged(m_record->ignoreRxAfterTx, 0, 1500, 4, 1);
    // Only the value 1 shows as checked; any other stored value loads as unchecked and is written
    // back as 0 on OK.
    m_permitDeny = m_record->playPermitDeny == 1 ? 1 : 0;
    UpdateData(FALSE);
}

void CRGUResourceAvancedDlg::ReadControls()
{
    UpdateData(TRUE);
    long vad = m_vadThreshold.empty() ? 0 : std::strtol(m_vadThreshold.c_str(), nullptr, 10);
    // An empty field, 0 and anything from 46 up are stored as 46, one above the maximum of 45, so
    // that ValidatePort refuses them. A typed 40 is stored as 40.
    m_record->vadThreshold = static_cast<WORD>(vad == 0 || vad >= 46 ? 46 : vad);
    m_record->controlProtocol = SelectedId(m_protocol);
    m_record->corMode = SelectedId(m_corMode);
    m_record->pttMode = SelectedId(m_pttMode);
    // An empty field takes the given number, which each call below sets to one above that field's
    // maximum. An empty decay time becomes 2501 and fails the check against 2500, whereas a typed
    // 0 stays 0.
    auto number = [](const std::string& text, long empty) {
        return static_cast<WORD>(text.empty() ? empty : std::strtol(text.c_str(), nullptr, 10));
    };
    bool version41 = m_page != nullptr && m_page->IsUnitVersion41();
    m_record->warmUpBuffer = number(m_warmUp, version41 ? 601 : 3001);
    m_record->voiceDecayTime = number(m_voiceDecay, 2501);
    m_record->messageTrunkTimer = number(m_messageTrunk, 5001);
    m_record->ignoreRxAfterTx = number(m_ignoreRx, 1501);
    m_record->playPermitDeny = m_permitDeny != 0 ? 1 : 0;
}

// Checks a port's record through the page, which needs no open dialog but must not be null. The
// flag fromDialog decides what happens to bad tone settings: the dialog reports them, any other
// caller gets them replaced by defaults.
BOOL CRGUResourceAvancedDlg::ValidatePort(sResourceDbConfig* record, int port, CRGUResourceProperties* page,
                                          bool fromDialog)
{
    m_page = page;
    m_trcError = false;
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "Radio Port %d:\n", port + 1);
    DWORD warmUpMax = page->IsUnitVersion41() ? 600 : 3000;
    char decay[256];
    // This text has three numbers, the bad value and both limits, so it cannot use the local
    // Format helper, which takes two.
    std::snprintf(decay, sizeof decay,
                  "%sInvalid Received Voice Decay Time Value %d!\nPlease insert value between %d and %d\n", prefix,
                  record->voiceDecayTime, 10, 2500);
    // The chain stops at the first check that fails, so one field is reported at a time, in this
    // order. The limits are passed as maximum first, then minimum.
    bool valid =
        page->CheckUIntRange(
            IDC_ADV_VAD_THRESHOLD, record->vadThreshold, 45, 1,
            Format("%sInvalid Threshold Value!\nPlease insert value between %d and %d\n", prefix, 1, 45).c_str()) &&
        page->CheckUShortRange(IDC_ADV_WARM_UP, record->warmUpBuffer, warmUpMax, 0,
                               Format("%sInvalid Radio Warm-up Buffer Value!\nPlease insert value between %d and %d\n",
                                      prefix, 0, static_cast<int>(warmUpMax))
                                   .c_str()) &&
        page->CheckUShortRange(IDC_ADV_VOICE_DECAY, record->voiceDecayTime, 2500, 10, decay) &&
        page->CheckUIntRange(
            IDC_ADV_MESSAGE_TRUNK, record->messageTrunkTimer, 5000, 0,
            Format("%sInvalid Message Trunk Timer Value!\nPlease insert value between %d and %d\n", prefix, 0, 5000)
                .c_str()) &&
        page->CheckUIntRange(
            IDC_ADV_IGNORE_RX, record->ignoreRxAfterTx, 1500, 0,
            Format("%sInvalid Ignore RX After TX Time Value!\nPlease insert value between %d and %d\n", prefix, 0, 1500)
                .c_str()) &&
        page->CheckIdInTable(IDC_ADV_PROTOCOL, record->controlProtocol, &ControlProtocols, nullptr) &&
        page->CheckIdInTable(IDC_ADV_COR_MODE, record->corMode, &CorModes, nullptr) &&
        page->CheckIdInTable(IDC_ADV_PTT_MODE, record->pttMode, &PttModes, nullptr);
    if (!valid)
        return FALSE;
    if (record->radioType != RADIO_TYPE_TRC_CONSOLE && record->radioType != RADIO_TYPE_TRC_BIM)
        return TRUE;
    sResourceDbTrcTones* trc = page->GetTRCRecord(port);
    // A tone-remote port without a tone record counts as valid; this is only logged.
    if (trc == nullptr) {
        log_message(2, "There is no TRC Params");
        return TRUE;
    }
    if (CTRCConsoleDlg::ValidateTrc(trc, page, record->radioType))
        return TRUE;
    if (fromDialog) {
        // Remembered so that ShowError opens the tone dialog instead of showing a message for a
        // control of this one.
        m_trcError = true;
        return FALSE;
    }
    // Outside the dialog nobody can correct the tones, so the refused settings are overwritten
    // with this fixed set and the port is reported as valid.
    trc->portOn = 1;
    trc->hlgtFrequency = kRepairHlgtHz;
    trc->hlgtDuration = 120;
    trc->hlgtPower = 10;
    trc->ftDuration = 40;
    trc->ftPower = 0;
    trc->pttToneFrequency = kRepairHlgtHz;
    trc->pttTonePower = -20;
    trc->radioType = record->radioType;
    record->trcFlag0 = 0;
    record->trcFlag1 = 1;
    return TRUE;
}

void CRGUResourceAvancedDlg::OnOK()
{
    if (m_record == nullptr || m_page == nullptr)
        return;
    // The record is written before it is checked, so after a refused OK it holds the bad values
    // until a corrected OK or a Cancel replaces them.
    ReadControls();
    if (ValidatePort(m_record, m_page->GetCurrentPort(), m_page, true)) {
        m_page->MarkModified();
        CDialog::OnOK();
        return;
    }
    // CDialog::OnOK is not called on this path, so a refused OK does not end the dialog here. The
    // flag tells the page that the pending error belongs to the advanced settings.
    m_page->m_advancedErrorPending = true;
    m_page->ShowPendingError("Advanced Radio Resource Properties Error");
}

void CRGUResourceAvancedDlg::ShowError()
{
    if (m_page == nullptr)
        return;
    // A tone error takes precedence, as its controls are in the other dialog. For other errors the
    // page's message may be empty, and then only the focus moves to the control at fault.
    if (m_trcError) {
        RunTrcDialog(1);
        return;
    }
    if (!m_page->GetPendingMessage().empty())
        show_message_box(this, "RGU Advanced Properties Error", MB_ICONEXCLAMATION, "%s",
                         m_page->GetPendingMessage().c_str());
    if (CWnd* control = GetDlgItem(m_page->GetPendingControlId()))
        GotoDlgCtrl(control);
}

void CRGUResourceAvancedDlg::RunTrcDialog(int showError)
{
    // Needs both the record and the page. The tone dialog gets pointers to the record's two flags,
    // so its changes to them land in the record directly.
    m_trcDialog.SetData(m_page->GetTRCRecord(8), m_page->GetTRCToneWords(8), &m_record->trcFlag0, &m_record->trcFlag1,
                        this, m_page, showError);
    m_trcDialog.DoModal();
}

void CRGUResourceAvancedDlg::OnCancel()
{
    if (m_record != nullptr)
        *m_record = m_saved;
    if (m_page != nullptr)
        m_page->m_advancedErrorPending = false;
    CDialog::OnCancel();
}

void CRGUResourceAvancedDlg::OnDefault()
{
    UpdateData(TRUE);
    RadioTypeModes modes = AdvancedDefaultModes(m_record->radioType);
    // Goes from id to table row to name to list index, because a filtered list has other indexes
    // than the table. A name that is missing or not offered gives -1, which clears the selection.
    auto selectByName = [](CComboBox& combo, const IdNameTable& table, int id) {
        BYTE row = FindIdNameTableRow(id, &table);
        const char* name = IdNameTableRowName(&table, row);
        combo.SetCurSel(name != nullptr ? combo.FindStringExact(-1, name) : -1);
    };
    selectByName(m_protocol, ControlProtocols, modes.controlProtocol);
    selectByName(m_pttMode, PttModes, modes.pttMode);
    selectByName(m_corMode, CorModes, modes.corMode);
    // These values change the controls only; the record is written on OK. They lie within the
    // ranges of ValidatePort and already fit the steps of 10 and 50.
    m_vadThreshold = "40";
    m_warmUp = "0";
    m_voiceDecay = "1000";
    m_messageTrunk = "3000";
    m_ignoreRx = "500";
    m_permitDeny = 0;
    UpdateData(FALSE);
}

void CRGUResourceAvancedDlg::OnTrcConfiguration()
{
    if (m_page != nullptr && m_record != nullptr)
        RunTrcDialog(0);
}

void CRGUResourceAvancedDlg::OnRoundTens()
{
    // Reads every control first, because the write at the end refreshes them all and would
    // otherwise discard text just typed elsewhere. Both fields are rounded whichever lost the
    // focus: 1237 becomes 1230.
    UpdateData(TRUE);
    m_voiceDecay = RoundTextDownToStep(m_voiceDecay, 10);
    m_warmUp = RoundTextDownToStep(m_warmUp, 10);
    UpdateData(FALSE);
}

void CRGUResourceAvancedDlg::OnRoundFifties()
{
    UpdateData(TRUE);
    // Rounds down to the step of 50, so 3070 becomes 3050.
    m_messageTrunk = RoundTextDownToStep(m_messageTrunk, 50);
    UpdateData(FALSE);
}

void CRGUResourceAvancedDlg::OnModified()
{
    if (m_page != nullptr)
        m_page->MarkModified();
}
