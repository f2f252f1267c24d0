/*
 * Drives a page with two combo boxes per talk path, a shared u-law/A-law choice and a button that
 * unfolds that choice. The constructor and UpdateFromRecord copy the record's byte pairs into
 * m_working, LoadDataToControls shows them, CollectControls reads them back, and
 * WritePairsToRecord stores them through m_pairs. Controls, pairs and working copies are looked up
 * by TalkPath index, so their arrays must keep the enum's order. SaveControlsToData writes
 * m_working as it stands, so Validate or CollectControls has to run before it for the latest
 * choices to be saved.
 */
#include "config/SessionParamDlg.h"

#include "comm/IniParser.h"
#include "config/IdNameTable.h"
#include "database/SystemParamsRecord.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/RuntimeClass.h"

#include <cstring>

namespace {

// The frame combo boxes start disabled and are enabled by ShowG711Options(TRUE). WS_GROUP on the
// ULAW button starts the radio group that makes ULAW and ALAW exclude each other.
const DialogTemplateRegistration sessionParamsTemplate{{
    IDD_SESSION_PARAMS,
    "Talkpath",
    262,
    160,
    WS_CHILD | WS_CAPTION | DS_CONTROL,
    {
        dlg::LText("Talkpath Type", IDC_STATIC, 10, 10, 88, 8),
        dlg::LText("Encoding Type", IDC_STATIC, 100, 10, 80, 8),
        dlg::LText("Frame Duration (ms)", IDC_STATIC, 185, 10, 72, 8),
        dlg::LText("Dispatcher to Dispatcher:", IDC_STATIC, 10, 27, 88, 8),
        dlg::ComboBox(IDC_SP_D2D_ENCODING, 100, 25, 80, 60),
        dlg::ComboBox(IDC_SP_D2D_FRAME, 185, 25, 50, 70, CBS_DROPDOWNLIST | WS_TABSTOP | WS_DISABLED),
        dlg::LText("Radio:", IDC_STATIC, 10, 47, 88, 8),
        dlg::ComboBox(IDC_SP_RADIO_ENCODING, 100, 45, 80, 60),
        dlg::ComboBox(IDC_SP_RADIO_FRAME, 185, 45, 50, 70, CBS_DROPDOWNLIST | WS_TABSTOP | WS_DISABLED),
        dlg::LText("Conference:", IDC_STATIC, 10, 67, 88, 8),
        dlg::ComboBox(IDC_SP_CONF_ENCODING, 100, 65, 80, 60),
        dlg::ComboBox(IDC_SP_CONF_FRAME, 185, 65, 50, 70, CBS_DROPDOWNLIST | WS_TABSTOP | WS_DISABLED),
        dlg::LText("PSTN:", IDC_STATIC, 10, 87, 88, 8),
        dlg::ComboBox(IDC_SP_PSTN_ENCODING, 100, 85, 80, 60),
        dlg::ComboBox(IDC_SP_PSTN_FRAME, 185, 85, 50, 70, CBS_DROPDOWNLIST | WS_TABSTOP | WS_DISABLED),
        dlg::GroupBox("G711 Encoding Type", IDC_SP_G711_GROUP, 10, 107, 130, 30),
        dlg::AutoRadioButton("ULAW", IDC_SP_ULAW, 20, 120, 45, 10, WS_GROUP | WS_TABSTOP),
        dlg::AutoRadioButton("ALAW", IDC_SP_ALAW, 80, 120, 45, 10),
        dlg::PushButton("Advanced>>", IDC_SP_ADVANCED, 185, 115, 50, 14),
    },
}};

// Indexed by TalkPath. The control ids do not follow the enum's order (Conference is 2103, PSTN
// 2102), so they cannot be computed from the index.
constexpr int kEncodingIds[TALK_PATH_COUNT] = {IDC_SP_D2D_ENCODING, IDC_SP_RADIO_ENCODING, IDC_SP_CONF_ENCODING,
                                               IDC_SP_PSTN_ENCODING};
constexpr int kFrameIds[TALK_PATH_COUNT] = {IDC_SP_D2D_FRAME, IDC_SP_RADIO_FRAME, IDC_SP_CONF_FRAME, IDC_SP_PSTN_FRAME};
// Stored as the duration when a frame combo box has no selection, so the previous duration is not
// silently kept; Validate then looks it up like a normal code.
constexpr BYTE kNoFrameSelected = 0xFF;
// Rows of EncodingTypeNames: u-law, A-law, G.729.
constexpr BYTE kRowG729 = 2;
// Entries of TalkPathEncodings in the combo boxes.
constexpr int kEntryG711 = 0;
// Both G.711 laws share one combo entry, so the selection alone cannot tell u-law from A-law; the
// radio buttons decide that.
constexpr int kEntryG729 = 1;

// G.729 has no u-law or A-law variant, so a G.729 path agrees with either choice.
bool IsUlawOrG729(BYTE code)
{
    return code == ENCODING_G711_ULAW || code == ENCODING_G729;
}

bool IsAlawOrG729(BYTE code)
{
    return code == ENCODING_G711_ALAW || code == ENCODING_G729;
}

}  // namespace

IMPLEMENT_DYNCREATE(CSessionParamDlg, CSystemParamsPropPage)

BEGIN_MESSAGE_MAP(CSessionParamDlg, CSystemParamsPropPage)
ON_BN_CLICKED(IDC_SP_ADVANCED, OnAdvanced)
ON_CBN_SELCHANGE(IDC_SP_D2D_ENCODING, OnEncodingChanged)
ON_CBN_SELCHANGE(IDC_SP_RADIO_ENCODING, OnEncodingChanged)
ON_CBN_SELCHANGE(IDC_SP_CONF_ENCODING, OnEncodingChanged)
ON_CBN_SELCHANGE(IDC_SP_PSTN_ENCODING, OnEncodingChanged)
END_MESSAGE_MAP()

CSessionParamDlg::CSessionParamDlg(BYTE* d2dPair, BYTE* radioPair, BYTE* conferencePair, BYTE* pstnPair)
    : CSystemParamsPropPage(IDD_SESSION_PARAMS, 0), m_pairs{d2dPair, radioPair, conferencePair, pstnPair}
{
    // A path without a pair keeps the zeros of m_working's initializer.
    for (int path = 0; path < TALK_PATH_COUNT; ++path)
        if (m_pairs[path] != nullptr)
            std::memcpy(m_working[path], m_pairs[path], 2);
}

void CSessionParamDlg::UpdateFromRecord(const BYTE* d2dPair, const BYTE* radioPair, const BYTE* conferencePair,
                                        const BYTE* pstnPair)
{
    const BYTE* pairs[TALK_PATH_COUNT] = {d2dPair, radioPair, conferencePair, pstnPair};
    // A null argument leaves that working pair as it was. m_pairs is not touched, so later saves
    // still go to the addresses given to the constructor.
    for (int path = 0; path < TALK_PATH_COUNT; ++path)
        if (pairs[path] != nullptr)
            std::memcpy(m_working[path], pairs[path], 2);
    if (GetSafeHwnd() != NULL_HWND)
        LoadDataToControls();
}

void CSessionParamDlg::DoDataExchange(CDataExchange* pDX)
{
    CSystemParamsPropPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SP_CONF_FRAME, m_confFrame);
    DDX_Control(pDX, IDC_SP_CONF_ENCODING, m_confEncoding);
    DDX_Control(pDX, IDC_SP_PSTN_ENCODING, m_pstnEncoding);
    DDX_Control(pDX, IDC_SP_PSTN_FRAME, m_pstnFrame);
    DDX_Control(pDX, IDC_SP_RADIO_FRAME, m_radioFrame);
    DDX_Control(pDX, IDC_SP_D2D_FRAME, m_d2dFrame);
    DDX_Control(pDX, IDC_SP_D2D_ENCODING, m_d2dEncoding);
    DDX_Control(pDX, IDC_SP_RADIO_ENCODING, m_radioEncoding);
}

BOOL CSessionParamDlg::OnInitDialog()
{
    // The base call comes first because the loop below needs the combo members already bound by
    // DoDataExchange.
    CSystemParamsPropPage::OnInitDialog();
    for (int path = 0; path < TALK_PATH_COUNT; ++path) {
        CComboBox* encoding = &EncodingCombo(path);
        CComboBox* frame = &FrameCombo(path);
        if (m_pairs[path] != nullptr) {
            FillComboFromIdNameTable(*encoding, &TalkPathEncodings);
            FillComboFromIdNameTable(*frame, &FrameDurations);
        } else {
            encoding->EnableWindow(FALSE);
            frame->EnableWindow(FALSE);
        }
    }
    // Needs the filled combo boxes, because it selects entries by index.
    LoadDataToControls();
    ShowG711Options(FALSE);
    IniParser* settings = GetIniParser();
    // Without a settings object the Advanced button stays disabled.
    const BOOL advanced = settings != nullptr && settings->GetBool(IniVar::OMC_SYSTEM_PARAMS_ADVANCED);
    if (CWnd* button = GetDlgItem(IDC_SP_ADVANCED))
        button->EnableWindow(advanced);
    // Comes last so that no step above can enable a control again.
    if (m_viewOnly)
        DisableAll();
    return TRUE;
}

void CSessionParamDlg::LoadDataToControls()
{
    if (GetSafeHwnd() == NULL_HWND)
        return;
    for (int path = 0; path < TALK_PATH_COUNT; ++path) {
        if (m_pairs[path] == nullptr)
            continue;
        CComboBox* encoding = &EncodingCombo(path);
        CComboBox* frame = &FrameCombo(path);
        // The name table has three rows but the combo box two entries: rows 0 and 1 (u-law, A-law)
        // select entry 0, row 2 (G.729) selects entry 1. An unknown code leaves the current
        // selection alone.
        const BYTE row = FindIdNameTableRow(m_working[path][0], &EncodingTypeNames);
        if (row != ID_NAME_NO_ROW)
            encoding->SetCurSel(row == kRowG729 ? kEntryG729 : kEntryG711);
        // The row serves directly as the combo index because the box was filled from the same
        // table; an unknown duration gives -1, which clears the selection.
        const BYTE frameRow = FindIdNameTableRow(m_working[path][1], &FrameDurations);
        frame->SetCurSel(frameRow == ID_NAME_NO_ROW ? -1 : frameRow);
    }
    // One G.711 choice for all: taken from the dispatcher, radio and PSTN talk paths.
    const BYTE codes[] = {m_working[TALK_PATH_D2D][0], m_working[TALK_PATH_RADIO][0], m_working[TALK_PATH_PSTN][0]};
    // Examples: u-law, G.729, u-law checks ULAW; three G.729 codes also check ULAW, as it is
    // tested first; u-law together with A-law checks neither button.
    const bool ulaw = IsUlawOrG729(codes[0]) && IsUlawOrG729(codes[1]) && IsUlawOrG729(codes[2]);
    const bool alaw = !ulaw && IsAlawOrG729(codes[0]) && IsAlawOrG729(codes[1]) && IsAlawOrG729(codes[2]);
    CheckDlgButton(IDC_SP_ULAW, ulaw ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_SP_ALAW, alaw ? BST_CHECKED : BST_UNCHECKED);
    UpdateData(FALSE);
}

void CSessionParamDlg::CollectControls()
{
    // Without a window the working pairs stay as loaded, so OnOK can still write them.
    if (GetSafeHwnd() == NULL_HWND)
        return;
    const BOOL ulaw = IsDlgButtonChecked(IDC_SP_ULAW) == BST_CHECKED;
    const BOOL alaw = IsDlgButtonChecked(IDC_SP_ALAW) == BST_CHECKED;
    for (int path = 0; path < TALK_PATH_COUNT; ++path) {
        if (m_pairs[path] == nullptr)
            continue;
        CComboBox* encoding = &EncodingCombo(path);
        CComboBox* frame = &FrameCombo(path);
        const int selected = encoding->GetCurSel();
        BYTE& code = m_working[path][0];
        // G.729 is tested first because the radio buttons concern G.711 paths. With neither law
        // checked, the G.711 entry falls back to A-law and an empty selection keeps the old code.
        if (selected >= 0 && encoding->GetItemData(selected) == ENCODING_G729)
            code = ENCODING_G729;
        else if (ulaw)
            code = ENCODING_G711_ULAW;
        else if (alaw)
            code = ENCODING_G711_ALAW;
        else if (selected == kEntryG711)
            code = ENCODING_G711_ALAW;
        const int frameSelected = frame->GetCurSel();
        m_working[path][1] =
            frameSelected >= 0 ? static_cast<BYTE>(frame->GetItemData(frameSelected)) : kNoFrameSelected;
    }
}

BOOL CSessionParamDlg::Validate()
{
    // With a window the controls are collected first, so the table checks below work on m_working
    // in both cases. The first code that fails its check ends the validation.
    if (GetSafeHwnd() != NULL_HWND) {
        if (!UpdateData(TRUE))
            return FALSE;
        CollectControls();
    }
    for (int path = 0; path < TALK_PATH_COUNT; ++path) {
        if (!CheckIdInTable(kEncodingIds[path], m_working[path][0], &EncodingTypeNames, nullptr) ||
            !CheckIdInTable(kFrameIds[path], m_working[path][1], &FrameDurations, nullptr))
            return FALSE;
    }
    return TRUE;
}

BOOL CSessionParamDlg::CollectProtectedChanges(std::vector<std::string>&)
{
    return TRUE;
}

BOOL CSessionParamDlg::RestoreProtectedFields()
{
    return TRUE;
}

void CSessionParamDlg::WritePairsToRecord()
{
    for (int path = 0; path < TALK_PATH_COUNT; ++path)
        if (m_pairs[path] != nullptr)
            std::memcpy(m_pairs[path], m_working[path], 2);
}

void CSessionParamDlg::OnOK()
{
    // The controls must be read before the write, or the record would get the pairs from the last
    // collection.
    CollectControls();
    WritePairsToRecord();
    CSystemParamsPropPage::OnOK();
}

void CSessionParamDlg::SaveControlsToData()
{
    WritePairsToRecord();
}

void CSessionParamDlg::OnAdvanced()
{
    // Folding reads the controls back first. Unfolding sets m_expanded before UpdateG711Options,
    // which does nothing while the page is folded, and which hides the law buttons again if no
    // path uses G.711.
    if (m_expanded) {
        CollectControls();
        m_expanded = FALSE;
        ShowG711Options(FALSE);
        SetDlgItemText(IDC_SP_ADVANCED, "Advanced>>");
    } else {
        m_expanded = TRUE;
        ShowG711Options(TRUE);
        UpdateG711Options();
        SetDlgItemText(IDC_SP_ADVANCED, "Advanced<<");
    }
    // ShowG711Options may just have enabled the frame boxes and law buttons, so a view-only page
    // disables them again.
    if (m_viewOnly)
        DisableAll();
}

void CSessionParamDlg::OnEncodingChanged()
{
    UpdateG711Options();
}

CComboBox& CSessionParamDlg::EncodingCombo(int path)
{
    // TalkPath order, which differs from the order in which the members are declared.
    CComboBox* combos[TALK_PATH_COUNT] = {&m_d2dEncoding, &m_radioEncoding, &m_confEncoding, &m_pstnEncoding};
    return *combos[path];
}

const CComboBox& CSessionParamDlg::EncodingCombo(int path) const
{
    return const_cast<CSessionParamDlg*>(this)->EncodingCombo(path);
}

CComboBox& CSessionParamDlg::FrameCombo(int path)
{
    CComboBox* combos[TALK_PATH_COUNT] = {&m_d2dFrame, &m_radioFrame, &m_confFrame, &m_pstnFrame};
    return *combos[path];
}

void CSessionParamDlg::ShowControl(int id, BOOL on)
{
    if (CWnd* control = GetDlgItem(id)) {
        control->EnableWindow(on);
        control->ShowWindow(on ? SW_SHOW : SW_HIDE);
    }
}

void CSessionParamDlg::ShowG711Options(BOOL on)
{
    ShowControl(IDC_SP_ULAW, on);
    ShowControl(IDC_SP_ALAW, on);
    ShowControl(IDC_SP_G711_GROUP, on);
    // The frame boxes remain visible when folded; they are just disabled, unlike the law buttons
    // and their group box.
    for (int id : kFrameIds)
        if (CWnd* frame = GetDlgItem(id))
            frame->EnableWindow(on);
}

// A combo box without a selection returns -1 and so counts as not G.729.
BOOL CSessionParamDlg::AllEncodingsSelectG729() const
{
    for (int path = 0; path < TALK_PATH_COUNT; ++path)
        if (EncodingCombo(path).GetCurSel() != kEntryG729)
            return FALSE;
    return TRUE;
}

void CSessionParamDlg::UpdateG711Options()
{
    if (!m_expanded)
        return;
    const BOOL g711Used = !AllEncodingsSelectG729();
    ShowControl(IDC_SP_ULAW, g711Used);
    ShowControl(IDC_SP_ALAW, g711Used);
    ShowControl(IDC_SP_G711_GROUP, g711Used);
}

void CSessionParamDlg::DisableAll()
{
    for (int id : {IDC_SP_ULAW, IDC_SP_ALAW})
        GetDlgItem(id)->EnableWindow(FALSE);
    for (int path = 0; path < TALK_PATH_COUNT; ++path) {
        EncodingCombo(path).EnableWindow(FALSE);
        FrameCombo(path).EnableWindow(FALSE);
    }
    // The button otherwise stays as it is, so a view-only page can still be unfolded to see the
    // law. With G.729 on each path there is no law to show.
    if (AllEncodingsSelectG729())
        GetDlgItem(IDC_SP_ADVANCED)->EnableWindow(FALSE);
}
