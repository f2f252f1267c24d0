/*
 * Activates a chosen version on the checked units. OnActivate prepares one request buffer and
 * hands it to the shared portion sender, and a timer drives the further portions. The OMC's
 * acknowledgement and the units' own results arrive separately in OnGuLoadSystemParamsMsg;
 * whichever handler finds that all units are done reports the final result. The version list and
 * the read-only details go through m_versions, and in script mode the arrival of the list starts
 * the command.
 */
#include "sysload/SystemParamsLoadDlg.h"

#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"
#include "comm/OmcMessages.h"
#include "config/DlgControlPermission.h"
#include "sysload/SystemLoadLayout.h"

#include <cstdio>

namespace {

// Null while no dialog object exists; the constructor and destructor maintain it.
CSystemParamsLoadDlg* g_systemParamsLoadDlg = nullptr;

// The send function that kActivationLayout carries; it passes the result on unchanged.
int SendActivationPortion(BYTE id, BYTE* message, int length)
{
    return SendGULoadSystemParamsMsg(id, message, length);
}

// The activation: version id at 8, the forced flag at 2254, the count at 2264, 2-byte unit ids after it. The
// OMC's acknowledgement has its result at 10 and 3-byte entries.
const UnitRequestLayout kActivationLayout{
    SYSTEM_PARAMS_ACTIVATE_COUNT_OFFSET,
    2,
    ACTIVATE_GU_SYSTEM_PARAMS_MSG,
    SendActivationPortion,
    "System Parameters activation - sending activation message portion. Already sent to %d GUs out of %d GUs.",
    "System Parameters activation process completed. Total proceeded %d GUs out of %d GUs.",
};
// Used only to read an answer, so it has no send function and no progress texts. The count is at
// 15 and each entry takes 3 bytes, against 2 in the request.
const UnitRequestLayout kAckLayout{15, 3, ACTIVATE_GU_SYSTEM_PARAMS_OMC_ACK, nullptr, "", "", 10};

// Shared by both handlers, so the final report reads the same whichever of them ends the run.
constexpr const char* kParamsActivated = "received activation command";

}  // namespace

BEGIN_MESSAGE_MAP(CSystemParamsLoadDlg, CSystemLoadDlg)
ON_WINDOW_MESSAGE(WM_SYSTEM_PARAMS_LOAD_REPLY, OnGuLoadSystemParamsMsg)
ON_WM_TIMER()
END_MESSAGE_MAP()

CSystemParamsLoadDlg::CSystemParamsLoadDlg() : m_versions(*this), m_portions(kActivationLayout)
{
    m_strOperationCode = "SP";
    Control().m_bInstalled = false;
    Control().m_bWorkstationsOnly = false;
    Control().m_bViaOMC = true;  // every step of this dialog goes through the OMC
    g_systemParamsLoadDlg = this;
}

CSystemParamsLoadDlg::~CSystemParamsLoadDlg()
{
    // Leaves the pointer alone if it already names another instance.
    if (g_systemParamsLoadDlg == this)
        g_systemParamsLoadDlg = nullptr;
}

BOOL CSystemParamsLoadDlg::OnInitDialog()
{
    CSystemLoadDlg::OnInitDialog();
    RegisterWindowWhileOpen([](HWND window) { SetOmcDialogWindow(OmcDialog::SystemParamsLoad, window); });
    SetWindowText("System Parameters Load");
    ShowAndEnable(*this, {IDC_SL_VIEW_DETAILS});
    HideAndDisable(*this, {IDC_SL_DOWNLOAD});
    // Records in the control's fields that "Download" is hidden, to match the line above.
    Control().m_fields.downloadShown = false;
    FitFilterToGroupBox(*this);
    // The Activate button depends on the operator's right to activate system parameters.
    ServiceSlot<IDlgControlPermissions>::Get()->ApplyDlgControlPermission(this, IDC_SL_ACTIVATE,
                                                                          RIGHT_ACTIVATE_SYSTEM_PARAMS);
    RefreshVersionList();
    return TRUE;
}

// Remove and Install are disabled after the base call, so no state leaves them enabled in this
// dialog.
void CSystemParamsLoadDlg::SetState(int state, const char* text)
{
    CSystemLoadDlg::SetState(state, text);
    if (g_systemParamsLoadDlg == this) {
        GetDlgItem(IDC_SL_REMOVE)->EnableWindow(FALSE);
        GetDlgItem(IDC_SL_INSTALL)->EnableWindow(FALSE);
    }
}

// Id 0 counts as no selection: m_versions then shows the selection text and sends nothing.
BOOL CSystemParamsLoadDlg::ViewVersionDetails()
{
    return m_versions.ViewVersionDetails(static_cast<std::uint16_t>(m_selectedVersionData));
}

// Ends in the read-only view, because the details answer in this dialog calls ShowRecord with
// TRUE.
BOOL CSystemParamsLoadDlg::InstallVersion()
{
    if (VersionList().GetNextItem(-1, LVNI_SELECTED) >= 0)
        return ViewVersionDetails();
    SetState(0, SELECT_SYSTEM_PARAMS_TEXT);
    return TRUE;
}

// Returns FALSE without a chosen version; otherwise the result is that of StartUnitRequest.
BOOL CSystemParamsLoadDlg::OnActivate()
{
    if (m_strSelectedVersion.empty()) {
        SetState(0, SELECT_SYSTEM_PARAMS_TEXT);
        return FALSE;
    }
    // Zero-filled at the portion sender's full capacity. Only the version id and the forced flag
    // are written here; the unit count and the unit ids are still zero when the buffer is handed
    // over.
    std::vector<BYTE> request(static_cast<std::size_t>(m_portions.Capacity()), 0);
    m_activatedId = static_cast<std::uint16_t>(m_selectedVersionData);
    WriteNet16(request.data() + 8, m_activatedId);
    request[SYSTEM_PARAMS_FORCED_OFFSET] = m_bForced ? 1 : 0;
    return StartUnitRequest(*this, m_portions, request);
}

void CSystemParamsLoadDlg::OnTimer(UINT_PTR id)
{
    // The portion timer is used up here and does not reach the base; timer 2 does, after the
    // offer.
    if (id == SL_PORTION_TIMER) {
        OnPortionTimer(*this, m_portions);
        return;
    }
    if (id == 2) {
        KillTimer(2);
        m_versions.OfferTempFileSave();
    }
    CSystemLoadDlg::OnTimer(id);
}

// Returns 0 when the reply cannot be read and 1 otherwise, also for an id it does not know.
LRESULT CSystemParamsLoadDlg::OnGuLoadSystemParamsMsg(const OmcDialogReply& reply)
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
        break;
    case GET_OMC_SYSTEM_PARAMS_LIST:
        // Passing 0 asks for no particular version, so the first row is selected.
        m_versions.OnListAnswer(message, length, 0);
        VersionList().SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_GRIDLINES);
        ReleaseSender();
        // The script command runs only after a list with a non-negative status; the length is
        // tested first because byte 8 exists only in a message of at least 9 bytes.
        if (Control().m_bScriptMode && length > 8 && static_cast<signed char>(message[8]) >= 0)
            RunScriptCommand();
        break;
    case GET_OMC_SYSTEM_PARAMS_DETAILS: {
        // The details are in the held record before the sender is released, so the sheet can stay
        // open without keeping the sender waiting.
        const BOOL arrived = m_versions.OnDetailsAnswer(message, length);
        ReleaseSender();
        if (arrived)
            m_versions.ShowRecord(TRUE);
        break;
    }
    case ACTIVATE_GU_SYSTEM_PARAMS_MSG:
        ReleaseSender();
        HandleSystemParamsActivateMsg(message, length);
        break;
    case ACTIVATE_GU_SYSTEM_PARAMS_OMC_ACK:
        HandleSystemParamsOmcAck(message, length);
        ReleaseSender();
        break;
    default:
        ReleaseSender();
        break;
    }
    return 1;
}

// Only the outcome AllDone ends the run here; after any other the final report is left to a later
// answer.
void CSystemParamsLoadDlg::HandleSystemParamsOmcAck(const BYTE* message, int length)
{
    if (HandleUnitsOmcAck(*this, message, length, kAckLayout, "HandleSystemParamsOmcAck") == OmcAckOutcome::AllDone)
        ReportFinalResult(kParamsActivated, -1);
}

// Needs at least 22 bytes: the 19 before the entries and one entry of 3.
void CSystemParamsLoadDlg::HandleSystemParamsActivateMsg(const BYTE* message, int length)
{
    // One unit's result: the version at 8, the entries (unit id, result) from 19.
    if (!ReplyHolds("HandleSystemParamsActivateMsg", length, 19 + 3))
        return;
    char what[80];
    std::snprintf(what, sizeof what, "%s %d", "to activate System Parameters version ", ReadNet16(message + 8));
    if (HandleUnitAnswer(*this, message, length, 19, "HandleSystemParamsActivateMsg", what) ==
        UnitAnswerOutcome::AllDone)
        ReportFinalResult(kParamsActivated, -1);
}

BOOL OpenSystemParamsLoadDlg(CRoutingTblIterator* db, BOOL scriptMode, BOOL scriptActivates,
                             const sSystemLoadScriptCmd* scriptCommand, ResourceDBIter resource, BOOL preselect)
{
    CSystemParamsLoadDlg* dialog = g_systemParamsLoadDlg != nullptr ? g_systemParamsLoadDlg : new CSystemParamsLoadDlg;
    // In script mode the command runs once the version list has arrived.
    const bool created = dialog->GetSafeHwnd() != NULL_HWND;
    // Script settings are taken only when there is no window yet, so a dialog already on screen
    // keeps its own. They must be set before OpenDialog, because initialisation asks for the list
    // whose answer starts the command.
    if (!created) {
        dialog->Control().m_bScriptMode = scriptMode != FALSE;
        dialog->m_bScriptActivates = scriptActivates;
        if (scriptMode && scriptCommand != nullptr)
            dialog->m_scriptCmd = *scriptCommand;
    }
    if (!dialog->OpenDialog(db, resource, preselect)) {
        // Deleted only when no window came into being; a dialog that was already open survives a
        // failed call.
        if (dialog->GetSafeHwnd() == NULL_HWND)
            delete dialog;
        return FALSE;
    }
    return TRUE;
}

CSystemParamsLoadDlg* GetSystemParamsLoadDlgInstance()
{
    return g_systemParamsLoadDlg;
}

void CloseSystemParamsLoadDlg()
{
    if (g_systemParamsLoadDlg == nullptr)
        return;
    // The details sheet has the dialog as its parent, so it goes first.
    g_systemParamsLoadDlg->Versions().CloseSheet();
    g_systemParamsLoadDlg->CloseDialog();
}
