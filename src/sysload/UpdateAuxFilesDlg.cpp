/*
 * Runs the release-load download dialog as an update of auxiliary files. OnInitDialog hides the
 * version and activation controls and closes the gap they leave, while the other overrides put in
 * this dialog's own send function and message ids and leave the download flow to the base class.
 * One dialog at a time is registered in g_updateAuxFilesDlg: the opener creates it when none is
 * there, and the destructor clears the pointer.
 */
#include "sysload/UpdateAuxFilesDlg.h"

#include "comm/OmcGroups.h"
#include "comm/OmcMainWindow.h"

#include <utility>

namespace {

CUpdateAuxFilesDlg* g_updateAuxFilesDlg = nullptr;

}  // namespace

CUpdateAuxFilesDlg::CUpdateAuxFilesDlg()
{
    m_strOperationCode = "UAF";
    Control().m_bAuxFiles = true;
}

CUpdateAuxFilesDlg::~CUpdateAuxFilesDlg()
{
    if (g_updateAuxFilesDlg == this)
        g_updateAuxFilesDlg = nullptr;
}

OmcDialog CUpdateAuxFilesDlg::AnswerSlot() const
{
    return OmcDialog::UpdateAuxFiles;
}

BOOL CUpdateAuxFilesDlg::OnInitDialog()
{
    CSystemLoadDlg::OnInitDialog();
    // The slot is captured by value, so the callback needs neither the dialog object nor its
    // virtual AnswerSlot.
    RegisterWindowWhileOpen([slot = AnswerSlot()](HWND window) { SetOmcDialogWindow(slot, window); });
    SetWindowText("FTP Update Auxiliary Files ");
    for (int id : {IDC_SL_ACTIVATE, IDC_SL_VERSION_LIST, IDC_SL_VERSION_TITLE, IDC_SL_RESET_FAILED}) {
        GetDlgItem(id)->EnableWindow(FALSE);
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
    GetDlgItem(IDC_SL_DOWNLOAD)->SetWindowText(" Update Files ");
    GetDlgItem(IDC_SL_FORCED)->EnableWindow(TRUE);
    GetDlgItem(IDC_SL_FORCED)->ShowWindow(SW_SHOW);

    // The rectangles are read before anything moves, since the new places are worked out from the
    // old ones. The unit list keeps its height and right edge but starts at the version list's
    // left: with versions.left 10, units.left 200 and units.right 400 it grows from 200 to 390
    // wide.
    RECT versions;
    RECT units;
    RECT selectAll;
    GetDlgItem(IDC_SL_VERSION_LIST)->GetWindowRect(&versions);
    ScreenToClient(&versions);
    GetDlgItem(IDC_SL_GU_LIST)->GetWindowRect(&units);
    ScreenToClient(&units);
    GetDlgItem(IDC_SL_SELECT_ALL)->GetWindowRect(&selectAll);
    ScreenToClient(&selectAll);
    GetDlgItem(IDC_SL_GU_LIST)
        ->MoveWindow(versions.left, versions.top, units.right - versions.left, units.bottom - units.top);
    GetDlgItem(IDC_SL_SELECT_ALL)
        ->MoveWindow(versions.left, units.top, selectAll.right - selectAll.left, selectAll.bottom - selectAll.top);
    MoveControlTo(IDC_SL_GU_TITLE, IDC_SL_VERSION_TITLE);
    MoveControlTo(IDC_SL_DOWNLOAD, IDC_SL_ACTIVATE);
    PlaceGroupBox();
    return TRUE;
}

BOOL CUpdateAuxFilesDlg::OnDownload()
{
    // The version list is hidden and offers no choice, so a fixed text is set before the base flow
    // starts.
    m_strSelectedVersion = "No Version";
    return CReleaseLoadDlg::OnDownload();
}

int CUpdateAuxFilesDlg::SendDownloadPortion(BYTE* portion, int length)
{
    return SendUpdateGUAuxFilesMsg(portion, length) == 0 ? 0 : -1;
}

void CUpdateAuxFilesDlg::HandleLoadAnswer(int id, const BYTE* message, int length)
{
    // The spare answer is taken out while a handler works on it and moved back at the end for the
    // next message. An unknown id is parsed but changes nothing else here.
    LoadAnswer answer = TakeSpareAnswer();
    ParseLoadAnswer(message, length, answer);
    switch (id) {
    case GU_AUX_FILES_UPDATE:
        HandleGuRelDnldMsg(answer);
        break;
    case GU_AUX_FILES_OMC_ACK:
        HandleGuRelDnldOmcAckMsg(answer);
        break;
    case GU_AUX_FILES_COMPLETE:
        HandleGuRelDnldCompleteMsg(answer);
        break;
    default:
        break;
    }
    m_spareAnswer = std::move(answer);
}

BOOL OpenUpdateAuxFilesDlg(CRoutingTblIterator* db, ResourceDBIter resource, BOOL preselect)
{
    if (g_updateAuxFilesDlg == nullptr)
        g_updateAuxFilesDlg = new CUpdateAuxFilesDlg;
    CUpdateAuxFilesDlg* dialog = g_updateAuxFilesDlg;
    return CSystemLoadDlg::OpenOrDiscard(dialog, db, resource, preselect);
}

CUpdateAuxFilesDlg* GetUpdateAuxFilesDlgInstance()
{
    return g_updateAuxFilesDlg;
}

void CloseUpdateAuxFilesDlg()
{
    if (g_updateAuxFilesDlg != nullptr)
        g_updateAuxFilesDlg->CloseDialog();
}
