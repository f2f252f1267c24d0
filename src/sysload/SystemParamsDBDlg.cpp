/*
 * Runs the window that manages the versions held on the OMC. Each request first sets a state
 * number and is then sent; the answer comes back later through OnGuLoadSystemParamsMsg, which
 * picks a handler by reply id, and a handler drops an answer that does not fit the current state.
 * Viewing and installing share one details request, and m_bPropertiesMode decides what happens
 * when the details arrive. One dialog object at a time is tracked in a file-level pointer that the
 * open, close and lookup functions use.
 */
#include "sysload/SystemParamsDBDlg.h"

#include "baselib/omc_errors.h"
#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "config/DlgControlPermission.h"
#include "platform/Prompts.h"
#include "sysload/SystemLoadLayout.h"
#include "sysload/UnitRequests.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Set by the constructor and cleared by the destructor, so null means that there is no dialog
// object to reuse or close.
CSystemParamsDBDlg* g_systemParamsDBDlg = nullptr;

}  // namespace

BEGIN_MESSAGE_MAP(CSystemParamsDBDlg, CSystemLoadDlg)
ON_WINDOW_MESSAGE(WM_SYSTEM_PARAMS_LOAD_REPLY, OnGuLoadSystemParamsMsg)
ON_WM_TIMER()
END_MESSAGE_MAP()

CSystemParamsDBDlg::CSystemParamsDBDlg() : m_versions(*this)
{
    // A successful install answer sets this flag; the next list answer then shows the install text
    // instead of the release count and clears it.
    Control().m_bInstalled = false;
    Control().m_bWorkstationsOnly = false;
    Control().m_bViaOMC = true;  // the versions live on the OMC: a missing answer is the OMC's
    g_systemParamsDBDlg = this;
}

CSystemParamsDBDlg::~CSystemParamsDBDlg()
{
    // Only the object that the pointer names may clear it, so destroying another instance leaves
    // the current one reachable.
    if (g_systemParamsDBDlg == this)
        g_systemParamsDBDlg = nullptr;
}

BOOL CSystemParamsDBDlg::OnInitDialog()
{
    CSystemLoadDlg::OnInitDialog();
    RegisterWindowWhileOpen([](HWND window) { SetOmcDialogWindow(OmcDialog::SystemParamsDB, window); });
    // The filter is hidden only if its window exists.
    if (TerritoryFilter().GetSafeHwnd() != NULL_HWND)
        TerritoryFilter().ShowWindow(SW_HIDE);
    // The work here is on versions alone, so the unit list, its filter and the unit actions go.
    HideAndDisable(*this, {IDC_SL_FILTER_BOX, IDC_SL_CLEAR_STATUS, IDC_SL_DOWNLOAD, IDC_SL_ACTIVATE, IDC_SL_SAVE,
                           IDC_SL_GU_LIST, IDC_SL_SELECT_ALL, IDC_SL_GU_TITLE});
    Control().m_fields.downloadShown = false;
    SetWindowText("Manage System Parameters Versions in OMC DB");
    IDlgControlPermissions& rights = *ServiceSlot<IDlgControlPermissions>::Get();
    GetDlgItem(IDC_SL_REMOVE)->EnableWindow(FALSE);
    GetDlgItem(IDC_SL_REMOVE)
        ->ShowWindow(rights.IsDlgControlPermitted(IDC_SL_REMOVE, RIGHT_REMOVE_SYSTEM_PARAMS) ? SW_SHOW : SW_HIDE);
    rights.ApplyDlgControlPermission(this, IDC_SL_INSTALL, RIGHT_MANAGE_SYSTEM_PARAMS);
    rights.ApplyDlgControlPermission(this, IDC_SL_SET_ACTIVE, RIGHT_MANAGE_SYSTEM_PARAMS);
    ShowAndEnable(*this, {IDCANCEL, IDC_SL_PROPERTIES});
    // Narrowed to the version list: the right edge at the left edge of "Download", "Close" moved there.
    const RECT download = ControlRect(*this, IDC_SL_DOWNLOAD);
    // All three rectangles are taken before anything moves, because the new positions and the
    // window width are worked out from the old layout.
    const RECT close = ControlRect(*this, IDCANCEL);
    const RECT progress = ControlRect(*this, IDC_SL_PROGRESS);
    // Ends the progress control 10 short of "Download": with download.left 400 and progress.left
    // 20 the width is 400 - 10 - 20 = 370, so it stops at 390.
    GetDlgItem(IDC_SL_PROGRESS)
        ->MoveWindow(progress.left, progress.top, download.left - 10 - progress.left, progress.bottom - progress.top);
    MoveControlToPoint(*this, IDCANCEL, download.left, close.top);
    RECT window{};
    GetWindowRect(&window);
    RECT client{};
    GetClientRect(&client);
    // MoveWindow takes the outer size while the controls are placed in client coordinates; this
    // difference is the width of the borders.
    const int frame = (window.right - window.left) - (client.right - client.left);
    // With download.left 400, a "Close" 80 wide and a frame of 16, the width is 400 + 80 + 10 + 16
    // = 506, which leaves a margin of 10 beside "Close".
    MoveWindow(window.left, window.top, download.left + (close.right - close.left) + 10 + frame,
               window.bottom - window.top);
    RefreshVersionList();
    return TRUE;
}

// Remove is disabled after the base call, so it stays disabled whatever that call did to it.
void CSystemParamsDBDlg::SetState(int state, const char* text)
{
    CSystemLoadDlg::SetState(state, text);
    if (g_systemParamsDBDlg == this)
        GetDlgItem(IDC_SL_REMOVE)->EnableWindow(FALSE);
}

BOOL CSystemParamsDBDlg::ViewVersionDetails()
{
    return m_versions.ViewVersionDetails(static_cast<std::uint16_t>(m_selectedVersionData));
}

// Sends no install itself: it asks for the selected version's details, and OnDetails opens them
// for editing and sends the result once the operator confirms.
BOOL CSystemParamsDBDlg::InstallVersion()
{
    if (VersionList().GetNextItem(-1, LVNI_SELECTED) >= 0)
        return ViewVersionDetails();
    SetState(0, SELECT_SYSTEM_PARAMS_TEXT);
    return TRUE;
}

// Returns FALSE when no version is chosen or the operator declines. A failed send still returns
// TRUE, since the error is already shown through the state.
BOOL CSystemParamsDBDlg::SetVersionActive()
{
    if (m_strSelectedVersion.empty()) {
        SetState(0, "Please choose the release for activation!");
        return FALSE;
    }
    char question[160];
    std::snprintf(question, sizeof question, "Do you want to set the %s as active release?",
                  m_strSelectedVersion.c_str());
    if (AfxMessageBox(question, MB_YESNO) != IDYES)
        return FALSE;
    // State 14 must be set before sending, because OnSetActiveAnswer ignores an answer in any
    // other state.
    SetState(14, nullptr);
    BYTE request[SET_ACTIVE_SYSTEM_PARAMS_SIZE] = {};
    // The id fills the last two of the 11 bytes; the rest stay zero.
    WriteNet16(request + 9, static_cast<std::uint16_t>(m_selectedVersionData));
    if (SendSetActiveOMCSystemParamsMsg(request, sizeof request) != 0)
        SetState(12, "Communication Error.");
    return TRUE;
}

void CSystemParamsDBDlg::OnTimer(UINT_PTR id)
{
    if (id == 2) {
        // Stopped first, so it cannot fire again while the offer is open. The base still gets this
        // timer afterwards.
        KillTimer(2);
        m_versions.OfferTempFileSave();
    }
    CSystemLoadDlg::OnTimer(id);
}

// Returns 0 when the reply cannot be read and 1 otherwise, even for an unknown id. Handlers read
// the message before the sender is released; OnDetails does its own release because it may open a
// sheet.
LRESULT CSystemParamsDBDlg::OnGuLoadSystemParamsMsg(const OmcDialogReply& reply)
{
    const sReceivedMsg* received = ReceivedReply(reply);
    if (received == nullptr) {
        ReleaseSender();
        return 0;
    }
    const auto* message = reinterpret_cast<const BYTE*>(received->data);
    const int length = received->length;
    switch (reply.id) {
    case INSTALL_OMC_SYSTEM_PARAMS:
        m_versions.OnInstallAnswer(message, length);
        ReleaseSender();
        break;
    case GET_OMC_SYSTEM_PARAMS_LIST: {
        const int row = m_versions.OnListAnswer(message, length, m_versions.m_lastInstalledId);
        // Used for one list only, so a later refresh does not jump back to the installed version.
        m_versions.m_lastInstalledId = 0;
        if (row >= 0)
            VersionList().SetFocus();
        VersionList().SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
        ReleaseSender();
        break;
    }
    case GET_OMC_SYSTEM_PARAMS_DETAILS:
        OnDetails(message, length);
        break;
    case SET_ACTIVE_OMC_SYSTEM_PARAMS:
        OnSetActiveAnswer(message, length);
        ReleaseSender();
        break;
    default:
        ReleaseSender();
        break;
    }
    return 1;
}

void CSystemParamsDBDlg::OnDetails(const BYTE* message, int length)
{
    // The copy holds what came, at most the whole answer; the reader checks it against that length.
    const int held = std::min(length, SYSTEM_PARAMS_DETAILS_SIZE);
    // A length of 3000 copies 2256 bytes; a negative one gives an empty copy, which
    // OnDetailsAnswer rejects as too short.
    std::vector<BYTE> copy(message, message + std::max(held, 0));
    // Released before the sheet opens, or the sender would wait until the operator closed it. From
    // here on only the copy is read.
    ReleaseSender();
    if (!m_versions.OnDetailsAnswer(copy.data(), static_cast<int>(copy.size())))
        return;
    // "Properties" shows the version; "Install a New Version on OMC" edits it and sends the edit as a new one.
    if (m_bPropertiesMode) {
        m_versions.ShowRecord(TRUE);
        return;
    }
    if (m_versions.ShowRecord(FALSE) == IDOK)
        InstallSystemParamsVersion();
}

// Checks the length twice, since a refusal needs only 9 bytes but a success needs 11 to hold the
// id. After a success the rows are relabelled in place, without asking for a new list.
void CSystemParamsDBDlg::OnSetActiveAnswer(const BYTE* message, int length)
{
    // The status at 8; with success the version id at 9.
    if (!ReplyHolds("CSystemParamsDBDlg::OnSetActiveAnswer", length, 9))
        return;
    const auto status = static_cast<signed char>(message[8]);
    if (status >= 0 && !ReplyHolds("CSystemParamsDBDlg::OnSetActiveAnswer", length, 11))
        return;
    // An answer that comes after the state has moved on is dropped.
    if (Control().m_nState != 14)
        return;
    if (status < 0) {
        SetState(12, GetOMCErrorString(status).c_str());
        return;
    }
    char text[120];
    std::snprintf(text, sizeof text, "The System Parameters Version %d was successfully set as active.",
                  ReadNet16(message + 9));
    SetState(11, text);
    CListCtrl& list = VersionList();
    // Each label moves down one step: with 7 active, 6 standby and 5 selected, 7 becomes standby,
    // 6 becomes regular, and 5 is marked active below.
    for (int row = 0; row < list.GetItemCount(); ++row) {
        const std::string kind = list.GetItemText(row, 1);
        if (kind.find("active") != std::string::npos)
            list.SetItemText(row, 1, "standby");
        else if (kind.find("standby") != std::string::npos)
            list.SetItemText(row, 1, "regular");
    }
    // Marked after the loop, so a selected row that was standby ends as active and not as regular.
    const int selected = list.GetNextItem(-1, LVNI_SELECTED);
    if (selected >= 0)
        list.SetItemText(selected, 1, "active");
    GetDlgItem(IDCANCEL)->SetFocus();
}

// Reuses the existing dialog or creates one. After a failed opening the object is deleted only if
// it has no window; its destructor then clears the pointer.
BOOL OpenSystemParamsDBDlg(CRoutingTblIterator* db, ResourceDBIter resource, BOOL preselect)
{
    CSystemParamsDBDlg* dialog = g_systemParamsDBDlg != nullptr ? g_systemParamsDBDlg : new CSystemParamsDBDlg;
    if (!dialog->OpenDialog(db, resource, preselect)) {
        if (dialog->GetSafeHwnd() == NULL_HWND)
            delete dialog;
        return FALSE;
    }
    return TRUE;
}

CSystemParamsDBDlg* GetSystemParamsDBDlgInstance()
{
    return g_systemParamsDBDlg;
}

void CloseSystemParamsDBDlg()
{
    if (g_systemParamsDBDlg == nullptr)
        return;
    // The sheet belongs to the dialog's m_versions and has the dialog as its parent, so it is
    // closed first.
    g_systemParamsDBDlg->Versions().CloseSheet();
    g_systemParamsDBDlg->CloseDialog();
}
