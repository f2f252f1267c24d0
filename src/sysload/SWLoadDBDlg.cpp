/*
 * Runs the release management of one target, a gateway unit or the OMC's own store, chosen by
 * Control().m_bViaOMC. Each operation sets a state, sends one 29-byte request and returns; the
 * answer comes back later through HandleReleaseAnswer, which acts on it only if the state is still
 * the one its request set. An install has an extra step in front: the files go over by FTP in a
 * handler the dialog posts to itself, and only then is the install request sent. The dialog open
 * at the moment is held in one file-level pointer that the constructor and destructor maintain.
 */
#include "sysload/SWLoadDBDlg.h"

#include "baselib/log_core.h"
#include "baselib/omc_errors.h"
#include "comm/DeviceTCPClient.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "config/ManageCardConfig.h"
#include "database/RoutingTblIterator.h"
#include "platform/Prompts.h"
#include "sysload/SystemLoadLayout.h"

#include <arpa/inet.h>

#include <cstring>

namespace {

// Set by the constructor and cleared by the destructor, so it is null whenever no dialog exists.
CSWLoadDBDlg* g_swLoadDBDlg = nullptr;

// InstallVersion passes the row count of this table as a literal 5; change both together.
const char kReleaseFiles[5][RELEASE_FILE_NAME_LEN] = {"dsp_app.mod", "dsp_iloader.mod", "fpgaload.hex", "Main.out",
                                                      "vxWorks"};

// Message ids of group 14 that this dialog answers to.
constexpr int kInstallAck = 0;
constexpr int kRemoveAck = 1;
constexpr int kSetActiveAck = 2;
constexpr int kReleaseList = 4;
// Also the offset of the release name in requests and answers: 9 bytes and a 20-byte name make the
// 29 of RELEASE_MSG_SIZE.
constexpr int kAnswerHeader = 9;  // header and status
constexpr signed char kActiveReleaseStatus = -10;

// Stops at the first zero or after 20 bytes, so a name that fills its field without a terminating
// zero is not read past the field.
std::string NameField(const BYTE* field)
{
    return std::string(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field), 20));
}

// The format must hold exactly one %s. The result is cut at 159 characters.
std::string Formatted(const char* format, const std::string& name)
{
    char text[160];
    std::snprintf(text, sizeof text, format, name.c_str());
    return text;
}

// Takes the address in network order, which is how s_addr holds it, so no byte swap is made here.
std::string IpText(DWORD ipNet)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr address{};
    address.s_addr = ipNet;
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CSWLoadDBDlg, CSystemLoadDlg)
ON_WINDOW_MESSAGE(WM_RELEASE_LOAD_REPLY, OnGuLoadReleaseMsg)
ON_WINDOW_MESSAGE(WM_INSTALL_RELEASE, OnInstallReleaseMsg)
ON_WM_TIMER()
END_MESSAGE_MAP()

CSWLoadDBDlg::CSWLoadDBDlg() : m_installer(std::make_unique<CFTPTransfer>())
{
    // The installer serves as its own progress dialog; without this pointer it would have none set
    // from here.
    m_installer->m_pProgressDlg = m_installer.get();
    g_swLoadDBDlg = this;
}

CSWLoadDBDlg::~CSWLoadDBDlg()
{
    // A dialog constructed later has already put itself in the pointer, and destroying the older
    // one must not wipe that out.
    if (g_swLoadDBDlg == this)
        g_swLoadDBDlg = nullptr;
}

// The base class runs first because the code after it works on controls that must already exist.
// The target address is stored before the list is refreshed, since a direct list request is sent
// to m_targetIpNet.
BOOL CSWLoadDBDlg::OnInitDialog()
{
    CSystemLoadDlg::OnInitDialog();
    RegisterWindowWhileOpen([](HWND window) { SetOmcDialogWindow(OmcDialog::SWLoadDB, window); });
    if (TerritoryFilter().GetSafeHwnd() != NULL_HWND)
        TerritoryFilter().ShowWindow(SW_HIDE);
    // These controls belong to work on many units at once; they are disabled as well as hidden so
    // that the keyboard cannot reach them either.
    for (int id : {IDC_SL_FILTER_BOX, IDC_SL_CLEAR_STATUS, IDC_SL_GU_LIST, IDC_SL_SELECT_ALL, IDC_SL_GU_TITLE,
                   IDC_SL_DOWNLOAD, IDC_SL_ACTIVATE, IDC_SL_SAVE}) {
        GetDlgItem(id)->ShowWindow(SW_HIDE);
        GetDlgItem(id)->EnableWindow(FALSE);
    }
    char caption[200];
    // m_strCaptionText has to be set before the window is created, as OpenSWLoadDBDlg does; a
    // caption over 199 characters is cut.
    std::snprintf(caption, sizeof caption, "Manage SW Releases on GU %s", m_strCaptionText.c_str());
    SetWindowText(caption);
    for (int id : {IDC_SL_REMOVE, IDC_SL_INSTALL, IDC_SL_SET_ACTIVE, IDCANCEL}) {
        GetDlgItem(id)->EnableWindow(TRUE);
        GetDlgItem(id)->ShowWindow(SW_SHOW);
    }
    GetDlgItem(IDC_SL_INSTALL)->SetWindowText("Install a New Version on GU");
    GetDlgItem(IDC_SL_PROPERTIES)->ShowWindow(SW_SHOW);
    NarrowToVersionList();
    m_targetIpNet = GetGUFtpSite().ipNet;
    RefreshVersionList();
    return TRUE;
}

// Without the unit list the window ends where the Download button begins; the progress bar stops 10 pixels before
// that edge and Close ends there. The install and remove buttons, which stand beyond that edge in the wide window,
// move under the version list.
void CSWLoadDBDlg::NarrowToVersionList()
{
    const RECT versions = ControlRect(*this, IDC_SL_VERSION_LIST);
    const RECT install = ControlRect(*this, IDC_SL_INSTALL);
    // The gap is given in dialog units. MapDialogRect turns it into pixels for the current font,
    // leaving the horizontal distance in right and the vertical one in bottom.
    RECT gap{0, 0, 4, 4};
    MapDialogRect(&gap);
    MoveControlToPoint(*this, IDC_SL_INSTALL, versions.left, versions.bottom + gap.bottom);
    MoveControlToPoint(*this, IDC_SL_REMOVE, versions.left + (install.right - install.left) + gap.right,
                       versions.bottom + gap.bottom);

    RECT download;
    GetDlgItem(IDC_SL_DOWNLOAD)->GetWindowRect(&download);
    RECT window;
    GetWindowRect(&window);
    // The edge is needed in both systems: the window itself is moved in screen coordinates, its
    // children in client ones. It is saved here because ScreenToClient overwrites the rectangle.
    // With the window at 100 and the button at 500 on screen, the window becomes 400 wide.
    const int edgeScreen = download.left;
    ScreenToClient(&download);
    const int edge = download.left;
    MoveWindow(window.left, window.top, edgeScreen - window.left, window.bottom - window.top);

    RECT progress;
    GetDlgItem(IDC_SL_PROGRESS)->GetWindowRect(&progress);
    ScreenToClient(&progress);
    // Only the right end moves. With a client edge of 390 and the bar starting at 10, the bar gets
    // a width of 390 - 10 - 10 = 370.
    GetDlgItem(IDC_SL_PROGRESS)
        ->MoveWindow(progress.left, progress.top, edge - 10 - progress.left, progress.bottom - progress.top);
    RECT close;
    GetDlgItem(IDCANCEL)->GetWindowRect(&close);
    ScreenToClient(&close);
    const int width = close.right - close.left;
    // Close keeps its size and is shifted so that its right side lies at edge - 10: with an edge
    // of 390 and a width of 75 it starts at 305.
    GetDlgItem(IDCANCEL)->MoveWindow(edge - 10 - width, close.top, width, close.bottom - close.top);
}

// The control's field code knows states only up to 14 and leaves the fields alone above that. For
// the FTP state the base is therefore given state 1, which locks the buttons and starts no timer,
// and the real number is written over it afterwards. The text argument is not used in that case.
void CSWLoadDBDlg::SetState(int state, const char* text)
{
    if (state == SL_STATE_FTP_INSTALL) {
        CSystemLoadDlg::SetState(1, nullptr);
        Control().m_nState = SL_STATE_FTP_INSTALL;
    } else {
        CSystemLoadDlg::SetState(state, text);
    }
    // The unit-list operations lie beyond the narrowed window's edge: they stay hidden whatever the state.
    for (int id : {IDC_SL_DOWNLOAD, IDC_SL_CANCEL_OPERATION, IDC_SL_RESET_FAILED})
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    // Comes after the base call, which may have enabled the button for an idle state;
    // ViewVersionDetails does nothing in this dialog.
    GetDlgItem(IDC_SL_PROPERTIES)->EnableWindow(FALSE);
}

// At most 19 characters are copied into the 20-byte field, so the zero fill always leaves a
// terminator; a longer name is cut without notice. The nine bytes before the name stay zero.
void CSWLoadDBDlg::BuildReleaseMsg(BYTE (&message)[RELEASE_MSG_SIZE], const std::string& name) const
{
    std::memset(message, 0, sizeof message);
    std::memcpy(message + kAnswerHeader, name.data(), std::min<std::size_t>(name.size(), 19));
}

// Sends one request to the OMC or straight to the unit. The result is TRUE even when sending
// fails, because the failure is reported through state 12 and not through the return value.
BOOL CSWLoadDBDlg::SendRequest(int state, const BYTE* message, int (*toOmc)(BYTE*, int),
                               int (CDeviceTCPClient::*toUnit)(BYTE*, int, DWORD))
{
    // The state is set before sending, since HandleReleaseAnswer drops an answer that does not
    // match the current state.
    SetState(state, nullptr);
    // The send functions take a writable buffer, so they get a copy and the caller's message stays
    // as it was built.
    BYTE copy[RELEASE_MSG_SIZE];
    std::memcpy(copy, message, sizeof copy);
    if (Control().m_bViaOMC) {
        if (toOmc(copy, RELEASE_MSG_SIZE) != 0)
            SetState(12, "Communication Error.");
        return TRUE;
    }
    CDeviceTCPClient* client = GetDeviceTCPClient();
    if (client == nullptr) {
        SetState(12, "Communication Error.");
        return TRUE;
    }
    (client->*toUnit)(copy, RELEASE_MSG_SIZE, m_targetIpNet);
    return TRUE;
}

// State 3 is what lets HandleReleaseAnswer accept the list when it arrives; the list is not
// available when this returns.
BOOL CSWLoadDBDlg::GetVersionList()
{
    SetState(3, nullptr);
    if (Control().m_bViaOMC) {
        if (SendGetOMCReleaseListMsg() != 0)
            SetState(12, "Communication Error.");
        return TRUE;
    }
    CDeviceTCPClient* client = GetDeviceTCPClient();
    if (client == nullptr)
        SetState(12, "Communication Error.");
    else
        client->SendGetReleaseListMsg(m_targetIpNet);
    return TRUE;
}

// Prepares the install and leaves the transfer to OnInstallReleaseMsg, so the button handler can
// return before the FTP work starts. FALSE means the operator declined or StartReleaseInstall did
// not go through; no state has been changed then.
BOOL CSWLoadDBDlg::InstallVersion()
{
    m_installer->m_pOwnerWnd = this;
    m_installer->m_bTargetOMC = Control().m_bViaOMC ? TRUE : FALSE;
    // The question is asked only for a unit that already lists two releases; the OMC store is not
    // held to that number.
    if (!Control().m_bViaOMC && VersionList().GetItemCount() == 2 &&
        AfxMessageBox("Only two releases can be installed on GU. Are you sure you want to replace existing standby "
                      "release by new one?",
                      MB_YESNO) != IDYES)
        return FALSE;
    const char* home = Control().m_bViaOMC ? "./versions" : "NV_RAM_DEV:\\CommObj";
    if (!m_installer->StartReleaseInstall("", FALSE, kReleaseFiles, 5, home))
        return FALSE;
    const FtpSiteInfo site = Control().m_bViaOMC ? GetOMCFtpSite() : GetGUFtpSite();
    if (site.ipNet != 0) {
        // The state goes first because OnInstallReleaseMsg ignores the message in any other state.
        // If the post fails, nothing would ever end the FTP state, so it is turned into a failure
        // here.
        SetState(SL_STATE_FTP_INSTALL, nullptr);
        if (!WM_INSTALL_RELEASE.Post(GetSafeHwnd())) {
            log_error("CSWLoadDBDlg::InstallVersion: Failed Post message to myself");
            SetState(12, "Internal Error.");
        }
    }
    return TRUE;
}

LRESULT CSWLoadDBDlg::OnInstallReleaseMsg(const NoPayload&)
{
    // The message was queued, and the state may have changed before it was delivered.
    if (Control().m_nState != SL_STATE_FTP_INSTALL)
        return 0;
    const FtpSiteInfo site = Control().m_bViaOMC ? GetOMCFtpSite() : GetGUFtpSite();
    std::string ipText;
    std::string error;
    log_message(4, "FTP Connection - CSWLoadDBDlg::OnInstallReleaseMsg - install SW Release on IP - %s",
                IpText(site.ipNet).c_str());
    // The connection belongs to this function and is released on return, whatever the transfer's
    // outcome.
    std::unique_ptr<IFtpConnection> connection = CFTPTransfer::ConnectToSite(site, ipText, error);
    if (connection == nullptr) {
        log_error("Release Install FTP Error: %.1024s, ip = %s", error.c_str(), ipText.c_str());
        m_installer->HideProgress();
        SetState(12, "Failed to establish connection to the FTP Server.");
        return 0;
    }
    if (m_installer->InstallRelease(connection.get())) {
        // The name is taken over before the request, because SendInstallReleaseRequest builds its
        // message from m_strInstalledName and not from the installer.
        m_strInstalledName = m_installer->m_strInstallReleaseName;
        SendInstallReleaseRequest();
    } else {
        m_installer->HideProgress();
        // State 12 adds "Operation Failed." to the text by itself, so the general failure is shown
        // through state 0 to avoid saying it twice. A name of VERSION_NAME_STR_LEN characters or
        // more gets its own text.
        if (m_installer->m_strInstallReleaseName.size() < VERSION_NAME_STR_LEN)
            SetState(0, "Operation Failed.");
        else
            SetState(12, "Wrong release name length.");
    }
    return 0;
}

// Sent once the files are in place. It enters state 2, which has a five-second timer and leaves
// the status line as it is.
BOOL CSWLoadDBDlg::SendInstallReleaseRequest()
{
    BYTE message[RELEASE_MSG_SIZE];
    BuildReleaseMsg(message, m_strInstalledName);
    return SendRequest(2, message, SendInstallOMCReleaseMsg, &CDeviceTCPClient::SendInstallReleaseMsg);
}

BOOL CSWLoadDBDlg::RemoveVersion()
{
    // State 0 keeps the buttons usable, so the operator can pick a release and try again.
    if (m_strSelectedVersion.empty()) {
        SetState(0, "Please specify a name of the release for removing!");
        return FALSE;
    }
    const std::string question =
        Formatted(Control().m_bViaOMC ? "Are you sure you want to remove the %s release from OMC?"
                                      : "Are you sure you want to remove the %s release from GU?",
                  m_strSelectedVersion);
    if (AfxMessageBox(question, MB_YESNO) != IDYES)
        return FALSE;
    BYTE message[RELEASE_MSG_SIZE];
    BuildReleaseMsg(message, m_strSelectedVersion);
    return SendRequest(5, message, SendRemoveOMCReleaseMsg, &CDeviceTCPClient::SendRemoveReleaseMsg);
}

BOOL CSWLoadDBDlg::SetVersionActive()
{
    if (m_strSelectedVersion.empty()) {
        SetState(0, "Please choose the release for activation!");
        return FALSE;
    }
    if (AfxMessageBox(Formatted("Do you want to set the %s as active release?", m_strSelectedVersion), MB_YESNO) !=
        IDYES)
        return FALSE;
    BYTE message[RELEASE_MSG_SIZE];
    BuildReleaseMsg(message, m_strSelectedVersion);
    // State 14 matches the check in the kSetActiveAck case; the list is changed only when that
    // answer arrives.
    return SendRequest(14, message, SendSetActiveOMCReleaseMsg, &CDeviceTCPClient::SendSetActiveRelMsg);
}

std::string CSWLoadDBDlg::ErrorText(signed char status) const
{
    return GetOMCErrorString(status);
}

LRESULT CSWLoadDBDlg::OnGuLoadReleaseMsg(const OmcDialogReply& reply)
{
    const sReceivedMsg* received = reply.received;
    if (received != nullptr && received->data != nullptr)
        HandleReleaseAnswer(reinterpret_cast<const BYTE*>(received->data), received->length);
    return 0;
}

// Byte 1 is the message id and byte 8 a signed status, negative for an error. An answer that comes
// after its timer has run out finds state 12 and changes nothing, so a late reply cannot overwrite
// the failure already shown.
void CSWLoadDBDlg::HandleReleaseAnswer(const BYTE* message, int length)
{
    if (length < kAnswerHeader) {
        log_error("CSWLoadDBDlg: malformed release answer of %d bytes", length);
        return;
    }
    const int id = message[1];
    const auto status = static_cast<signed char>(message[8]);
    const int state = Control().m_nState;
    // An answer of 9 to 28 bytes still has a usable status; the install and remove texts are then
    // written with an empty name.
    const bool hasName = length >= RELEASE_MSG_SIZE;
    const std::string name = hasName ? NameField(message + kAnswerHeader) : std::string();
    switch (id) {
    case kInstallAck:
        // Done for an install answer in any state, hence ahead of the state check.
        KillDeviceTCPClientTask(0);
        if (state != 2)
            break;
        if (status < 0) {
            // The files were sent before the request, so a refused install asks the installer to
            // take the release back. There is no open connection to hand over: the one used for
            // the transfer ended with OnInstallReleaseMsg.
            m_installer->FtpRemoveRelease(nullptr);
            SetState(12, ErrorText(status).c_str());
        } else {
            // The success text is stored in the control and not shown at once, because requesting
            // the list writes a status text of its own.
            Control().m_bInstalled = true;
            Control().m_strInstallText =
                Formatted(Control().m_bViaOMC ? "The Release %s was successfully installed on OMC."
                                              : "The Release %s was successfully installed on GU.",
                          name);
            RefreshVersionList();
        }
        GetDlgItem(IDCANCEL)->SetFocus();
        break;
    case kRemoveAck:
        if (state != 5)
            break;
        // This code is negative too, so it must be tested before the general error branch.
        if (status == kActiveReleaseStatus) {
            SetState(12, "Cannot remove Active SW Release.");
        } else if (status < 0) {
            SetState(12, ErrorText(status).c_str());
        } else {
            SetState(0, Formatted(Control().m_bViaOMC ? "The Release %s was successfully removed from OMC."
                                                      : "The Release %s was successfully removed from GU.",
                                  name)
                            .c_str());
            // The row is taken out locally, without asking for a new list. The version list is
            // disabled during state 5, so the operator cannot have moved the selection since the
            // request.
            const int row = VersionList().GetNextItem(-1, LVNI_SELECTED);
            if (row >= 0)
                VersionList().DeleteItem(row);
        }
        GetDlgItem(IDCANCEL)->SetFocus();
        break;
    case kSetActiveAck:
        if (state != 14)
            break;
        if (status < 0)
            SetState(12, ErrorText(status).c_str());
        else
            OnSetActiveAck(message);
        GetDlgItem(IDCANCEL)->SetFocus();
        break;
    case kReleaseList:
        if (state == 3)
            ShowReleaseList(message, length);
        VersionList().SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
        break;
    default:
        break;
    }
}

// Updates the kinds in column 1 without a new list. In the OMC store, "active, standby, regular"
// with the third row selected becomes "standby, regular, regular" in the loop and ends as
// "standby, regular, active". On a unit a standby row is not demoted to regular.
void CSWLoadDBDlg::OnSetActiveAck(const BYTE* message)
{
    SetState(11,
             Formatted("The Release %s was successfully set as active.", NameField(message + kAnswerHeader)).c_str());
    CListCtrl& list = VersionList();
    for (int row = 0; row < list.GetItemCount(); ++row) {
        // The kind is read once per row, and the else keeps a row that has just gone from active
        // to standby from dropping on to regular in the same pass.
        const std::string kind = list.GetItemText(row, 1);
        if (kind.find("active") != std::string::npos)
            list.SetItemText(row, 1, "standby");
        else if (Control().m_bViaOMC && kind.find("standby") != std::string::npos)
            list.SetItemText(row, 1, "regular");
    }
    // Comes after the loop, which would otherwise demote the row just made active.
    const int selected = list.GetNextItem(-1, LVNI_SELECTED);
    if (selected >= 0)
        list.SetItemText(selected, 1, "active");
}

void CSWLoadDBDlg::OnTimer(UINT_PTR id)
{
    // A timer's id is the number of the state that started it, so 2 means the install request got
    // no answer. The cleanup happens before the base class handles the timeout.
    if (id == 2) {
        m_installer->FtpRemoveRelease(nullptr);
        m_installer->HideProgress();
    }
    CSystemLoadDlg::OnTimer(id);
}

void CSWLoadDBDlg::OnCancel()
{
    // The control has no closing question for the FTP state, so it is asked here, and the window
    // is destroyed without going through the base class.
    if (Control().m_nState == SL_STATE_FTP_INSTALL) {
        if (AfxMessageBox("The new release installation process will stop.\nDo you want to proceed?", MB_YESNO) !=
            IDYES)
            return;
        m_installer->FtpRemoveRelease(nullptr);
        DestroyWindow();
        return;
    }
    CSystemLoadDlg::OnCancel();
}

// Reuses the dialog that is already there, if any, so a second one is not created beside it.
BOOL OpenSWLoadDBDlg(CRoutingTblIterator* db, ResourceDBIter resource, BOOL preselect)
{
    CSWLoadDBDlg* dialog = g_swLoadDBDlg != nullptr ? g_swLoadDBDlg : new CSWLoadDBDlg;
    const DWORD unitIp = GetCurrentGUIp();
    // Must precede opening the window: OnInitDialog reads the unit's FTP site to learn which
    // address to send to.
    SetFtpSiteIp(unitIp, FTP_SITE_GU);
    // Cleared first, so a reused dialog does not keep the name of the unit it was opened for
    // before.
    dialog->m_strCaptionText.clear();
    if (preselect && db != nullptr) {
        std::string name;
        db->GetResourceName(resource, name);
        dialog->m_strCaptionText = "- Resource name " + name + ", ip " + IpText(unitIp);
    }
    return CSystemLoadDlg::OpenOrDiscard(dialog, db, resource, preselect);
}

CSWLoadDBDlg* GetSWLoadDBDlgInstance()
{
    return g_swLoadDBDlg;
}

void CloseSWLoadDBDlg()
{
    if (g_swLoadDBDlg != nullptr)
        g_swLoadDBDlg->CloseDialog();
}
