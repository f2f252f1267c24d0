/*
 * Shows one unit's configuration record in two lists and runs the commands that act on the
 * selected resource. SetGUConfiguration copies the record into m_record, and the lists, the type
 * lookup and the port lookup then read it by offset through the unit_record helpers. Ids and
 * addresses stay in network order until they are turned into text, and each resource row carries
 * its network-order id as item data, which selection later matches against the ports. A Program
 * Buttons request greys its button and sets m_buttonsReportAwaited; OnRadioProgButtonsReply ends
 * that wait and passes the report to the buttons dialog.
 */
#include "app/ViewGUProperties.h"

#include "baselib/config_helpers.h"
#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "comm/DeviceTCPClient.h"
#include "comm/OmcMainWindow.h"
#include "comm/UdpMessanger.h"
#include "comm/UnitLinkState.h"
#include "config/ManageCardConfig.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/MessageMap.h"
#include "platform/Notifications.h"

#include <atomic>
#include <cstring>

namespace {

// LVS_SHOWSELALWAYS keeps the chosen resource marked when the focus moves to one of the buttons
// that act on it.
const DialogTemplateRegistration viewGUPropertiesTemplate{{
    IDD_VIEW_GU_PROPERTIES,
    "Gateway Unit Properties",
    400,
    250,
    WS_CHILD | WS_VISIBLE,
    {
        dlg::LText("General GU Properties", IDC_STATIC, 7, 5, 180, 8),
        dlg::Control(WC_LISTVIEW, IDC_GU_PROPERTIES_LIST, "", 7, 15, 190, 200,
                     LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP),
        dlg::LText("Resources List", IDC_STATIC, 205, 5, 180, 8),
        dlg::Control(WC_LISTVIEW, IDC_GU_RESOURCES_LIST, "", 205, 15, 188, 200,
                     LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP),
        dlg::PushButton("Modify GU Configuration", IDC_MODIFY_GU_CONFIGURATION, 7, 225, 90, 14),
        dlg::PushButton("Add GU to VELDRAN", IDC_ADD_GU_TO_SYSTEM, 103, 225, 90, 14),
        dlg::PushButton("Audio Monitoring", IDC_AUDIO_MONITORING, 205, 225, 90, 14),
        dlg::PushButton("Program Buttons", IDC_PROGRAM_BUTTONS, 301, 225, 90, 14),
    },
}};

// One word shared by all views of this class, whichever unit they show. While it is nonzero,
// OnAudioMonitoring refuses to start and reports that audio settings are still awaited.
std::atomic<int> g_audioMonitoringWord{0};

// The row index joins these names to the values array in FillPropertyValues, so a name added or
// moved here needs the same change there.
constexpr const char* kPropertyNames[] = {
    "Gateway Unit ID",
    "Gateway Unit IP",
    "WAN Jitter Buffer",
    "LAN Jitter Buffer",
    "Region",
    "County",
    "PSAP",
    "Main OMC IP",
    "Secondary OMC IP",
    "Main SIP Proxy IP",
    "Secondary SIP Proxy IP",
    "Regional SIP Proxy IP",
};
// Must equal the number of entries in kPropertyNames: InsertPropertyNames indexes that array up to
// this count, and the values array takes its size from it.
constexpr int kPropertyRows = 12;
constexpr int kPropertyColumnWidth = 183;
constexpr int kResourceColumnWidth = 140;
constexpr std::size_t kPortNameChars = 20;
constexpr std::size_t kWsNameChars = 20;
// The PSAP name starts at offset 36, so 20 characters end exactly where the county id begins at
// 56. A larger limit could pull id bytes into the text when the name has no NUL.
constexpr std::size_t kPsapNameChars = 20;
// The main proxy text at 1783 may run to 1882, which stops short of the main OMC address at 1884.
// The secondary proxy at 1894 stops in the same way before 1995.
constexpr std::size_t kProxyChars = 100;
constexpr std::size_t kVersionChars = 20;

std::string Decimal(int value)
{
    return Format("%d", value);
}

// A jitter buffer shown in whole tens.
std::string JitterText(WORD valueNet)
{
    // The value has to be in host order before the remainder is taken. It is cut down, not
    // rounded: 47 gives "40" and 9 gives "0".
    int value = NetToHost16(valueNet);
    return Decimal(value - value % 10);
}

}  // namespace

namespace unit_record {

const BYTE* Bytes(const DBConfigUpdate& record)
{
    // The pointer looks into the caller's record and is valid only as long as that record lives.
    return reinterpret_cast<const BYTE*>(&record);
}

WORD WordNet(const DBConfigUpdate& record, std::size_t offset)
{
    // Fields sit at odd offsets, such as the unit id at 1, so the bytes are copied out instead of
    // being read through a WORD pointer that could be misaligned.
    WORD value = 0;
    std::memcpy(&value, Bytes(record) + offset, sizeof(value));
    return value;
}

DWORD DWordNet(const DBConfigUpdate& record, std::size_t offset)
{
    DWORD value = 0;
    std::memcpy(&value, Bytes(record) + offset, sizeof(value));
    return value;
}

BYTE Byte(const DBConfigUpdate& record, std::size_t offset)
{
    return Bytes(record)[offset];
}

std::string Text(const DBConfigUpdate& record, std::size_t offset, std::size_t maxChars)
{
    const char* text = reinterpret_cast<const char*>(Bytes(record) + offset);
    // The offset must not exceed DB_CONFIG_UPDATE_SIZE, because the subtraction is unsigned and
    // would wrap to a huge limit. A field filled to its last character without a NUL comes back
    // with maxChars characters.
    std::size_t room = std::min(maxChars, DB_CONFIG_UPDATE_SIZE - offset);
    return std::string(text, strnlen(text, room));
}

std::size_t PortOffset(int port)
{
    // Ports count from 0, so port 2 begins at 571 + 2 * 144 = 859. The first byte of the block is
    // the presence byte; the kPort... offsets are added to this start.
    return kPorts + kPortSize * static_cast<std::size_t>(port);
}

}  // namespace unit_record

using namespace unit_record;

// The offsets and the limit in Text hold only while the structure has exactly this size, so
// padding or a changed field stops the build here.
static_assert(sizeof(DBConfigUpdate) == DB_CONFIG_UPDATE_SIZE);

// The second click of a quick pair arrives as NM_DBLCLK, so both notifications lead to the same
// handler and the buttons still follow the selection.
BEGIN_MESSAGE_MAP(CViewGUProperties, CDialog)
ON_BN_CLICKED(IDC_AUDIO_MONITORING, OnAudioMonitoringButton)
ON_BN_CLICKED(IDC_MODIFY_GU_CONFIGURATION, OnModifyGUConfigurationButton)
ON_BN_CLICKED(IDC_PROGRAM_BUTTONS, OnProgramButtonsButton)
ON_COMMAND(ID_AUDIO_MONITORING, OnAudioMonitoringButton)
ON_NOTIFY(NM_CLICK, IDC_GU_RESOURCES_LIST, OnResourceListClick)
ON_NOTIFY(NM_DBLCLK, IDC_GU_RESOURCES_LIST, OnResourceListClick)
ON_NOTIFY(LVN_KEYDOWN, IDC_GU_RESOURCES_LIST, OnResourceListKeyDown)
END_MESSAGE_MAP()

CViewGUProperties::CViewGUProperties(CManageCardConfig* controller)
    : CViewGUProperties(controller, IDD_VIEW_GU_PROPERTIES)
{
}

// Derived dialogs come in here with their own template. The IProgramButtonsDialogs service must be
// in its slot before a view is built, since the slot is used at once to make the buttons dialog.
CViewGUProperties::CViewGUProperties(CManageCardConfig* controller, UINT templateId)
    : CDialog(templateId, nullptr), m_controller(controller),
      m_programButtons(ServiceSlot<IProgramButtonsDialogs>::Get()->Make())
{
}

CViewGUProperties::~CViewGUProperties() = default;

int CViewGUProperties::GetViewAudioMonitoringWord()
{
    return g_audioMonitoringWord.load();
}

void CViewGUProperties::SetViewAudioMonitoringWord(int value)
{
    g_audioMonitoringWord = value;
}

DWORD CViewGUProperties::GetProgButtonsPendingGU()
{
    // The leading :: selects the free function; without it the method would call itself without
    // end.
    return ::GetProgButtonsPendingGU();
}

void CViewGUProperties::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // Another template need not have these two lists. They then stay without a window, and HasList
    // makes the filling methods return early.
    if (GetTemplateId() != IDD_VIEW_GU_PROPERTIES)
        return;
    DDX_Control(pDX, IDC_GU_RESOURCES_LIST, m_resourcesList);
    DDX_Control(pDX, IDC_GU_PROPERTIES_LIST, m_propertiesList);
}

BOOL CViewGUProperties::OnInitDialog()
{
    CDialog::OnInitDialog();
    return TRUE;
}

bool CViewGUProperties::HasList(const CListCtrl& list) const
{
    // False before the dialog is created and also when DoDataExchange left the list unbound.
    return list.GetSafeHwnd() != NULL_HWND;
}

void CViewGUProperties::EnableControl(int id, BOOL enable)
{
    // Lets ClearView and SetGUConfiguration run before the window exists: the data is stored and
    // the control changes are skipped.
    if (GetSafeHwnd() == NULL_HWND)
        return;
    if (CWnd* control = GetDlgItem(id))
        control->EnableWindow(enable);
}

bool CViewGUProperties::ProgramButtonsOpen() const
{
    // The dialog object is made with the view and outlives its window, so having a window is what
    // counts as open.
    return m_programButtons != nullptr && m_programButtons->HasWindow();
}

// ---- Flags ----

int CViewGUProperties::GetAddUpdateResourceFlag(DWORD)
{
    // The flag is the time stamp of the pending request, and nonzero means one is under way. The
    // unit address is ignored, so a request to one unit blocks a request to another as well.
    return static_cast<int>(GetPendingGUConfigRequestTime());
}

void CViewGUProperties::SetAddUpdateResourceFlag(int value, DWORD)
{
    SetPendingGUConfigRequestTime(static_cast<DWORD>(value));
}

void CViewGUProperties::SetRemoveCardConfigMsgFlag(int value, DWORD)
{
    SetRemoveCardConfigPending(value);
}

int CViewGUProperties::GetRemoveCardConfigMsgFlag(DWORD)
{
    return GetRemoveCardConfigPending();
}

int CViewGUProperties::GetAudioMonitoringFlag(DWORD)
{
    return GetViewAudioMonitoringWord();
}

void CViewGUProperties::SetAudioMonitoringFlag(int value, DWORD)
{
    SetViewAudioMonitoringWord(value);
}

// ---- Operations a plain view leaves empty ----

void CViewGUProperties::RefreshUnit(WORD, const DBConfigUpdate*) {}
void CViewGUProperties::RebuildTree(WORD) {}
void CViewGUProperties::MapUnitPorts(const DBConfigUpdate*) {}
WORD CViewGUProperties::GetSelectedUnitId()
{
    // A plain view has no units to select from. 0xFFFF reads the same in network and host order.
    return 0xFFFF;
}
void CViewGUProperties::BeginConnectAllWait(std::string, std::string) {}
void CViewGUProperties::OnGUConnected(DWORD, BOOL) {}
int CViewGUProperties::RemoveSelectedGU()
{
    return 0;
}
void CViewGUProperties::FillTree() {}
void CViewGUProperties::SendShortRoutingDataToStandAloneGUs() {}
void CViewGUProperties::OnGUConnectFailed(DWORD) {}

// ---- The record and its lists ----

void CViewGUProperties::SetGUConfiguration(DBConfigUpdate record, int value)
{
    // Comes before the new record is stored and shown, because it empties both lists and inserts
    // the property rows that FillPropertyValues later gives their values.
    ClearView();
    m_record = record;
    // Kept in network order, as stored in the record.
    m_unitId = WordNet(m_record, kUnitId);
    m_extraValue = value;
    FillLists();
    BOOL anyPort = FALSE;
    for (int i = 0; i < GU_RADIO_PORTS_NUM; ++i)
        if (Byte(m_record, PortOffset(i)) != 0)
            anyPort = TRUE;
    // ClearView has already posted 0 for this message, so this later post decides the final state
    // in the main window.
    PostToMainWindow(WM_ENABLE_ACTIVITY_STAT, {anyPort});
    PostToMainWindow(WM_ENABLE_REMOVE_RESET_GU, {1});
    if (GetSafeHwnd() != NULL_HWND)
        UpdateData(FALSE);
}

void CViewGUProperties::ClearView()
{
    EnableControl(IDC_MODIFY_GU_CONFIGURATION, FALSE);
    EnableControl(IDC_AUDIO_MONITORING, FALSE);
    EnableControl(IDC_PROGRAM_BUTTONS, FALSE);
    // While the add flag is set the button keeps its present state, so clearing the view does not
    // interrupt an add.
    if (GetGUConfigAddFlag() == 0)
        EnableControl(IDC_ADD_GU_TO_SYSTEM, FALSE);
    // Columns come first: InitPropertyColumns also deletes the old rows, and without that
    // InsertPropertyNames would put a second set of twelve into the list. m_record is left as it
    // was.
    InitPropertyColumns();
    InsertPropertyNames();
    InitResourceColumns();
    PostToMainWindow(WM_ENABLE_ACTIVITY_STAT, {0});
    if (GetSafeHwnd() != NULL_HWND)
        UpdateData(FALSE);
}

void CViewGUProperties::InitPropertyColumns()
{
    if (!HasList(m_propertiesList))
        return;
    m_propertiesList.DeleteAllItems();
    // Index 0 is deleted twice because the second column moves to 0 once the first is gone. On the
    // first call there is nothing to delete and the calls simply fail.
    m_propertiesList.DeleteColumn(0);
    m_propertiesList.DeleteColumn(0);
    m_propertiesList.InsertColumn(0, "Property", LVCFMT_LEFT, kPropertyColumnWidth);
    m_propertiesList.InsertColumn(1, "Value", LVCFMT_LEFT, kPropertyColumnWidth);
}

void CViewGUProperties::InsertPropertyNames()
{
    if (!HasList(m_propertiesList))
        return;
    for (int row = 0; row < kPropertyRows; ++row)
        m_propertiesList.InsertItem(row, kPropertyNames[row]);
}

void CViewGUProperties::InitResourceColumns()
{
    if (!HasList(m_resourcesList))
        return;
    m_resourcesList.DeleteAllItems();
    for (int i = 0; i < 3; ++i)
        m_resourcesList.DeleteColumn(0);
    m_resourcesList.InsertColumn(0, "Name", LVCFMT_LEFT, kResourceColumnWidth);
    m_resourcesList.InsertColumn(1, "Resource ID", LVCFMT_LEFT, kResourceColumnWidth);
    m_resourcesList.InsertColumn(2, "Type", LVCFMT_LEFT, kResourceColumnWidth);
    SizeResourceColumns();
    m_resourcesList.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
}

void CViewGUProperties::SizeResourceColumns()
{
    // This width fits the wider of header and contents, which is why FillResourceRows calls it
    // again once the rows are in. Callers check HasList first.
    for (int column = 0; column < 3; ++column)
        m_resourcesList.SetColumnWidth(column, LVSCW_AUTOSIZE_USEHEADER);
}

void CViewGUProperties::FillLists()
{
    FillPropertyValues();
    FillResourceRows();
    // Counts the rows after filling, so a record with no present port and no workstation leaves
    // the modify button grey.
    if (HasList(m_resourcesList))
        EnableControl(IDC_MODIFY_GU_CONFIGURATION, m_resourcesList.GetItemCount() > 0);
}

void CViewGUProperties::FillPropertyValues()
{
    if (!HasList(m_propertiesList))
        return;
    std::string region = "Unknown";
    std::string county = "Unknown";
    if (CRoutingTblIterator* db = GetRoutingTbl()) {
        // The lookup takes the string by reference, so the fallback text is set again after a
        // failed result in case the call changed it. Without a routing table both names stay
        // "Unknown".
        if (db->GetRegionName(WordNet(m_record, kRegionId), region) != 1)
            region = "Unknown";
        if (db->GetCountyName(WordNet(m_record, kCountyId), county) != 1)
            county = "Unknown";
    }
    // Same order as kPropertyNames. WAN precedes LAN here although the record stores LAN first, at
    // 27 against 29.
    const std::string values[kPropertyRows] = {
        Decimal(NetToHost16(WordNet(m_record, kUnitId))),
        UnitIpText(DWordNet(m_record, kUnitIp)),
        JitterText(WordNet(m_record, kWanJitter)),
        JitterText(WordNet(m_record, kLanJitter)),
        region,
        county,
        Text(m_record, kPsapName, kPsapNameChars),
        UnitIpText(DWordNet(m_record, kMainOmcIp)),
        UnitIpText(DWordNet(m_record, kSecondaryOmcIp)),
        Text(m_record, kMainSipProxy, kProxyChars),
        Text(m_record, kSecondarySipProxy, kProxyChars),
        Text(m_record, kRegionalSipProxy, kProxyChars),
    };
    for (int row = 0; row < kPropertyRows; ++row)
        m_propertiesList.SetItemText(row, 1, values[row]);
}

void CViewGUProperties::FillResourceRows()
{
    if (!HasList(m_resourcesList))
        return;
    auto addRow = [this](const std::string& name, WORD idNet, const char* type) {
        // The list returns the index the row really got, and the remaining columns and the item
        // data must go to that index.
        int row = m_resourcesList.InsertItem(m_resourcesList.GetItemCount(), name.c_str());
        m_resourcesList.SetItemText(row, 1, Decimal(NetToHost16(idNet)));
        m_resourcesList.SetItemText(row, 2, type);
        // Column 1 shows the id in host order, but the item data keeps network order so that it
        // can be compared directly with the record's fields.
        m_resourcesList.SetItemData(row, idNet);
    };
    for (int i = 0; i < GU_RADIO_PORTS_NUM; ++i) {
        std::size_t port = PortOffset(i);
        if (Byte(m_record, port) == 0)
            continue;
        // Users see ports counted from 1: index 0 with the name "North" becomes "North (port 1)".
        std::string name = Format("%s %s", Text(m_record, port + kPortName, kPortNameChars).c_str(),
                                  Format("(port %d)", i + 1).c_str());
        addRow(name, WordNet(m_record, port + kPortResourceId), "radio");
    }
    if (Byte(m_record, kWsPresent) == 1)
        addRow(Text(m_record, kWsName, kWsNameChars), WordNet(m_record, kWsResourceId), "workstation");
    SizeResourceColumns();
    m_resourcesList.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP);
}

// ---- Selection ----

int CViewGUProperties::GetSelectedResource(BOOL first)
{
    if (!HasList(m_resourcesList))
        return -1;
    // Takes the first row whatever is selected, and leaves m_currentResource unchanged.
    if (first)
        return m_resourcesList.GetItemCount() > 0 ? static_cast<int>(m_resourcesList.GetItemData(0)) : -1;
    int row = m_resourcesList.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return -1;
    // Also remembers the choice for GetCurrentResource. The id is widened from 16 bits to
    // 0..65535, so it can never be mistaken for the -1 that means no selection.
    m_currentResource = static_cast<WORD>(m_resourcesList.GetItemData(row));
    return m_currentResource;
}

void CViewGUProperties::GetSelectedResourceIter(std::pair<ResourceDBIter, bool>& resource)
{
    // Cleared first so that an early return leaves the found flag false instead of a result from a
    // previous call.
    resource = {};
    int id = GetSelectedResource(FALSE);
    CRoutingTblIterator* db = GetRoutingTbl();
    if (id == -1 || db == nullptr)
        return;
    resource = db->GetResourceById(static_cast<WORD>(id));
}

BYTE CViewGUProperties::GetResourceType(WORD resIdNet)
{
    if (Byte(m_record, kWsPresent) == 1 && WordNet(m_record, kWsResourceId) == resIdNet)
        return VIEW_RESOURCE_WORKSTATION;
    for (int i = 0; i < GU_RADIO_PORTS_NUM; ++i) {
        std::size_t port = PortOffset(i);
        // Only a presence byte of 1 counts here, while the list shows a port for any nonzero byte.
        // A port with another value is reported as unknown, and OnAudioMonitoring then says that
        // the resource is off.
        if (Byte(m_record, port) == 1 && WordNet(m_record, port + kPortResourceId) == resIdNet)
            return VIEW_RESOURCE_RADIO;
    }
    return VIEW_RESOURCE_UNKNOWN;
}

void CViewGUProperties::GetProgramButtonsTarget(int& ip, int& port, int& radioTypeRow)
{
    std::string version = Text(m_record, kSoftwareVersion, kVersionChars);
    // An ip of -1 tells the caller that the unit's software is too old. The other two outputs are
    // not written on this path, so the caller must set them beforehand.
    if (!is_version_at_least(version.c_str(), 4.3, 9)) {
        ip = -1;
        return;
    }
    ip = static_cast<int>(GetCurrentGUIp());
    int resource = GetSelectedResource(FALSE);
    port = -1;
    // The test for -1 belongs in the condition: cast to WORD, -1 becomes 0xFFFF and would match a
    // port whose id field holds that value.
    for (int i = 0; i < GU_RADIO_PORTS_NUM && resource != -1; ++i) {
        if (WordNet(m_record, PortOffset(i) + kPortResourceId) == static_cast<WORD>(resource)) {
            port = i;
            break;
        }
    }
    // A selected workstation ends here too, since its id is compared with the radio ports only.
    if (port == -1) {
        radioTypeRow = -1;
        return;
    }
    radioTypeRow = ServiceSlot<IRadioTypeTable>::Get()->FindRow(Byte(m_record, PortOffset(port) + kPortRadioType));
}

void CViewGUProperties::UpdateProgramButtonsButton()
{
    // While a report is awaited, a click in the list must not enable the button again and allow a
    // second request.
    if (m_buttonsReportAwaited)
        return;
    int resource = GetSelectedResource(FALSE);
    BOOL enable = FALSE;
    for (int i = 0; i < GU_RADIO_PORTS_NUM && resource != -1; ++i)
        if (WordNet(m_record, PortOffset(i) + kPortResourceId) == static_cast<WORD>(resource))
            enable = TRUE;
    EnableControl(IDC_PROGRAM_BUTTONS, enable);
}

// ---- Commands ----

void CViewGUProperties::OnAudioMonitoring()
{
    if (GetAudioMonitoringFlag(GetCurrentGUIp()) != 0) {
        Udp_messanger* messenger = GetUdpMessanger();
        // The message names the unit the messenger is waiting for, which need not be the one on
        // view.
        DWORD awaited = messenger != nullptr ? messenger->GetAudioSettingsUnitIp() : 0;
        show_message_box(this, "Audio Monitoring", MB_ICONWARNING,
                         "Waiting for audio settings from Gateway Unit %s - please try later",
                         UnitIpText(awaited).c_str());
        return;
    }
    int resource = GetSelectedResource(FALSE);
    if (resource == -1)
        return;
    // The view only picks the kind of window; the main window opens it when it handles the posted
    // message.
    switch (GetResourceType(static_cast<WORD>(resource))) {
    case VIEW_RESOURCE_RADIO:
        PostToMainWindow(WM_OPEN_RADIO_AUDIO_MONITORING);
        break;
    case VIEW_RESOURCE_WORKSTATION:
        PostToMainWindow(WM_OPEN_WS_AUDIO_MONITORING);
        break;
    default:
        show_message_box(this, "Audio Monitoring", MB_ICONSTOP, "Resource is off!");
        break;
    }
}

void CViewGUProperties::OnModifyGUConfiguration()
{
    DWORD ipNet = GetCurrentGUIp();
    if (GetAddUpdateResourceFlag(ipNet) != 0) {
        show_message_box(this, "Modify Gateway Unit", MB_ICONWARNING,
                         "Waiting for GU properties from %s - please try later", GetCurrentGUIpText().c_str());
        return;
    }
    DWORD stamp = InitGURequest(m_controller, ipNet, 1);
    // The stamp is stored before the request goes out, so the wait is on record first. The same
    // stamp travels with the request.
    SetAddUpdateResourceFlag(static_cast<int>(stamp), ipNet);
    if (CDeviceTCPClient* client = GetDeviceTCPClient())
        client->SendGetTRCToneRadioConfigMsg(ipNet, stamp);
}

void CViewGUProperties::OnProgramButtons()
{
    int ip = 0;
    int port = -1;
    int row = -1;
    // The target is worked out first, but its ip is judged only after the open-dialog and
    // pending-report checks, so those messages take precedence over the version warning.
    GetProgramButtonsTarget(ip, port, row);
    if (ProgramButtonsOpen()) {
        show_message_box(nullptr, "Program Buttons", MB_ICONWARNING,
                         "There is already Programmable Buttons dialog open.\nPlease close it first.");
        return;
    }
    if (DWORD pending = GetProgButtonsPendingGU(); pending != 0) {
        show_message_box(this, "Program Buttons", MB_ICONWARNING,
                         "Waiting for Programmable Buttons report \nfrom GU %s - please try later",
                         UnitIpText(pending).c_str());
        return;
    }
    if (ip == -1) {
        show_message_box(this, "Update GU Version", MB_ICONWARNING, "Please update GU software version.");
        return;
    }
    // No matching radio port, or a radio type without a table row, ends the command without a
    // message.
    if (port == -1 || row == RADIO_TYPE_NO_ROW)
        return;
    BYTE request[PROG_BUTTONS_REQUEST_SIZE] = {};
    WORD portNet = HostToNet16(static_cast<WORD>(port));
    // The zero-based port goes in network order into bytes 12 and 13 of an otherwise zero request,
    // so port 2 is stored as 0, 2.
    std::memcpy(request + 12, &portNet, sizeof(portNet));
    if (CDeviceTCPClient* client = GetDeviceTCPClient())
        client->SendProgButtonsRequest(static_cast<DWORD>(ip), request, INIT_RADIO_PROG_BUTTONS_MSG);
    EnableControl(IDC_PROGRAM_BUTTONS, FALSE);
    // Goes together with the disabled button: UpdateProgramButtonsButton does nothing until
    // OnRadioProgButtonsReply clears this flag.
    m_buttonsReportAwaited = TRUE;
}

// ---- Programmable-buttons relays ----

void CViewGUProperties::ShowProgButtonsReport(BYTE* report, int inactive)
{
    // Byte 14 holds the radio type, and bytes 12 and 13 the port in network order, the same place
    // as in the request. Callers make sure that the dialog object and the report exist.
    std::string name = ServiceSlot<IRadioTypeTable>::Get()->RowName(report[14]);
    WORD portNet = 0;
    std::memcpy(&portNet, report + 12, sizeof(portNet));
    m_programButtons->SetProgButtonsReport(report, GetCurrentGUIp(), NetToHost16(portNet), name.c_str(), inactive);
}

void CViewGUProperties::OnRadioProgButtonsReply(BYTE* report)
{
    // Cleared before any branch, because UpdateProgramButtonsButton would otherwise return early
    // and leave the button grey.
    m_buttonsReportAwaited = FALSE;
    // A null report ends the wait without data: the button is restored if no dialog is open,
    // otherwise the open dialog is given the empty report.
    if (report == nullptr) {
        if (!ProgramButtonsOpen())
            UpdateProgramButtonsButton();
        else
            m_programButtons->SetProgButtonsReport(nullptr, static_cast<DWORD>(-1), -1, nullptr, 0);
        return;
    }
    // The legality check comes before ShowProgButtonsReport, which reads fields straight from the
    // report.
    if (m_programButtons == nullptr || !m_programButtons->IsInitMessageLegal(report)) {
        show_message_box(this, "Update GU Version", MB_ICONWARNING, "Please update GU software version.");
        return;
    }
    // The report is handed over before the dialog appears. A dialog that is already open is only
    // rearranged, as it cannot be started a second time.
    ShowProgButtonsReport(report, 0);
    if (m_programButtons->HasWindow())
        m_programButtons->ArrangeDynamicButtons();
    else
        m_programButtons->ShowModal();
    // ShowModal returns when the dialog closes, so the button is set from the selection as it
    // stands by then.
    UpdateProgramButtonsButton();
}

int CViewGUProperties::OnDynamicButtonsInactive(const BYTE* report)
{
    if (!ProgramButtonsOpen() || report == nullptr)
        return 0;
    // ShowProgButtonsReport takes a writable pointer, so it gets a local copy. The caller's report
    // must hold the full PROG_BUTTONS_REPORT_SIZE bytes.
    BYTE copy[PROG_BUTTONS_REPORT_SIZE];
    std::memcpy(copy, report, sizeof(copy));
    ShowProgButtonsReport(copy, 1);
    return 1;
}

void CViewGUProperties::ShowRadioCmdButtonsDlg(const BYTE* reply)
{
    if (m_programButtons == nullptr)
        return;
    // The definition goes in first, because both the refresh of an open window and a new modal run
    // follow from it.
    m_programButtons->SetCmdBtnDef(reply, -1, -1, nullptr);
    if (m_programButtons->HasWindow())
        m_programButtons->InitDlg();
    else
        m_programButtons->ShowModal();
}

int CViewGUProperties::HandleDetectZQ4471RadioCmdModeMsg(BYTE* data, DWORD senderIpNet)
{
    DWORD current = GetCurrentGUIp();
    // Both addresses are in network order. A message from any unit but the current one is logged
    // and dropped with 0, so it cannot alter a dialog that belongs to another unit.
    if (senderIpNet != current) {
        log_error("CViewGUProperties::HandleDetectZQ4471RadioCmdModeMsg - waiting for detect msg from %s, got from %s",
                  UnitIpText(current).c_str(), UnitIpText(senderIpNet).c_str());
        return 0;
    }
    return ProgramButtonsOpen() ? m_programButtons->HandleDetectZQ4471RadioCmdModeMsg(data) : 0;
}

int CViewGUProperties::HandleUpdateDisplayRadio(BYTE* data, DWORD senderIpNet)
{
    DWORD current = GetCurrentGUIp();
    if (senderIpNet != current) {
        log_error("CViewGUProperties::HandleUpdateDisplayRadio - waiting for update display msg from %s, got from %s",
                  UnitIpText(current).c_str(), UnitIpText(senderIpNet).c_str());
        return 0;
    }
    return ProgramButtonsOpen() ? m_programButtons->HandleUpdateDisplayRadio(data) : 0;
}

int CViewGUProperties::EnableProgramButtonsDlgKeys()
{
    return ProgramButtonsOpen() ? m_programButtons->EnableAllButtons() : 0;
}

// ---- The resources list ----

void CViewGUProperties::OnResourceListClick(NMHDR*, LRESULT* result)
{
    *result = 0;
    if (!HasList(m_resourcesList))
        return;
    // A click on the empty part of the list clears the selection; the count is then 0 and both
    // buttons go grey.
    int selected = m_resourcesList.GetSelectedCount();
    EnableControl(IDC_AUDIO_MONITORING, selected > 0);
    if (selected == 1)
        UpdateProgramButtonsButton();
    else
        EnableControl(IDC_PROGRAM_BUTTONS, FALSE);
}

void CViewGUProperties::OnResourceListKeyDown(NMHDR* header, LRESULT* result)
{
    *result = 0;
    // The cast is valid because NMLVKEYDOWN begins with the NMHDR that the notification passes.
    auto* key = reinterpret_cast<NMLVKEYDOWN*>(header);
    int row = m_resourcesList.GetNextItem(-1, LVNI_SELECTED);
    int last = m_resourcesList.GetItemCount() - 1;
    if (row < 0 || row > last || (key->wVKey != VK_DOWN && key->wVKey != VK_UP))
        return;
    // Held inside the list: with five rows, Down on row 4 stays at 4 and Up on row 0 stays at 0.
    int next = key->wVKey == VK_DOWN ? std::min(row + 1, last) : std::max(row - 1, 0);
    // The notification comes before the list acts on the key, so the target row is selected here
    // and the button refresh below sees the new selection.
    m_resourcesList.SetItemState(next, LVIS_SELECTED, LVIS_SELECTED);
    OnResourceListClick(header, result);
}

// Enter would make the base class end the dialog; the empty body keeps the view in place.
void CViewGUProperties::OnOK() {}

void CViewGUProperties::OnCancel()
{
    // Escape closes an open buttons dialog. The base handler is not called, so the view itself
    // stays.
    if (ProgramButtonsOpen())
        m_programButtons->EndDialog(0);
}
