/*
 * Edits the settings of a unit's radio ports, one port at a time, through a single set of
 * controls. The sheet hands over the port records, which are changed in place; opening the window
 * turns them to host byte order and loads the current port. Changing ports writes the controls
 * back before the next record is loaded. Validation reads the records, stops at the first bad port
 * and leaves an error for ShowPendingError. Port state and radio type are mirrored into the TRC
 * block if there is one. Button programming is asynchronous: a request goes out, and a later
 * report opens the dialog.
 */
#include "config/RGUResourceProperties.h"

#include "baselib/config_helpers.h"
#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "comm/DeviceTCPClient.h"
#include "comm/IniParser.h"
#include "comm/UnitLinkState.h"
#include "comm/UnitMessages.h"
#include "config/ConfigPageHelpers.h"
#include "config/IdNameTable.h"
#include "database/ByteOrder.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageMap.h"
#include "platform/Notifications.h"
#include "platform/RuntimeClass.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The index in this array is the zero-based port number. The ids have a gap (2023 is followed by
// 2026), so a port has to be looked up here and can't be computed as id minus 2018.
const int kRguPortCheckIds[GU_RADIO_PORTS_NUM] = {2018, 2019, 2020, 2021, 2022, 2023, 2026, 2027};

namespace {

constexpr int kGainMax = 31;
// Slider position for a stored gain above kGainMax. A gain of 200 is shown as 15, and the next
// SaveControlsToData then stores 15 in the record.
constexpr int kGainShownWhenOutOfRange = 15;
constexpr DWORD kMaxGroups = 20;

DialogItem HiddenResourceItem(DialogItem item)
{
    item.hidden = true;
    return item;
}

// The two hidden texts only mark places: OnInitDialog creates the gain sliders at their positions,
// so moving a slider means moving its placeholder here.
DialogTemplate PageTemplate()
{
    DialogTemplate page{
        IDD_RGU_RESOURCE_PROPERTIES, "Radio Resource Properties", 330, 230, WS_CHILD | WS_CAPTION | DS_CONTROL, {}};
    auto& items = page.items;
    items.push_back(dlg::Control(WC_LISTVIEW, IDC_RGU_PORT_LIST, "", 7, 7, 40, 120,
                                 LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER | WS_BORDER));
    // The boxes start 14 units apart, the first at y = 9 and the second at y = 23;
    // PlacePortChecksOnRows later lines them up with the real row heights of the list.
    for (int i = 0; i < GU_RADIO_PORTS_NUM; ++i)
        items.push_back(dlg::AutoCheckBox("", kRguPortCheckIds[i], 50, 9 + 14 * i, 10, 10));
    items.push_back(dlg::LText("Radio ID:", IDC_STATIC, 70, 9, 50, 8));
    items.push_back(dlg::EditText(IDC_RGU_RADIO_ID, 125, 7, 60, 12, ES_READONLY));
    items.push_back(dlg::LText("Radio Name:", IDC_STATIC, 70, 25, 50, 8));
    items.push_back(dlg::EditText(IDC_RGU_RADIO_NAME, 125, 23, 100, 12));
    items.push_back(dlg::LText("Type:", IDC_STATIC, 70, 41, 50, 8));
    items.push_back(dlg::ComboBox(IDC_RGU_RADIO_TYPE, 125, 39, 120, 100));
    items.push_back(dlg::LText("RF Mode:", IDC_STATIC, 70, 57, 50, 8));
    items.push_back(dlg::ComboBox(IDC_RGU_RF_MODE, 125, 55, 120, 60));
    items.push_back(dlg::LText("PTT Priority:", IDC_STATIC, 70, 73, 50, 8));
    items.push_back(dlg::ComboBox(IDC_RGU_PTT_PRIORITY, 125, 71, 40, 100));
    items.push_back(dlg::AutoCheckBox("RF Encrypted", IDC_RGU_RF_ENCRYPTED, 70, 89, 80, 10));
    items.push_back(dlg::LText("Modulator", IDC_STATIC, 70, 105, 50, 8));
    items.push_back(HiddenResourceItem(dlg::LText("", IDC_RGU_MODULATOR_PLACE, 125, 103, 120, 14)));
    items.push_back(dlg::LText("Discriminator", IDC_STATIC, 70, 123, 50, 8));
    items.push_back(HiddenResourceItem(dlg::LText("", IDC_RGU_DISCRIMINATOR_PLACE, 125, 121, 120, 14)));
    items.push_back(dlg::PushButton("Select\nResource\nGroup", IDC_RGU_SELECT_GROUP, 255, 7, 65, 30));
    items.push_back(dlg::PushButton("Advanced", IDC_RGU_ADVANCED, 255, 43, 65, 14));
    items.push_back(dlg::PushButton("Program buttons", IDC_RGU_PROGRAM_BUTTONS, 255, 63, 65, 14));
    return page;
}

// Constructed during static initialization, so the template is handed over before a page window is
// created from its id.
const DialogTemplateRegistration pageTemplate{PageTemplate()};

// Returns the item data of the selected row, which is the stored id and not the row number, or the
// caller's "none" value if nothing is selected.
int SelectedData(const CComboBox& combo, int none)
{
    int selection = combo.GetCurSel();
    return selection < 0 ? none : static_cast<int>(combo.GetItemData(selection));
}

// Selects by table row, so the combo must hold its items in the same order as the table; a sorted
// combo would show the wrong entry. An id that the table lacks clears the selection.
void SelectRowOf(CComboBox& combo, int id, const IdNameTable& table)
{
    BYTE row = FindIdNameTableRow(id, &table);
    combo.SetCurSel(row == ID_NAME_NO_ROW ? -1 : row);
}

}  // namespace

// The values stand in the order of RadioTypeModes: protocol, PTT mode, COR mode. Type 3, for
// example, gives protocol 2, PTT mode 1 and COR mode 1. Types outside 1 to 5, including the 0xFF
// of an empty selection, get the default row.
RadioTypeModes PageRadioTypeDefaults(int radioType)
{
    switch (radioType) {
    case 1:
    case 2:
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

// Cuts a number back to a multiple of step: "1234" becomes "1230" with step 10 and "1200" with
// step 50. The remainder takes the sign of the value, so "-17" with step 10 becomes "-10", towards
// zero. Text without a leading number becomes "0", while empty text stays empty. The step must not
// be 0.
std::string RoundTextDownToStep(const std::string& text, int step)
{
    if (text.empty())
        return text;
    long value = std::strtol(text.c_str(), nullptr, 10);
    return std::to_string(value - value % step);
}

IMPLEMENT_DYNCREATE(CRGUResourceProperties, CSystemParamsPropPage)

BEGIN_MESSAGE_MAP(CRGUResourceProperties, CSystemParamsPropPage)
ON_CONTROL_RANGE(BN_CLICKED, 2018, 2027, OnPortCheck)
ON_NOTIFY(NM_CLICK, IDC_RGU_PORT_LIST, OnPortListClick)
ON_NOTIFY(LVN_KEYDOWN, IDC_RGU_PORT_LIST, OnPortListKeyDown)
ON_CBN_SELCHANGE(IDC_RGU_RADIO_TYPE, OnRadioTypeChange)
ON_BN_CLICKED(IDC_RGU_SELECT_GROUP, OnSelectGroup)
ON_BN_CLICKED(IDC_RGU_ADVANCED, OnAdvanced)
ON_BN_CLICKED(IDC_RGU_PROGRAM_BUTTONS, OnProgramButtons)
ON_EN_CHANGE(IDC_RGU_RADIO_NAME, OnChanged)
ON_CBN_SELCHANGE(IDC_RGU_PTT_PRIORITY, OnChanged)
ON_CBN_SELCHANGE(IDC_RGU_RF_MODE, OnChanged)
ON_BN_CLICKED(IDC_RGU_RF_ENCRYPTED, OnChanged)
END_MESSAGE_MAP()

CRGUResourceProperties::CRGUResourceProperties() : CSystemParamsPropPage(IDD_RGU_RESOURCE_PROPERTIES, 0) {}

CRGUResourceProperties::~CRGUResourceProperties() = default;

// ---- Data handed over by the sheet ----

void CRGUResourceProperties::SetPageData(sResourceDbConfig* ports, int mode, CWnd* sheet)
{
    // The page keeps the pointer and edits the records in place, so they must outlive its use of
    // them. This has to run before the window is created, because OnInitDialog already reads the
    // records.
    m_ports = ports;
    m_mode = mode;
    m_sheet = sheet;
}

void CRGUResourceProperties::SetUnitBlocks(RadioDBConfigData* trcBlock, bool version41, DWORD unitIpNet,
                                           const std::string& version)
{
    // The TRC block may be null; GetTRCRecord and GetTRCToneWords then return null, and their
    // callers in this page skip the TRC part.
    m_trcBlock = trcBlock;
    m_version41 = version41;
    m_unitIpNet = unitIpNet;
    m_unitVersion = version;
}

void CRGUResourceProperties::ConvertNetwork2Host()
{
    // Swaps the multi-byte fields in place; single-byte fields need no conversion. On a
    // little-endian host a threshold of 40, stored as bytes 00 28, reads as 10240 before the call
    // and as 40 after it. A second call would swap the values back, so calls must be paired with
    // ConvertHost2Network.
    for (int p = 0; p < GU_RADIO_PORTS_NUM; ++p) {
        sResourceDbConfig& port = Port(p);
        port.resourceId = NetToHost16(port.resourceId);
        port.vadThreshold = NetToHost16(port.vadThreshold);
        port.warmUpBuffer = NetToHost16(port.warmUpBuffer);
        port.voiceDecayTime = NetToHost16(port.voiceDecayTime);
        port.messageTrunkTimer = NetToHost16(port.messageTrunkTimer);
        port.ignoreRxAfterTx = NetToHost16(port.ignoreRxAfterTx);
        port.groupCount = NetToHost32(port.groupCount);
    }
}

void CRGUResourceProperties::ConvertHost2Network()
{
    // The conversions are their own inverse.
    ConvertNetwork2Host();
}

// A port equal to GU_RADIO_PORTS_NUM, one past the last index, stands for the current port. The
// result points into the block, so changes through it take effect there directly.
sResourceDbTrcTones* CRGUResourceProperties::GetTRCRecord(int port)
{
    if (m_trcBlock == nullptr)
        return nullptr;
    return &m_trcBlock->trcTones[port == GU_RADIO_PORTS_NUM ? m_currentPort : port];
}

sTrcToneWords* CRGUResourceProperties::GetTRCToneWords(int port)
{
    if (m_trcBlock == nullptr)
        return nullptr;
    return &m_trcBlock->toneWords[port == GU_RADIO_PORTS_NUM ? m_currentPort : port];
}

// ---- Port checks ----

void CRGUResourceProperties::LoadPortChecks()
{
    // Takes the check states from the records. EnablePortControls is driven by these states, so
    // they must be loaded before LoadPageFromRecord runs.
    for (int p = 0; p < GU_RADIO_PORTS_NUM; ++p)
        m_portChecks[p] = Port(p).portOn != 0 ? 1 : 0;
    if (HasWindow())
        UpdateData(FALSE);
}

int CRGUResourceProperties::ApplyPortChecks()
{
    // Pulls the boxes from the window first, then writes them to both the resource and the TRC
    // records. The return value is the number of ports that are on, so 0 tells the caller that
    // none is.
    if (HasWindow())
        UpdateData(TRUE);
    int on = 0;
    for (int p = 0; p < GU_RADIO_PORTS_NUM; ++p) {
        Port(p).portOn = static_cast<BYTE>(m_portChecks[p]);
        if (sResourceDbTrcTones* trc = GetTRCRecord(p))
            trc->portOn = static_cast<BYTE>(m_portChecks[p]);
        on += m_portChecks[p] != 0 ? 1 : 0;
    }
    return on;
}

void CRGUResourceProperties::TurnOffAllPorts()
{
    // Clears the check states and the TRC records; the resource records take the cleared states
    // over through ApplyPortChecks.
    for (int p = 0; p < GU_RADIO_PORTS_NUM; ++p) {
        m_portChecks[p] = 0;
        if (sResourceDbTrcTones* trc = GetTRCRecord(p))
            trc->portOn = 0;
    }
    if (HasWindow())
        UpdateData(FALSE);
}

BOOL CRGUResourceProperties::AnyPortOn()
{
    // Without a window the answer comes from the check states last loaded or set, not from the
    // records.
    if (HasWindow())
        UpdateData(TRUE);
    return std::any_of(std::begin(m_portChecks), std::end(m_portChecks), [](int c) { return c != 0; });
}

BOOL CRGUResourceProperties::NoPortOn()
{
    return !AnyPortOn();
}

void CRGUResourceProperties::EnableControl(int id, BOOL enable)
{
    if (CWnd* control = GetDlgItem(id))
        control->EnableWindow(enable);
}

void CRGUResourceProperties::EnablePortChecks(BOOL enable)
{
    // Switches the boxes themselves, not the ports: the check states and the records stay as they
    // are.
    for (int id : kRguPortCheckIds)
        EnableControl(id, enable);
}

void CRGUResourceProperties::EnablePortControls(BOOL enable)
{
    IniParser* settings = GetIniParser();
    // The Advanced button also needs the GU_CONFIG_ADVANCED setting; without a settings object it
    // stays disabled.
    BOOL advanced = settings != nullptr && settings->GetBool(IniVar::GU_CONFIG_ADVANCED);
    EnableControl(IDC_RGU_ADVANCED, enable && advanced);
    // The port list and the check boxes are not in this list on purpose of use: a port that is off
    // must still be selectable and able to be turned on.
    for (int id : {IDC_RGU_RADIO_NAME, IDC_RGU_RADIO_TYPE, IDC_RGU_RF_MODE, IDC_RGU_RF_ENCRYPTED, IDC_RGU_PTT_PRIORITY,
                   IDC_RGU_SELECT_GROUP})
        EnableControl(id, enable);
    m_modulatorSlider.EnableWindow(enable);
    m_discriminatorSlider.EnableWindow(enable);
    // While a buttons report is awaited the button stays disabled even if the operator moves to
    // another port, so no second request can start from here.
    EnableControl(IDC_RGU_PROGRAM_BUTTONS, enable && m_buttonsReportAwaited == 0);
}

// ---- Window ----

void CRGUResourceProperties::DoDataExchange(CDataExchange* pDX)
{
    // UpdateData moves only the name, the id and the check states. Combo selections and slider
    // positions are not exchanged, which is why LoadPageFromRecord and SaveControlsToData handle
    // them directly.
    CSystemParamsPropPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_RGU_RF_MODE, m_rfModeCombo);
    DDX_Control(pDX, IDC_RGU_PTT_PRIORITY, m_pttPriorityCombo);
    DDX_Control(pDX, IDC_RGU_PORT_LIST, m_portList);
    DDX_Control(pDX, IDC_RGU_RADIO_TYPE, m_radioTypeCombo);
    DDX_Text(pDX, IDC_RGU_RADIO_NAME, m_radioName);
    // LoadPageFromRecord reads at most 19 characters of the name too; the two limits have to
    // change together.
    DDV_MaxChars(pDX, m_radioName, 19);
    DDX_Text(pDX, IDC_RGU_RADIO_ID, m_radioId);
    for (int p = 0; p < GU_RADIO_PORTS_NUM; ++p)
        DDX_Check(pDX, kRguPortCheckIds[p], m_portChecks[p]);
    DDX_Check(pDX, IDC_RGU_RF_ENCRYPTED, m_rfEncrypted);
}

// Enter and Escape end only the sheet, through its own buttons.
BOOL CRGUResourceProperties::PreTranslateMessage(MSG* msg)
{
    if (IsEnterOrEscapeKeyDown(msg))
        return TRUE;
    return CSystemParamsPropPage::PreTranslateMessage(msg);
}

BOOL CRGUResourceProperties::OnInitDialog()
{
    CSystemParamsPropPage::OnInitDialog();
    // Starts on the first port that is on, or on port 0 if all are off.
    m_currentPort = 0;
    for (int p = 0; p < GU_RADIO_PORTS_NUM; ++p) {
        if (Port(p).portOn != 0) {
            m_currentPort = p;
            break;
        }
    }
    FillComboFromIdNameTable(m_radioTypeCombo, &RadioTypes);
    FillComboFromIdNameTable(m_rfModeCombo, &RfModes);
    // The priority is found again by its text and saved by parsing that text, so these strings
    // must stay plain numbers.
    for (int priority = 1; priority <= 8; ++priority)
        m_pttPriorityCombo.AddString(std::to_string(priority));
    m_portList.InsertColumn(0, "", LVCFMT_LEFT, 50);
    for (int p = 0; p < GU_RADIO_PORTS_NUM; ++p)
        m_portList.InsertItem(p, std::to_string(p + 1).c_str());
    m_portList.SetItemState(m_currentPort, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    PlacePortChecksOnRows();
    LoadPortChecks();
    m_modulatorSlider.CreateAtControl(this, IDC_RGU_MODULATOR_PLACE, 0, kGainMax, 4, IDC_RGU_SLIDER);
    m_discriminatorSlider.CreateAtControl(this, IDC_RGU_DISCRIMINATOR_PLACE, 0, kGainMax, 4,
                                          IDC_RGU_DISCRIMINATOR_SLIDER);
    // The records must still be in network order here, and the swap must come before the load,
    // since the radio ID shown is a 16-bit field. The port checks could be loaded earlier because
    // portOn is a single byte.
    ConvertNetwork2Host();
    LoadPageFromRecord();
    return TRUE;
}

// Each port's check box stands beside its row of the port list, as high as the row.
void CRGUResourceProperties::PlacePortChecksOnRows()
{
    for (int p = 0; p < GU_RADIO_PORTS_NUM; ++p) {
        CWnd* check = GetDlgItem(kRguPortCheckIds[p]);
        CRect row;
        if (check == nullptr || !m_portList.GetItemRect(p, &row, LVIR_BOUNDS))
            continue;
        // The row rectangle is relative to the list, while MoveWindow needs page coordinates, so
        // it goes through screen coordinates. Only the top and height come from the row; the box
        // keeps its own left edge and width.
        m_portList.ClientToScreen(&row);
        ScreenToClient(&row);
        CRect box;
        check->GetWindowRect(&box);
        ScreenToClient(&box);
        check->MoveWindow(box.left, row.top, box.Width(), row.Height());
    }
}

// Shown: the focus goes to the radio name.
BOOL CRGUResourceProperties::OnSetActive()
{
    BOOL active = CSystemParamsPropPage::OnSetActive();
    if (CWnd* name = GetDlgItem(IDC_RGU_RADIO_NAME))
        GotoDlgCtrl(name);
    return active;
}

int CRGUResourceProperties::GetRadioTypeSelection() const
{
    return SelectedData(m_radioTypeCombo, 0xFF);
}

void CRGUResourceProperties::LoadPageFromRecord()
{
    // Fills the controls from the current port's record. It needs filled combos, created sliders
    // and loaded check states. Edits not yet saved are overwritten, so callers that want to keep
    // them run SaveControlsToData first.
    const sResourceDbConfig& port = Port(m_currentPort);
    m_radioName = std::string(port.name, strnlen(port.name, 19));
    m_radioId = port.resourceId;
    SelectRowOf(m_radioTypeCombo, port.radioType, RadioTypes);
    SelectRowOf(m_rfModeCombo, static_cast<BYTE>(port.rfMode), RfModes);
    // A priority without a matching entry, such as 0, leaves the combo empty, and the next save
    // then stores -1.
    m_pttPriorityCombo.SetCurSel(m_pttPriorityCombo.FindStringExact(-1, std::to_string(port.pttPriority).c_str()));
    m_modulatorSlider.SetPos(port.modulatorGain <= kGainMax ? port.modulatorGain : kGainShownWhenOutOfRange);
    m_discriminatorSlider.SetPos(port.discriminatorGain <= kGainMax ? port.discriminatorGain
                                                                    : kGainShownWhenOutOfRange);
    EnablePortControls(m_portChecks[m_currentPort]);
    m_rfEncrypted = port.rfEncrypted;
    if (m_buttonsReportAwaited == 0)
        UpdateProgramButtonsButton();
    // Comes last because it pushes the name, id and encryption members set above to the window.
    UpdateData(FALSE);
}

void CRGUResourceProperties::SaveControlsToData()
{
    // Without a window there are no controls to read, and the records already hold the data.
    if (!HasWindow() || m_ports == nullptr)
        return;
    UpdateData(TRUE);
    sResourceDbConfig& port = Port(m_currentPort);
    // Zeroing the whole field and copying at most one byte less than its size keeps the name
    // terminated and leaves no rest of a longer old name behind it.
    std::memset(port.name, 0, sizeof port.name);
    std::memcpy(port.name, m_radioName.data(), std::min<std::size_t>(m_radioName.size(), sizeof port.name - 1));
    port.resourceId = static_cast<WORD>(m_radioId);
    int type = GetRadioTypeSelection();
    port.radioType = static_cast<BYTE>(type);
    // With no type selected the resource record gets 0xFF, which validation can then reject, but
    // the TRC record keeps its last type.
    if (sResourceDbTrcTones* trc = GetTRCRecord(m_currentPort); trc != nullptr && type != 0xFF)
        trc->radioType = static_cast<BYTE>(type);
    port.rfMode = static_cast<signed char>(SelectedData(m_rfModeCombo, -1));
    int priority = m_pttPriorityCombo.GetCurSel();
    port.pttPriority =
        static_cast<signed char>(priority < 0 ? -1 : std::atoi(m_pttPriorityCombo.GetLBText(priority).c_str()));
    port.modulatorGain = static_cast<BYTE>(m_modulatorSlider.GetPos());
    port.discriminatorGain = static_cast<BYTE>(m_discriminatorSlider.GetPos());
    port.rfEncrypted = static_cast<BYTE>(m_rfEncrypted);
}

void CRGUResourceProperties::ShowPort(int port)
{
    // Must run before m_currentPort changes; otherwise the old port's controls would be written
    // into the new port's record.
    SaveControlsToData();
    // The arrow keys pass the current port plus or minus one, so this stops at the ends: Up on
    // port 0 asks for -1 and stays at 0.
    m_currentPort = std::clamp(port, 0, GU_RADIO_PORTS_NUM - 1);
    m_portList.SetItemState(m_currentPort, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    LoadPageFromRecord();
}

void CRGUResourceProperties::OnPortListClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    // A click below the last row gives -1. The list may have dropped its selection by then, so the
    // current port is selected again.
    int row = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
    if (row >= 0 && row < GU_RADIO_PORTS_NUM)
        ShowPort(row);
    else
        m_portList.SetItemState(m_currentPort, LVIS_SELECTED, LVIS_SELECTED);
    if (m_buttonsReportAwaited == 0)
        UpdateProgramButtonsButton();
}

void CRGUResourceProperties::OnPortListKeyDown(NMHDR* header, LRESULT* result)
{
    *result = 0;
    auto* key = reinterpret_cast<NMLVKEYDOWN*>(header);
    if (key->wVKey == VK_DOWN)
        ShowPort(m_currentPort + 1);
    else if (key->wVKey == VK_UP)
        ShowPort(m_currentPort - 1);
}

void CRGUResourceProperties::OnPortCheck(UINT id)
{
    // The message map covers ids 2018 to 2027, which includes the unused 2024 and 2025; an id that
    // is not in the array is ignored.
    const int* found = std::find(std::begin(kRguPortCheckIds), std::end(kRguPortCheckIds), static_cast<int>(id));
    if (found == std::end(kRguPortCheckIds))
        return;
    int p = static_cast<int>(found - std::begin(kRguPortCheckIds));
    UpdateData(TRUE);
    // The controls on the page belong to the current port, so toggling another port's box must not
    // enable or disable them.
    if (p == m_currentPort) {
        EnablePortControls(m_portChecks[p]);
        if (sResourceDbTrcTones* trc = GetTRCRecord(p))
            trc->portOn = static_cast<BYTE>(m_portChecks[p]);
    }
    // Has to be written before UpdateProgramButtonsButton, which reads portOn from the record and
    // not from the check box.
    Port(p).portOn = static_cast<BYTE>(m_portChecks[p]);
    UpdateProgramButtonsButton();
    SetModified(TRUE);
}

void CRGUResourceProperties::UpdateProgramButtonsButton()
{
    if (!HasWindow())
        return;
    // The button is hidden, not just disabled, while the current port is off or a report is
    // awaited. Code that ends the wait must clear m_buttonsReportAwaited before calling this.
    BOOL show = m_ports != nullptr && Port(m_currentPort).portOn != 0 && m_buttonsReportAwaited == 0;
    if (CWnd* button = GetDlgItem(IDC_RGU_PROGRAM_BUTTONS)) {
        button->ShowWindow(show ? SW_SHOW : SW_HIDE);
        button->EnableWindow(show);
    }
}

void CRGUResourceProperties::ApplyRadioTypeDefaults(int radioType, int port)
{
    // Overwrites the modes that depend on the radio type and turns the permit/deny indication off;
    // timers and the VAD threshold are left alone.
    RadioTypeModes modes = PageRadioTypeDefaults(radioType);
    sResourceDbConfig& record = Port(port);
    record.controlProtocol = modes.controlProtocol;
    record.pttMode = modes.pttMode;
    record.corMode = modes.corMode;
    record.playPermitDeny = 0;
}

void CRGUResourceProperties::OnRadioTypeChange()
{
    UpdateData(TRUE);
    SetModified(TRUE);
    sResourceDbConfig& port = Port(m_currentPort);
    if (show_message_box(this, "Radio Resource Configuration", MB_YESNO | MB_ICONQUESTION,
                         "Are you sure you want to change Radio Type?\nYou will not be able to return to current "
                         "settings!") != IDYES) {
        // The combo already shows the new type, but the record still holds the old one because
        // nothing has been saved yet, so the old selection can be restored from it.
        SelectRowOf(m_radioTypeCombo, port.radioType, RadioTypes);
        return;
    }
    int row = m_radioTypeCombo.GetCurSel();
    if (row < 0)
        return;
    port.radioType = static_cast<BYTE>(m_radioTypeCombo.GetItemData(row));
    if (sResourceDbTrcTones* trc = GetTRCRecord(m_currentPort))
        trc->radioType = port.radioType;
    ApplyRadioTypeDefaults(row, m_currentPort);
    UpdateProgramButtonsButton();
}

void CRGUResourceProperties::OnSelectGroup()
{
    sResourceDbConfig& port = Port(m_currentPort);
    // Refuses a count that the chooser should not work with. The count must be in host order: on a
    // little-endian host an unconverted 1 would read as 16777216 and be refused.
    if (port.groupCount > kMaxGroups) {
        log_error("Groups Num in R-GU port %d is: %d", m_currentPort, static_cast<int>(port.groupCount));
        return;
    }
    // The chooser gets a view into the record that starts at groupCount, so the count and the
    // fields after it must keep the layout of sGroupMembershipBlock.
    m_groupChooser.SetData(reinterpret_cast<sGroupMembershipBlock*>(&port.groupCount), this);
    if (m_groupChooser.DoModal() == IDOK)
        SetModified(TRUE);
}

void CRGUResourceProperties::OnAdvanced()
{
    UpdateData(TRUE);
    // The dialog gets the record itself, not a copy; the last argument opens it without showing an
    // error.
    m_advancedDlg.SetData(&Port(m_currentPort), this, false);
    if (m_advancedDlg.DoModal() == IDOK)
        UpdateProgramButtonsButton();
}

void CRGUResourceProperties::OnChanged()
{
    SetModified(TRUE);
}

// ---- Validation ----

BOOL CRGUResourceProperties::Validate()
{
    // Checks the records, not the name, combos or sliders on screen, so edits of the shown port
    // count only after SaveControlsToData. Ports that are off are not checked, and their TRC
    // records are marked off.
    if (HasWindow())
        UpdateData(TRUE);
    for (int p = 0; p < GU_RADIO_PORTS_NUM; ++p) {
        if (m_portChecks[p] == 0) {
            if (sResourceDbTrcTones* trc = GetTRCRecord(p))
                trc->portOn = 0;
            continue;
        }
        if (!ValidatePort(p)) {
            // The failing port becomes the current one, so the page and ShowPendingError both
            // refer to it. Its record is loaded only if another port was shown.
            if (p != m_currentPort && HasWindow()) {
                m_currentPort = p;
                LoadPageFromRecord();
            }
            m_currentPort = p;
            return FALSE;
        }
    }
    return TRUE;
}

// Runs the checks in a fixed order and stops at the first failure, so one error is pending at a
// time: name, type, priority, RF mode, groups, then the advanced settings.
BOOL CRGUResourceProperties::ValidatePort(int p)
{
    m_advancedErrorPending = false;
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "Radio Port %d:\n", p + 1);
    sResourceDbConfig& port = Port(p);
    std::string name(port.name, strnlen(port.name, sizeof port.name));
    if (name.empty()) {
        if (p == m_currentPort && HasWindow())
            UpdateData(FALSE);
        return SetPendingError(IDC_RGU_RADIO_NAME, std::string(prefix) + "Empty Radio Name!");
    }
    if (ReplaceIllegalNameChars(name)) {
        // Copies name.size() bytes without a terminator, which relies on the replacement keeping
        // the length. The check still fails after the repair, so the operator sees the changed
        // name; the next validation finds it already corrected.
        std::memcpy(port.name, name.data(), name.size());
        if (p == m_currentPort && HasWindow()) {
            m_radioName = name;
            UpdateData(FALSE);
        }
        return SetPendingError(IDC_RGU_RADIO_NAME, std::string(prefix) + "Invalid Radio Name!" +
                                                       "Resource name can contain\n" +
                                                       " only alphanumeric symbols, '-' and '.'.\n" +
                                                       "All illegal symbols replaced with '-'.\n");
    }
    // A control saved without a selection arrives here as 0xFF for the type and as -1 for the
    // priority or RF mode.
    if (!CheckIdInTable(IDC_RGU_RADIO_TYPE, port.radioType, &RadioTypes, nullptr) ||
        !CheckComboSelection(IDC_RGU_PTT_PRIORITY, port.pttPriority, nullptr) ||
        !CheckComboSelection(IDC_RGU_RF_MODE, port.rfMode, nullptr))
        return FALSE;
    if (port.groupCount == 0)
        return SetPendingError(0, std::string(prefix) + "is not a member in any group.\nUse \"Select Resource "
                                                        "Group\" button to select its groups.");
    if (m_advancedDlg.ValidatePort(&port, p, this, false))
        return TRUE;
    // A bad advanced setting is repaired without a word only while the sheet validates silently; otherwise the
    // operator is shown the setting in the advanced dialog.
    if (GetConfigDlgMode() != CONFIG_DLG_MODE_SILENT && m_mode != CONFIG_DLG_MODE_SILENT) {
        // Makes ShowPendingError open the advanced dialog instead of the usual message.
        m_advancedErrorPending = true;
        return FALSE;
    }
    // Replaces all the advanced settings set here, not just the bad one: a wrong warm-up value
    // also resets the protocol, PTT and COR modes to those of the radio type. The numbers are in
    // host order.
    ApplyRadioTypeDefaults(port.radioType, p);
    port.vadThreshold = 40;
    port.warmUpBuffer = 0;
    port.messageTrunkTimer = 3000;
    port.ignoreRxAfterTx = 500;
    port.voiceDecayTime = 1000;
    return TRUE;
}

void CRGUResourceProperties::ShowPendingError(const char* title)
{
    if (HasWindow())
        UpdateData(TRUE);
    // Either mode being silent is enough to suppress the message.
    if (GetConfigDlgMode() == CONFIG_DLG_MODE_SILENT || m_mode == CONFIG_DLG_MODE_SILENT)
        return;
    if (HasWindow())
        m_portList.SetItemState(m_currentPort, LVIS_SELECTED, LVIS_SELECTED);
    if (m_advancedErrorPending) {
        // If the advanced dialog is already on screen, the error is shown inside it, since the
        // same dialog object can't be run a second time. Otherwise it is opened on the current
        // port, which Validate has set to the failing one.
        if (m_advancedDlg.GetSafeHwnd() != NULL_HWND && m_advancedDlg.IsWindowVisible()) {
            m_advancedDlg.ShowError();
        } else {
            m_advancedDlg.SetData(&Port(m_currentPort), this, true);
            m_advancedDlg.DoModal();
        }
        return;
    }
    CSystemParamsPropPage::ShowPendingError(title);
}

// ---- Ids and names kept around Read from file and Clone ----

void CRGUResourceProperties::SaveResourceIds()
{
    // Ids are kept as they stand in the records, so saving and restoring must happen in the same
    // byte order. The ID field is read-only, so there is no edit to collect first.
    for (int p = 0; p < GU_RADIO_PORTS_NUM; ++p)
        m_savedIds[p] = Port(p).resourceId;
}

void CRGUResourceProperties::RestoreResourceIds()
{
    for (int p = 0; p < GU_RADIO_PORTS_NUM; ++p)
        Port(p).resourceId = m_savedIds[p];
}

void CRGUResourceProperties::SaveResourceNames()
{
    // Collects a name just typed for the shown port; without this the older name from the record
    // would be kept.
    SaveControlsToData();
    for (int p = 0; p < GU_RADIO_PORTS_NUM; ++p)
        std::memcpy(m_savedNames[p], Port(p).name, sizeof m_savedNames[p]);
}

void CRGUResourceProperties::RestoreResourceNames()
{
    // Changes only the records; the window shows the restored name after the next
    // LoadPageFromRecord.
    for (int p = 0; p < GU_RADIO_PORTS_NUM; ++p)
        std::memcpy(Port(p).name, m_savedNames[p], sizeof m_savedNames[p]);
}

void CRGUResourceProperties::CloseChildDialogs()
{
    // Ending with IDCANCEL makes the waiting DoModal calls return as cancelled, so OnSelectGroup
    // does not mark the page as modified.
    if (m_groupChooser.GetSafeHwnd() != NULL_HWND)
        m_groupChooser.EndDialog(IDCANCEL);
    if (m_advancedDlg.GetSafeHwnd() != NULL_HWND)
        m_advancedDlg.EndDialog(IDCANCEL);
}

// ---- Programmable buttons ----

void CRGUResourceProperties::OnProgramButtons()
{
    if (m_buttonsDlg.GetSafeHwnd() != NULL_HWND) {
        show_message_box(this, "Program Buttons", MB_ICONEXCLAMATION,
                         "There is already Programmable Buttons dialog open.\nPlease close it first.");
        return;
    }
    // The pending unit may be a different one than this page's, so its address is named in the
    // message. Zero means that no report is outstanding.
    if (DWORD pending = GetProgButtonsPendingGU(); pending != 0) {
        show_message_box(this, "Program Buttons", MB_ICONEXCLAMATION,
                         "Waiting for Programmable Buttons report \nfrom GU %s - please try later",
                         UnitIpText(pending).c_str());
        return;
    }
    if (!is_version_at_least(m_unitVersion.c_str(), 4.3, 9)) {
        show_message_box(this, "Update GU Version", MB_ICONEXCLAMATION, "Please update GU software version.");
        return;
    }
    BYTE request[krd::kRequestSize] = {};
    // The port goes out zero-based and in network order: the second port is index 1 and is sent as
    // bytes 00 01. The rest of the request stays zero.
    WORD portNet = HostToNet16(static_cast<WORD>(m_currentPort));
    std::memcpy(request + krd::kPort, &portNet, sizeof portNet);
    if (CDeviceTCPClient* client = GetDeviceTCPClient())
        client->SendProgButtonsRequest(m_unitIpNet, request, INIT_RADIO_PROG_BUTTONS);
    EnableControl(IDC_RGU_PROGRAM_BUTTONS, FALSE);
    // Stays set until OnProgButtonsReport clears it; the dialog is opened from there, not here.
    m_buttonsReportAwaited = 1;
}

BOOL CRGUResourceProperties::IsWaitingForButtonsReport() const
{
    // An open dialog tracks its own requests, so its answer takes precedence over the page's flag.
    if (m_buttonsDlg.GetSafeHwnd() != NULL_HWND)
        return m_buttonsDlg.IsWaitingForReport();
    return m_buttonsReportAwaited;
}

void CRGUResourceProperties::OnProgButtonsReport(BYTE* report)
{
    // Cleared first, because UpdateProgramButtonsButton keeps the button hidden while the flag is
    // set. A null report also ends the wait: an open dialog is told about it, otherwise the button
    // comes back.
    m_buttonsReportAwaited = 0;
    if (report == nullptr) {
        if (m_buttonsDlg.GetSafeHwnd() != NULL_HWND)
            m_buttonsDlg.SetProgButtonsReport(nullptr, -1, -1, nullptr, false);
        else
            UpdateProgramButtonsButton();
        return;
    }
    WORD portNet = 0;
    std::memcpy(&portNet, report + krd::kPort, sizeof portNet);
    const char* name = IdNameTableRowName(&RadioTypes, FindIdNameTableRow(report[krd::kReportRadioType], &RadioTypes));
    // The data is set before the dialog opens, so it is there when the window is built. A radio
    // type without a name in the table is shown as "Unknown".
    m_buttonsDlg.SetProgButtonsReport(report, static_cast<int>(m_unitIpNet), NetToHost16(portNet),
                                      name != nullptr ? name : "Unknown", false);
    if (m_buttonsDlg.GetSafeHwnd() != NULL_HWND) {
        m_buttonsDlg.ArrangeDynamicButtons();
    } else {
        UpdateProgramButtonsButton();
        // Blocks until the dialog is closed, so the button is updated before it.
        m_buttonsDlg.DoModal();
    }
}

void CRGUResourceProperties::OnDynamicButtonsInactiveReply(const BYTE* report)
{
    // Only an open dialog can use this reply; unlike a normal report, it never opens one. The
    // final true marks it as the inactive reply.
    if (m_buttonsDlg.GetSafeHwnd() == NULL_HWND)
        return;
    m_buttonsDlg.SetProgButtonsReport(report, -1, -1, nullptr, true);
    UpdateProgramButtonsButton();
}

void CRGUResourceProperties::OnRadioCmdBtnDef(const BYTE* message)
{
    WORD portNet = 0;
    std::memcpy(&portNet, message + krd::kPort, sizeof portNet);
    // Definitions for a port other than the one shown are dropped. The port in the message is
    // zero-based, like m_currentPort.
    if (NetToHost16(portNet) != m_currentPort)
        return;
    m_buttonsDlg.SetCmdBtnDef(message, -1, -1, nullptr);
    // An open dialog is rebuilt with the new definitions; otherwise one is opened, and the call
    // returns only after it closes.
    if (m_buttonsDlg.GetSafeHwnd() != NULL_HWND) {
        m_buttonsDlg.InitDlg();
    } else {
        UpdateProgramButtonsButton();
        m_buttonsDlg.DoModal();
    }
}

void CRGUResourceProperties::OnDetectRadioCmdMode(const BYTE* message, DWORD senderNet)
{
    // Passed on only while the dialog is open; without it the message is dropped, as is the
    // display update below.
    if (m_buttonsDlg.GetSafeHwnd() != NULL_HWND)
        m_buttonsDlg.HandleDetectZQ4471RadioCmdModeMsg(message, senderNet);
}

void CRGUResourceProperties::OnUpdateDisplayRadio(const BYTE* message, std::size_t length, DWORD senderNet)
{
    if (m_buttonsDlg.GetSafeHwnd() != NULL_HWND)
        m_buttonsDlg.HandleUpdateDisplayRadio(message, length, senderNet);
}

void CRGUResourceProperties::OnButtonsRequestEnded()
{
    if (m_buttonsDlg.GetSafeHwnd() == NULL_HWND)
        return;
    // Gives the dialog's buttons back once a request has ended; with the dialog closed there is
    // nothing to release.
    m_buttonsDlg.EnableAllButtons();
    UpdateProgramButtonsButton();
}
