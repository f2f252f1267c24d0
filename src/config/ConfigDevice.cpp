/*
 * Runs the property sheet that edits one gateway unit's configuration in buffers the caller owns.
 * SetConfigData has to come before the window opens, because OnInitDialog already reads the
 * record. During editing the record is in host order: Apply and Save collect the pages, validate
 * them and convert to network order, Save converts back, while Read and Clone load network-order
 * data, convert it and refresh the pages. Apply ends by starting the manager's update chain on the
 * filled buffers. Replies from the unit are passed on to the radio page while it has a window.
 */
#include "config/ConfigDevice.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "baselib/tcp_framing.h"
#include "comm/DeviceTCPClient.h"
#include "comm/OmcClient.h"
#include "comm/OmcConnection.h"
#include "comm/OmcMainWindow.h"
#include "comm/ProfileManager.h"
#include "comm/UnitLinkState.h"
#include "comm/UnitMessages.h"
#include "config/ConfigFile.h"
#include "config/ConfigPageHelpers.h"
#include "config/ManageCardConfig.h"
#include "config/OMCDeviceRecord.h"
#include "config/SystemParams.h"
#include "config/TRCByteOrder.h"
#include "config/UnitVersion.h"
#include "database/AddDeviceRecord.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/DC.h"
#include "platform/FileDialog.h"
#include "platform/Format.h"
#include "platform/MessageMap.h"
#include "platform/Prompts.h"
#include "platform/RuntimeClass.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kExtraHeight = 70;
constexpr int kButtonsDown = 60;
constexpr int kButtonsLeft = 4;
constexpr const char* kSaveFilter = "Configuration File (*.cfg)|*.cfg|";
constexpr const char* kReadFilter = "Configuration Files (*.cfg)|*.cfg| All Files (*.*)|*.*||";

std::string HostIpText(DWORD addressHost)
{
    return UnitIpText(HostToNet32(addressHost));
}

std::string WithCfgExtension(const std::string& path)
{
    // "unit" becomes "unit.cfg", while "unit.cfg" stays as it is.
    return path.find(".cfg") == std::string::npos ? path + ".cfg" : path;
}

std::string TemplatesFolder()
{
    CProfileManager* profiles = GetProfileManager();
    return profiles != nullptr ? profiles->ProfileForTemplateFile() : std::string();
}

std::string PortName(const sResourceDbConfig& port)
{
    // strnlen stops at the array's end, so a name that fills the whole field without a terminator
    // is not read past it.
    return std::string(port.name, strnlen(port.name, sizeof port.name));
}

}  // namespace

IMPLEMENT_DYNCREATE(CConfigDevice, CPropertySheet)

BEGIN_MESSAGE_MAP(CConfigDevice, CPropertySheet)
ON_COMMAND(ID_APPLY_NOW, OnApplyButton)
ON_COMMAND(IDCANCEL, OnCancelButton)
ON_BN_CLICKED(IDC_CFG_WS_GU, OnWSGU)
ON_BN_CLICKED(IDC_CFG_R_GU, OnRGU)
ON_BN_CLICKED(IDC_CFG_SAVE_TO_FILE, OnSaveToFile)
ON_BN_CLICKED(IDC_CFG_READ_FROM_FILE, OnReadFromFile)
ON_BN_CLICKED(IDC_CFG_CLONE, OnClone)
END_MESSAGE_MAP()

CConfigDevice::CConfigDevice() : CPropertySheet("Gateway Unit Configuration")
{
    // The order fixes the page numbers used below: 0 general, 1 workstation, 2 radio, 3 system
    // parameters, 4 IP. OnInitDialog activates pages by these numbers and ValidatePages walks them
    // in this order.
    CSystemParamsPropPage* pages[] = {&m_generalPage, &m_wsPage, &m_radioPage, &m_systemParamsPage, &m_ipPage};
    for (int i = 0; i < CONFIG_SHEET_PAGES; ++i) {
        AddPage(pages[i]);
        pages[i]->m_psp.dwFlags &= ~PSP_HASHELP;
        m_pages[i] = pages[i];
    }
    // The array has one slot more than there are pages; a loop over the whole array, as in
    // OnClone, has to skip this null.
    m_pages[CONFIG_SHEET_PAGES] = nullptr;
}

CConfigDevice::~CConfigDevice() = default;

// ---- Data from the manager ----

void CConfigDevice::SetConfigData(DBConfigUpdate* record, RadioDBConfigData* trcBlock, int mode, WORD psapIdNet,
                                  WORD countyIdNet, WORD regionIdNet, BYTE* omcDeviceRecord, int* messageMode,
                                  CSystemParams* holder, CManageCardConfig* manager)
{
    // Only pointers are kept, so edits go straight into the caller's buffers, which must outlive
    // the sheet.
    m_record = record;
    m_trcBlock = trcBlock;
    m_mode = mode;
    m_omcDeviceRecord = omcDeviceRecord;
    m_messageMode = messageMode;
    m_holder = holder;
    m_manager = manager;
    SetConfigDlgMode(mode);
    m_generalPage.SetPageData(record, &record->systemParams, mode, psapIdNet, countyIdNet, regionIdNet, holder, this);
    HandPagesTheRecord(record->ipAddress);
    // The record arrives in network order and this member is kept in host order. While the unit's
    // own addresses are being kept, the earlier value stays.
    if (!m_keepUnitAddresses)
        m_modifiedUnitIp = NetToHost32(record->ipAddress);
}

void CConfigDevice::SetConfigDataSilent(DBConfigUpdate* record, RadioDBConfigData* trcBlock, BYTE* omcDeviceRecord,
                                        int* messageMode, CSystemParams* holder, CManageCardConfig* manager)
{
    SetConfigData(record, trcBlock, CONFIG_DLG_MODE_SILENT, 0, 0, 0, omcDeviceRecord, messageMode, holder, manager);
}

// The address comes as an argument because the record's own field changes byte order:
// SetConfigData calls this with the field still in network order, RefreshPages with the field in
// host order. Both pass a network-order value.
void CConfigDevice::HandPagesTheRecord(DWORD unitIpNet)
{
    m_wsPage.SetPageData(&m_record->workstation, reinterpret_cast<BYTE*>(m_record) + 31, m_mode, this);
    m_radioPage.SetPageData(m_record->radioPorts, m_mode, this);
    std::string version(m_record->versions.appVersion,
                        strnlen(m_record->versions.appVersion, sizeof m_record->versions.appVersion));
    m_radioPage.SetUnitBlocks(HasTRCBlock() ? m_trcBlock : nullptr, IsVersion41(), unitIpNet, version);
    m_systemParamsPage.SetPageData(&m_record->systemParams, m_mode, this);
    m_ipPage.SetPageData(m_record, m_mode, this);
}

// Besides the pointer, the manager must report the block as present. The byte swaps and the
// lookups by port ask here first, so they leave an absent block alone.
bool CConfigDevice::HasTRCBlock() const
{
    return m_trcBlock != nullptr && m_manager != nullptr && m_manager->GetPresence().trcPresent != 0;
}

sGuRadioBtnsDescr* CConfigDevice::ButtonsBlock()
{
    return m_manager != nullptr ? &m_manager->ProgButtonsBlock() : nullptr;
}

bool CConfigDevice::IsVersion41() const
{
    if (m_record == nullptr)
        return false;
    std::string version(m_record->versions.appVersion,
                        strnlen(m_record->versions.appVersion, sizeof m_record->versions.appVersion));
    return IsUnitVersion41Text(version);
}

// Null when the block is absent or the port is outside 0 to GU_RADIO_PORTS_NUM - 1, so the result
// needs a null test.
sResourceDbTrcTones* CConfigDevice::GetTRCRecord(int port)
{
    return HasTRCBlock() && port >= 0 && port < GU_RADIO_PORTS_NUM ? &m_trcBlock->trcTones[port] : nullptr;
}

sTrcToneWords* CConfigDevice::GetTRCToneWords(int port)
{
    return HasTRCBlock() && port >= 0 && port < GU_RADIO_PORTS_NUM ? &m_trcBlock->toneWords[port] : nullptr;
}

// The flags are set by reading a file or cloning and hold until RefreshPages has reloaded the
// pages; a clone that fails clears them too.
void CConfigDevice::ClearKeepFlags()
{
    m_keepUnitId = 0;
    m_keepUnitAddresses = 0;
    m_keepResourceNames = 0;
}

void CConfigDevice::SetMessageMode(int mode)
{
    if (m_messageMode != nullptr)
        *m_messageMode = mode;
}

// Silent mode drops the box only; the checks that call this still return their failure.
void CConfigDevice::ShowBox(const std::string& text, UINT type)
{
    if (m_mode != CONFIG_DLG_MODE_SILENT)
        show_message_box(this, m_title, type, "%s", text.c_str());
}

// ---- Window ----

BOOL CConfigDevice::OnInitDialog()
{
    CPropertySheet::OnInitDialog();
    CRect window{};
    GetWindowRect(&window);
    // The extra height makes room below the pages for the radios and the moved buttons that
    // CreateSheetControls places next.
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + kExtraHeight, SWP_NOMOVE | SWP_NOZORDER);
    CreateSheetControls();
    SetWindowText(m_mode != 0 ? "Modify Gateway Unit Configuration" : "New Gateway Unit Configuration");
    std::string text;
    GetWindowText(text);
    std::snprintf(m_title, sizeof m_title, "%s", text.c_str());
    // A property page gets its window when it is first activated, so each page is visited here
    // before the code below touches the page controls. The walk ends on page 0, which the operator
    // sees first.
    for (int index : {1, 2, 0, 4, 3, 0})
        SetActivePage(index);
    SetUnitTypeRadios();
    if (m_mode == 0)
        m_generalPage.MarkModified();
    m_wsPage.EnableControls(m_wsguSelected);
    m_radioPage.EnablePortChecks(m_rguSelected);
    if (!m_rguSelected)
        m_radioPage.EnablePortControls(FALSE);
    if (IsConnectedToOMC() && m_mode != CONFIG_DLG_MODE_SILENT)
        m_generalPage.GetSystemParameters();
    SetWindowPos(&wndTopMost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The tone block turns to host order for editing; ConvertHost2Network swaps it back on Apply
    // and Save.
    if (HasTRCBlock())
        SwapTRCFieldsByteOrder(*m_trcBlock);
    // An existing unit starts with Apply disabled, since nothing has been edited yet. When
    // m_unsuccessfulConfigLoaded is set, the data counts as modified instead, and the flag is used
    // up here.
    if (m_unsuccessfulConfigLoaded != 0) {
        m_generalPage.MarkModified();
        m_unsuccessfulConfigLoaded = 0;
    } else if (m_mode != 0) {
        if (CWnd* apply = GetDlgItem(ID_APPLY_NOW))
            apply->EnableWindow(FALSE);
    }
    return TRUE;
}

// The unit-type radios and their group box sit in the room the sheet gained below the pages; the sheet's buttons
// move down under them, and Save to file, Read from file and Clone take the row's left end.
void CConfigDevice::CreateSheetControls()
{
    CWnd* ok = GetDlgItem(IDOK);
    CRect okRect{};
    ok->GetWindowRect(&okRect);
    ScreenToClient(&okRect);
    // OK's place is measured before it is hidden and anchors the whole layout. With top at 300 the
    // group box spans 296 to 350, the radios start at 312 and 330, and the button row moves to
    // 360.
    const int top = okRect.top;
    CFont* font = ok->GetFont();
    auto create = [&](CButton& button, const char* text, DWORD style, const RECT& rect, UINT id) {
        button.Create(WC_BUTTON, text, WS_CHILD | WS_VISIBLE | style, rect, this, id);
        button.SetFont(font);
    };
    // BS_RADIOBUTTON does not check itself on a click. OnWSGU and OnRGU set the marks, so both
    // types can be on together.
    create(m_wsguRadio, "WS-GU", WS_TABSTOP | BS_RADIOBUTTON, RECT{30, top + 12, 100, top + 27}, IDC_CFG_WS_GU);
    for (int id : {IDHELP, ID_APPLY_NOW, IDCANCEL}) {
        CWnd* button = GetDlgItem(id);
        if (button == nullptr)
            continue;
        CRect rect{};
        button->GetWindowRect(&rect);
        ScreenToClient(&rect);
        button->MoveWindow(rect.left - kButtonsLeft, rect.top + kButtonsDown, rect.Width(), rect.Height());
        // Help moves with the others but is not forced visible.
        if (id != IDHELP)
            button->ShowWindow(SW_SHOW);
    }
    RECT save{10, top + kButtonsDown, 83, okRect.bottom + kButtonsDown};
    create(m_saveButton, "Save to file", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, save, IDC_CFG_SAVE_TO_FILE);
    // 84 pixels, or as wide as its text needs in the sheet's font.
    int readWidth = 84;
    {
        CClientDC dc(ok);
        CFont* previous = dc.SelectObject(font);
        readWidth = std::max(readWidth, static_cast<int>(dc.GetTextExtent("Read from file").cx) + 16);
        dc.SelectObject(previous);
    }
    RECT read{save.right + 5, save.top, save.right + 5 + readWidth, save.bottom};
    create(m_readButton, "Read from file", WS_TABSTOP | BS_PUSHBUTTON, read, IDC_CFG_READ_FROM_FILE);
    // With a text no wider than 68 pixels the row is Save 10 to 83, Read 88 to 172 and Clone 177
    // to 225; a wider font pushes Clone to the right.
    RECT clone{read.right + 5, save.top, read.right + 5 + 48, save.bottom};
    create(m_cloneButton, "Clone", WS_TABSTOP | BS_PUSHBUTTON, clone, IDC_CFG_CLONE);
    // Apply takes over OK's part. OK is disabled as well as hidden, so that the keyboard can't
    // press it.
    ok->ShowWindow(SW_HIDE);
    ok->EnableWindow(FALSE);
    create(m_rguRadio, "R-GU", WS_TABSTOP | BS_RADIOBUTTON, RECT{30, top + 30, 100, top + 45}, IDC_CFG_R_GU);
    create(m_unitTypeGroup, "Gateway Unit type", BS_GROUPBOX, RECT{10, top - 4, 140, top + 50},
           IDC_CFG_UNIT_TYPE_GROUP);
}

void CConfigDevice::SetUnitTypeRadios()
{
    // The selection is derived from the record: the workstation flag gives WS-GU, and one port
    // with portOn 1 is enough for R-GU. The radios may not exist yet, hence the handle test before
    // they are set.
    m_wsguSelected = m_record->workstation.wsOn == 1 ? 1 : 0;
    m_rguSelected = 0;
    for (const sResourceDbConfig& port : m_record->radioPorts)
        if (port.portOn == 1)
            m_rguSelected = 1;
    if (m_wsguRadio.GetSafeHwnd() != NULL_HWND) {
        m_wsguRadio.SetCheck(m_wsguSelected);
        m_rguRadio.SetCheck(m_rguSelected);
    }
}

// ---- Pages ----

void CConfigDevice::CountSelectedResources()
{
    // WS-GU selected with two ports on gives 3. CheckUnitType relies on this count, and the
    // workstation flag in the record follows the radio here.
    int portsOn = 0;
    for (const sResourceDbConfig& port : m_record->radioPorts)
        portsOn += port.portOn != 0 ? 1 : 0;
    m_selectedResources = m_wsguSelected + portsOn;
    m_record->workstation.wsOn = static_cast<BYTE>(m_wsguSelected);
}

void CConfigDevice::CollectPages()
{
    UpdateData(TRUE);
    // The port checks are applied before the count, which reads portOn from the record.
    if (m_radioPage.GetSafeHwnd() != NULL_HWND)
        m_radioPage.ApplyPortChecks();
    CountSelectedResources();
    m_generalPage.SaveControlsToData();
    m_wsPage.SaveControlsToData();
    m_radioPage.SaveControlsToData();
    m_ipPage.SaveControlsToData();
}

// To be called only with the record in host order, and matched by ConvertNetwork2Host if editing
// goes on. The tone block uses the same swap in both directions, because swapping bytes twice
// restores them; one unpaired call would leave the fields reversed.
void CConfigDevice::ConvertHost2Network()
{
    m_generalPage.ConvertHost2Network();
    m_wsPage.ConvertHost2Network();
    m_radioPage.ConvertHost2Network();
    m_ipPage.ConvertHost2Network();
    if (HasTRCBlock())
        SwapTRCFieldsByteOrder(*m_trcBlock);
}

void CConfigDevice::ConvertNetwork2Host()
{
    m_generalPage.ConvertNetwork2Host();
    m_wsPage.ConvertNetwork2Host();
    m_radioPage.ConvertNetwork2Host();
    m_ipPage.ConvertNetwork2Host();
    if (HasTRCBlock())
        SwapTRCFieldsByteOrder(*m_trcBlock);
}

// Expects the new record already in host order and the edited unit's ids and versions saved
// beforehand, as OnReadFromFile and OnClone do. The versions are put back before the general page
// reloads, and the ids before the radio page does.
void CConfigDevice::RefreshPages()
{
    HandPagesTheRecord(HostToNet32(m_record->ipAddress));
    m_generalPage.RestoreVersionsBlock();
    m_generalPage.LoadPageFromRecord();
    m_wsPage.LoadPageFromRecord();
    m_radioPage.RestoreResourceIds();
    // Set only by a clone that asked to preserve the names; reading a file does not set it.
    if (m_keepResourceNames)
        m_radioPage.RestoreResourceNames();
    m_radioPage.LoadPortChecks();
    if (m_radioPage.GetSafeHwnd() != NULL_HWND)
        m_radioPage.LoadPageFromRecord();
    if (m_systemParamsPage.GetSafeHwnd() != NULL_HWND)
        m_systemParamsPage.RefreshLists();
    if (m_manager != nullptr)
        m_manager->ClearBackupFlags();
    m_ipPage.LoadPageFromRecord();
    SetUnitTypeRadios();
    m_wsPage.EnableControls(m_wsguSelected);
    m_radioPage.EnablePortChecks(m_rguSelected);
    // Cleared after the reloads, so the flags still hold while the pages load.
    ClearKeepFlags();
    // The loaded data has not been applied to the unit, so Apply becomes available.
    if (CWnd* apply = GetDlgItem(ID_APPLY_NOW))
        apply->EnableWindow(TRUE);
}

void CConfigDevice::SetResourceIdsInTRC()
{
    if (!HasTRCBlock())
        return;
    // The record's id is in host order and the block's in network order, so this runs after
    // ConvertNetwork2Host has turned the record.
    for (int p = 0; p < GU_RADIO_PORTS_NUM; ++p)
        m_trcBlock->trcTones[p].resourceIdNet = HostToNet16(m_record->radioPorts[p].resourceId);
}

// Apply and Cancel call this before ending the sheet, so these child dialogs don't stay up without
// their owner.
void CConfigDevice::CloseChildren()
{
    m_wsPage.CloseChildDialogs();
    m_radioPage.CloseChildDialogs();
    m_generalPage.CloseChildDialogs();
    if (m_cloneDlg.GetSafeHwnd() != NULL_HWND && m_cloneDlg.IsWindowVisible())
        m_cloneDlg.EndDialog(IDCANCEL);
}

void CConfigDevice::UpdateSysParamsViewPage()
{
    m_systemParamsPage.UpdateSysParamsViewPage(&m_record->systemParams);
}

// ---- Validation ----

int CConfigDevice::ValidatePages()
{
    // The pages are checked in sheet order and the first failure ends the walk with its page in
    // front. The result is -1 on failure and 0 when everything passed.
    for (int index = 0; index < CONFIG_SHEET_PAGES; ++index) {
        CSystemParamsPropPage* page = m_pages[index];
        // Without WS-GU the workstation fields don't count, so bad values in them must not block
        // Apply or Save.
        if (page == &m_wsPage && !m_wsguSelected)
            continue;
        SetActivePage(page);
        if (!page->Validate()) {
            // The active page may have changed during the check; the error has to show on the page
            // it belongs to.
            if (GetActivePage() != page)
                SetActivePage(page);
            if (m_mode != CONFIG_DLG_MODE_SILENT)
                page->ShowPendingError(m_title);
            return -1;
        }
        // The address is compared with other units only after the page's own check passed.
        // CheckUnitIp shows its own message.
        if (page == &m_ipPage && !CheckUnitIp())
            return -1;
    }
    if (m_rguSelected && m_radioPage.NoPortOn()) {
        SetActivePage(&m_radioPage);
        ShowBox("Please select at least one radio port or\n cancel R-GU Gateway Unit type selection.", MB_ICONERROR);
        return -1;
    }
    if (CheckResourceNames() != 0)
        return -1;
    if (CheckJitterSums() != 0)
        return -1;
    return 0;
}

int CConfigDevice::CheckResourceNames()
{
    CRoutingTblIterator* db = GetRoutingTbl();
    // Without the routing table the check counts as passed.
    if (db == nullptr)
        return 0;
    const WORD unitIdHost = m_record->unitId;
    if (m_rguSelected) {
        for (int p = 0; p < GU_RADIO_PORTS_NUM; ++p) {
            const sResourceDbConfig& port = m_record->radioPorts[p];
            if (port.portOn == 0)
                continue;
            std::string name = PortName(port);
            if (db->FindResourceNameOnOtherGU(name.c_str(), unitIdHost) != NO_RESOURCE_ID_RAW) {
                ShowBox(Format("Radio Resource name %s already assigned to another resource.\nPlease assign another "
                               "resource name.",
                               name.c_str()),
                        MB_ICONERROR);
                return -1;
            }
            // Only later ports are compared, so each pair is met once: equal names on ports 1 and
            // 3 are found with p 0 and later 2. Ports that are off don't take part.
            for (int later = p + 1; later < GU_RADIO_PORTS_NUM; ++later) {
                const sResourceDbConfig& other = m_record->radioPorts[later];
                if (other.portOn != 0 && PortName(other) == name) {
                    ShowBox(Format("Radio Resource name %s is assigned to more than one GU resource.\nPlease assign "
                                   "different names to all chosen GU resources.",
                                   name.c_str()),
                            MB_ICONERROR);
                    return -1;
                }
            }
        }
    }
    if (m_wsguSelected) {
        const sDBConfigWorkstation& ws = m_record->workstation;
        std::string name(ws.name, strnlen(ws.name, sizeof ws.name));
        if (db->FindResourceNameOnOtherGU(name.c_str(), unitIdHost) != NO_RESOURCE_ID_RAW) {
            ShowBox(Format("WS Resource name %s already assigned to another resource.\nPlease assign another resource "
                           "name.",
                           name.c_str()),
                    MB_ICONERROR);
            return -1;
        }
    }
    return 0;
}

// No other unit may own the unit's address: neither a known unit nor a unit of the technician profile.
BOOL CConfigDevice::CheckUnitIp()
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr)
        return TRUE;
    const DWORD ipNet = HostToNet32(m_record->ipAddress);
    WORD ownerIdNet = 0;
    std::string addition;
    // Known units are searched first; the technician profile is asked only when none of them has
    // the address, and a hit there extends the message.
    auto unit = db->FindGUByIp(ipNet);
    if (unit.second) {
        ownerIdNet = db->GetGUId(unit.first);
    } else if (db->FindGUIdByResourceIp(ipNet, ownerIdNet) != 0) {
        addition = "\nin a Technician Profile downloaded from OMC.\nAssign another IP to a Korla CT GU.";
    } else {
        ownerIdNet = 0;
    }
    // The owner's id is in network order and the record's in host order, so it is converted for
    // the comparison. The unit's own id is no conflict, which lets an unchanged address pass.
    if (ownerIdNet == 0 || ownerIdNet == NO_RESOURCE_ID_RAW || NetToHost16(ownerIdNet) == m_record->unitId)
        return TRUE;
    m_ipPage.SetPendingError(
        IDC_GUIP_ADDRESS,
        Format("IP address %s already belongs to another GU", HostIpText(m_record->ipAddress).c_str()) + addition);
    SetActivePage(&m_ipPage);
    if (m_mode != CONFIG_DLG_MODE_SILENT)
        m_ipPage.ShowPendingError(m_title);
    return FALSE;
}

// Units before 4.2 take at most 600 ms of WAN jitter, LAN jitter and warm-up buffer together on a port.
int CConfigDevice::CheckJitterSums()
{
    std::string version(m_record->versions.appVersion,
                        strnlen(m_record->versions.appVersion, sizeof m_record->versions.appVersion));
    if (!IsUnitVersionBelow(version, 4, 2))
        return 0;
    const int wan = m_record->wanJitterBuffer;
    const int lan = m_record->lanJitterBuffer;
    for (int p = 0; p < GU_RADIO_PORTS_NUM; ++p) {
        const sResourceDbConfig& port = m_record->radioPorts[p];
        if (port.portOn == 0)
            continue;
        const int warmUp = port.warmUpBuffer;
        const int sum = wan + lan + warmUp;
        // With WAN 200, LAN 200 and warm-up 200 the sum is 600 and passes; a warm-up of 201 gives
        // 601 and is refused. The sum is taken port by port because each port has its own warm-up
        // value, while WAN and LAN belong to the unit.
        if (sum > kJitterSumMax) {
            ShowBox(Format("Sum of WAN, LAN and Warm-Up Buffer Values for Radio port %d is %d:\n\n\tWAN Jitter Buffer "
                           "Value\t%d\n\tLAN Jitter Buffer Value\t%d\n\tWarm-Up Buffer Value\t%d\n\nPlease change "
                           "these values so that its sum won't exeed %d",
                           p + 1, sum, wan, lan, warmUp, kJitterSumMax),
                    MB_ICONERROR);
            return -1;
        }
    }
    return 0;
}

BOOL CConfigDevice::CheckUnitType()
{
    if (!m_wsguSelected && !m_rguSelected) {
        ShowBox("Select at least one Gateway Unit type!", MB_ICONERROR);
        GotoDlgCtrl(&m_wsguRadio);
        return FALSE;
    }
    // Relies on CollectPages having counted. This catches R-GU alone with no port on; with WS-GU
    // selected the count is at least 1, and ValidatePages does the port test instead.
    if (m_selectedResources == 0) {
        SetActivePage(&m_radioPage);
        ShowBox("Select at least one radio port!", MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

// ---- Unit type ----

void CConfigDevice::OnWSGU()
{
    // A click flips the stored state and then the mark. The record's workstation flag is written
    // later, in CountSelectedResources.
    m_wsguSelected = m_wsguSelected ? 0 : 1;
    m_wsguRadio.SetCheck(m_wsguSelected);
    m_wsPage.EnableControls(m_wsguSelected);
    m_generalPage.MarkModified();
}

void CConfigDevice::OnRGU()
{
    // Leaving R-GU with ports on needs consent; on Cancel neither the state nor the mark has
    // changed yet, so returning is enough.
    if (m_rguSelected && m_radioPage.AnyPortOn()) {
        if (AfxMessageBox("Turning off all ports!", MB_OKCANCEL) == IDCANCEL)
            return;
        m_radioPage.TurnOffAllPorts();
    }
    m_rguSelected = m_rguSelected ? 0 : 1;
    m_rguRadio.SetCheck(m_rguSelected);
    m_generalPage.MarkModified();
    // Switching on frees only the port checks here; switching off disables both the port controls
    // and the checks.
    if (m_rguSelected) {
        m_radioPage.EnablePortChecks(TRUE);
    } else {
        m_radioPage.EnablePortControls(FALSE);
        m_radioPage.EnablePortChecks(FALSE);
    }
}

// ---- Apply and Cancel ----

void CConfigDevice::UpdateSystemParametersFromFile()
{
    sSystemParamsRecord current{};
    // A failed read is logged and Apply goes on with the copy the record already has.
    if (!m_generalPage.GetCurrentSystemParams(current)) {
        log_error("UpdateSystemParametersFromFile: Unable to verify system parameters, Can't read from file");
        return;
    }
    UpdateSystemParamsFromMessage(current);
}

void CConfigDevice::UpdateSystemParamsFromMessage(const sSystemParamsRecord& current)
{
    sSystemParamsRecord& copy = m_record->systemParams;
    // Both the version number and the creation time have to match; a difference in one is enough
    // to ask.
    if (copy.versionNumber == current.versionNumber && copy.creationTime == current.creationTime)
        return;
    if (show_message_box(this, m_title, MB_ICONQUESTION | MB_YESNO,
                         "System Parameters are not updated.\nDo you want to update them ?") != IDYES)
        return;
    const BYTE* from = reinterpret_cast<const BYTE*>(&current);
    BYTE* to = reinterpret_cast<BYTE*>(&copy);
    // Only bytes 0 to 5, 42 to 47 and 54 to 55 are replaced; the rest of the unit's copy stays as
    // it was. The offsets depend on the layout of sSystemParamsRecord and have to change with it.
    std::memcpy(to, from, 6);
    std::memcpy(to + 42, from + 42, 6);
    std::memcpy(to + 54, from + 54, 2);
    // The site count is in host order just for MoveSiteToFront and goes back to network order
    // right after.
    copy.regionalSitesNum = NetToHost16(copy.regionalSitesNum);
    CSystemParams::MoveSiteToFront(copy, m_record->regionIdNet);
    copy.regionalSitesNum = HostToNet16(copy.regionalSitesNum);
    m_systemParamsPage.SetPageData(&copy, m_mode, this);
    m_generalPage.SetSystemParamsCopy(&copy);
    if (m_systemParamsPage.GetSafeHwnd() != NULL_HWND)
        m_systemParamsPage.RefreshLists();
    m_generalPage.MarkModified();
}

// Each step that can refuse comes before ConvertHost2Network, so an early return leaves the record
// in host order and the sheet open for more editing. The system parameters are offered before
// validation, so a change accepted there is already in the record when the pages are checked.
void CConfigDevice::OnApplyButton()
{
    CollectPages();
    if (!CheckUnitType())
        return;
    UpdateSystemParametersFromFile();
    if (ValidatePages() == -1)
        return;
    if (show_message_box(this, m_title, MB_ICONQUESTION | MB_YESNO,
                         "Are you sure you want to apply current configuration?") != IDYES)
        return;
    ConvertHost2Network();
    sAddDeviceRecord omcRecord{};
    CRoutingTblIterator* db = GetRoutingTbl();
    BuildOMCDeviceRecord(omcRecord, *m_record, [db](const std::string& name) -> WORD {
        return db != nullptr ? db->GetPsapIdByName(name.c_str()) : GU_NO_TERRITORY_ID_RAW;
    });
    // Set after the build, so that the sheet's selected PSAP wins over whatever the build put
    // there.
    omcRecord.territory.psapIdNet = m_selectedPsapId;
    if (m_omcDeviceRecord != nullptr) {
        // The buffer is cleared over its full size first, so no bytes of an earlier record remain
        // behind the new one.
        std::memset(m_omcDeviceRecord, 0, OMC_DEVICE_RECORD_SIZE);
        std::memcpy(m_omcDeviceRecord, &omcRecord, sizeof omcRecord);
    }
    const std::string recordIp = UnitIpText(m_record->ipAddress);
    log_message(2, "CConfigDevice::OnApply() before change _LOCAL_MODE: sending DBConfigUpdate to %s -- %s",
                UnitIpText(GetCurrentGUIp()).c_str(), recordIp.c_str());
    // The target address comes from the routing table and not from the record, whose address may
    // just have been edited. A unit missing from the table leaves the current target as it is.
    if (db != nullptr) {
        auto unit = db->FindGUById(m_record->unitId);
        if (unit.second)
            SetCurrentGUIp(db->GetGUIp(unit.first));
    }
    log_message(4, "CConfigDevice::OnApply() _LOCAL_MODE: sending DBConfigUpdate to %s -- %s",
                UnitIpText(GetCurrentGUIp()).c_str(), recordIp.c_str());
    StartUnitUpdate();
    CloseChildren();
    EndDialog(CONFIG_SHEET_APPLIED);
}

// The unit's update chain starts from the manager's buffers, which now hold what was applied.
void CConfigDevice::StartUnitUpdate()
{
    if (m_manager != nullptr)
        m_manager->StartUpdateChain(GetCurrentGUIp());
}

void CConfigDevice::OnCancelButton()
{
    CloseChildren();
    CRoutingTblIterator* db = GetRoutingTbl();
    const DWORD unitIpNet = GetCurrentGUIp();
    // The add command is offered again only when ClearAddUpdateResourceFlag reports success for
    // this unit.
    if (db != nullptr && db->ClearAddUpdateResourceFlag(unitIpNet, db->GetAddUpdateResourceFlag(unitIpNet)))
        PostToMainWindow(WM_ENABLE_COMMAND, {ID_ADD_GATEWAY_UNIT, 0});
    EndDialog(IDCANCEL);
}

int CConfigDevice::SendAddModifyDeviceConfMsgToOmc(int kind, BYTE* omcDeviceRecord)
{
    auto* record = reinterpret_cast<sAddDeviceRecord*>(omcDeviceRecord);
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(record->msgHeader), 15, kind == 0 ? 2 : 1);
    record->requestTime = GetPendingGUConfigRequestTime();
    // The count comes from the buffer, so it is capped at MAX_DEVICE_ENTRIES to bound the length.
    // A count of 2 sends the fixed part plus two entries; unused entries are not sent.
    const int entries = record->entriesNum <= MAX_DEVICE_ENTRIES ? record->entriesNum : MAX_DEVICE_ENTRIES;
    const int length = static_cast<int>(ADD_DEVICE_FIXED_PART_SIZE + ADD_DEVICE_ENTRY_SIZE * entries);
    if (SendMsgToOMC(omcDeviceRecord, length) < 0) {
        log_error("SendAddModifyDeviceConfMsgToOmc: couldn't send message to OMC");
        return -1;
    }
    return 0;
}

// ---- Files ----

void CConfigDevice::OnSaveToFile()
{
    CollectPages();
    if (!CheckUnitType())
        return;
    // ValidatePages walks through the pages, so the one in front is remembered and brought back
    // after it succeeds.
    CPropertyPage* active = GetActivePage();
    if (ValidatePages() == -1)
        return;
    SetActivePage(active);
    // The file is written in network order. The record stays converted while the file dialog is
    // open, and ConvertNetwork2Host at the end runs after Cancel and after a failed write as well.
    ConvertHost2Network();
    CFileDialog dialog(FALSE, nullptr, (TemplatesFolder() + "/").c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                       kSaveFilter, this);
    if (dialog.DoModal() == IDOK) {
        const std::string path = WithCfgExtension(dialog.GetPathName());
        // Zeroed blocks stand in where there are none, so SaveConfigFile gets valid references.
        RadioDBConfigData noTrc{};
        sGuRadioBtnsDescr noButtons{};
        const RadioDBConfigData& trc = m_trcBlock != nullptr ? *m_trcBlock : noTrc;
        const sGuRadioBtnsDescr& buttons = ButtonsBlock() != nullptr ? *ButtonsBlock() : noButtons;
        if (!SaveConfigFile(path, *m_record, trc, buttons)) {
            log_error("CConfigDevice::OnSaveToFileBtn: can't write %s", path.c_str());
            AfxMessageBox("Can't create file");
        }
    }
    ConvertNetwork2Host();
}

void CConfigDevice::OnReadFromFile()
{
    CFileDialog dialog(TRUE, nullptr, (TemplatesFolder() + "/").c_str(),
                       OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_SHAREAWARE | OFN_HIDEREADONLY, kReadFilter, this);
    if (dialog.DoModal() == IDOK) {
        // Saved while the record still describes the edited unit; RefreshPages puts them back
        // after the file's data has replaced it.
        m_radioPage.SaveResourceIds();
        m_generalPage.SaveVersionsBlock();
        const std::string path = WithCfgExtension(dialog.GetPathName());
        FilePtr file = OpenConfigFile(path);
        if (!file) {
            AfxMessageBox("Can't read from file");
            return;
        }
        // The file is read into scratch objects, so one with an illegal format leaves the record
        // and the manager's blocks unchanged.
        auto fileRecord = std::make_unique<DBConfigUpdate>();
        auto fileTrc = std::make_unique<RadioDBConfigData>();
        auto fileButtons = std::make_unique<sGuRadioBtnsDescr>();
        if (m_trcBlock != nullptr)
            *fileTrc = *m_trcBlock;
        if (ButtonsBlock() != nullptr)
            *fileButtons = *ButtonsBlock();
        std::size_t byteCount = 0;
        if (!ReadDBConfigAndTRCConfigFromFile(file.get(), *fileRecord, *fileTrc, *fileButtons, byteCount)) {
            AfxMessageBox("Can't read GU Configuration. Illegal configuration file format!");
            return;
        }
        m_keepUnitId = 1;
        m_keepUnitAddresses = 1;
        m_savedSubnetMask = m_record->subnetMask;
        m_savedDefaultGateway = m_record->defaultGateway;
        *m_record = *fileRecord;
        log_message(4, "OnReadFromFileBtn::after read from file");
        Print2LoggerRadioButtonsStruct(reinterpret_cast<const BYTE*>(fileButtons.get()));
        TakeFileBlocks(byteCount, *fileTrc, *fileButtons);
        SetUnitTypeRadios();
        // The conversion comes first because SetResourceIdsInTRC and RefreshPages both read
        // host-order fields.
        ConvertNetwork2Host();
        SetResourceIdsInTRC();
        RefreshPages();
    }
    log_message(4,
                "CConfigDevice::OnReadFromFileBtn() after read from file: GU ip from file is %s , currently modified "
                "GU ip is %s",
                HostIpText(m_record->ipAddress).c_str(), HostIpText(m_modifiedUnitIp).c_str());
}

// The file's tone records and buttons replace the manager's as far as the file held them.
void CConfigDevice::TakeFileBlocks(std::size_t byteCount, const RadioDBConfigData& trc,
                                   const sGuRadioBtnsDescr& buttons)
{
    if (m_manager == nullptr)
        return;
    m_manager->CheckConfigFileVersion(byteCount, *m_record);
    const GUConfigPresence& presence = m_manager->GetPresence();
    if (m_trcBlock != nullptr) {
        // For a file of the old tone size only the tone records are replaced, and the rest of the
        // block is not written.
        std::size_t size = presence.trcPresent != 0 && byteCount == CONFIG_FILE_SIZE_OLD_TRC
                               ? TRC_TONE_RECORDS_SIZE
                               : sizeof(RadioDBConfigData);
        std::memcpy(m_trcBlock, &trc, size);
    }
    // The manager must report buttons as present and the file must have one of the two sizes;
    // otherwise the current buttons stay. The manager was tested above, so ButtonsBlock is not
    // null here.
    if (presence.buttonsPresent != 0 &&
        (byteCount == CONFIG_FILE_SIZE_NO_BUTTONS || byteCount == CONFIG_FILE_SIZE_COMPLETE))
        *ButtonsBlock() = buttons;
    Print2LoggerRadioButtonsStruct(reinterpret_cast<const BYTE*>(ButtonsBlock()));
}

// ---- Clone ----

void CConfigDevice::OnClone()
{
    // A page without a window has no controls to read, and the array's last slot is null; both are
    // skipped.
    for (CSystemParamsPropPage* page : m_pages)
        if (page != nullptr && page->GetSafeHwnd() != NULL_HWND)
            page->UpdateData(TRUE);
    if (m_unitPicker.DoModal() != IDOK)
        return;
    m_radioPage.SaveResourceIds();
    m_radioPage.SaveResourceNames();
    m_generalPage.SaveVersionsBlock();
    m_keepUnitId = 1;
    m_keepUnitAddresses = m_unitPicker.m_preserveGuIp;
    // Mask and gateway go with the address, so they are saved only when the unit keeps its own
    // address.
    if (m_keepUnitAddresses) {
        m_savedSubnetMask = m_record->subnetMask;
        m_savedDefaultGateway = m_record->defaultGateway;
    }
    m_keepResourceNames = m_unitPicker.m_preserveResourceNames;
    const DWORD pickedIpNet = m_unitPicker.m_pickedGuIp;
    const WORD pickedIdNet = m_unitPicker.m_pickedGuId;
    int pickedType = -1;
    if (CRoutingTblIterator* db = GetRoutingTbl()) {
        auto resource = db->GetGUFirstResource(pickedIdNet);
        if (resource.second)
            pickedType = db->GetResourceType(resource.first);
    }
    // The tone block returns to network order for the load. After success ConvertNetwork2Host
    // turns it back; the failure branch has to swap it itself, or the open sheet would go on
    // editing reversed fields.
    if (HasTRCBlock())
        SwapTRCFieldsByteOrder(*m_trcBlock);
    auto loadedRecord = std::make_unique<DBConfigUpdate>();
    bool found = false;
    if (m_manager != nullptr) {
        // The manager is in its cloning state for this one load only.
        m_manager->SetCloning(TRUE);
        found = m_manager->LoadSuccessfulConf(pickedIpNet, NetToHost16(pickedIdNet), *loadedRecord);
        m_manager->SetCloning(FALSE);
    }
    if (!found) {
        if (HasTRCBlock())
            SwapTRCFieldsByteOrder(*m_trcBlock);
        ClearKeepFlags();
        show_message_box(this, m_title, MB_ICONERROR,
                         "GU configuration file for GU ip %s doesn't exist.\nGU configuration can not be cloned.",
                         UnitIpText(pickedIpNet).c_str());
        return;
    }
    *m_record = *loadedRecord;
    // The loaded record counts as 1 with the workstation on and as 0 without. A mismatch with the
    // routing table's type only informs; the clone goes on.
    if (pickedType != static_cast<int>(m_record->workstation.wsOn == 1 ? 1 : 0))
        show_message_box(this, m_title, MB_ICONINFORMATION,
                         "Technician profile is not updated.\nYou are recommended to create technicial profile "
                         "again.");
    SetUnitTypeRadios();
    ConvertNetwork2Host();
    SetResourceIdsInTRC();
    RefreshPages();
}

// ---- Relays ----

void CConfigDevice::HandleRadioCmdBtnDef(const BYTE* reply)
{
    // A reply that arrives while the radio page has no window is dropped; the relays below do the
    // same.
    if (m_radioPage.GetSafeHwnd() != NULL_HWND)
        m_radioPage.OnRadioCmdBtnDef(reply);
}

void CConfigDevice::HandleProgButtonsReport(BYTE* report)
{
    if (m_radioPage.GetSafeHwnd() != NULL_HWND)
        m_radioPage.OnProgButtonsReport(report);
}

void CConfigDevice::HandleDynamicButtonsInactive(const BYTE* report)
{
    if (m_radioPage.GetSafeHwnd() != NULL_HWND)
        m_radioPage.OnDynamicButtonsInactiveReply(report);
}

void CConfigDevice::EnableProgButtonsKeys()
{
    if (m_radioPage.GetSafeHwnd() != NULL_HWND)
        m_radioPage.OnButtonsRequestEnded();
}

void CConfigDevice::HandleDetectZQ4471RadioCmdModeMsg(const BYTE* message, DWORD senderNet)
{
    // The record's address is in host order during editing and the sender's in network order, so
    // it is converted for the comparison. A message from another unit is logged and dropped, since
    // the page shows this unit only.
    const DWORD expectedNet = HostToNet32(m_record->ipAddress);
    if (senderNet != expectedNet) {
        log_error("CConfigDevice::HandleDetectZQ4471RadioCmdModeMsg - waiting for detect msg from %s, got from %s",
                  UnitIpText(expectedNet).c_str(), UnitIpText(senderNet).c_str());
        return;
    }
    if (m_radioPage.GetSafeHwnd() != NULL_HWND)
        m_radioPage.OnDetectRadioCmdMode(message, senderNet);
}

void CConfigDevice::HandleUpdateDisplayRadio(const BYTE* message, std::size_t length, DWORD senderNet)
{
    // The same sender rule applies here, so another unit's display data never reaches this unit's
    // radio page.
    const DWORD expectedNet = HostToNet32(m_record->ipAddress);
    if (senderNet != expectedNet) {
        log_error("CConfigDevice::HandleUpdateDisplayRadio - waiting for update display msg from %s, got from %s",
                  UnitIpText(expectedNet).c_str(), UnitIpText(senderNet).c_str());
        return;
    }
    if (m_radioPage.GetSafeHwnd() != NULL_HWND)
        m_radioPage.OnUpdateDisplayRadio(message, length, senderNet);
}
