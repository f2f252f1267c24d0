/*
 * Rearranges the controls of a system-load window and opens such a window, running its script
 * command on request. The layout steps measure controls in the dialog's client coordinates and
 * move them from those rectangles, so the window and the controls they name must already exist.
 */
#include "sysload/SystemLoadLayout.h"

void HideAndDisable(CSystemLoadDlg& dialog, std::initializer_list<int> ids)
{
    for (int id : ids) {
        // Disabled as well as hidden, because a hidden but enabled dialog control can still be
        // triggered by its keyboard mnemonic.
        dialog.GetDlgItem(id)->ShowWindow(SW_HIDE);
        dialog.GetDlgItem(id)->EnableWindow(FALSE);
    }
}

void ShowAndEnable(CSystemLoadDlg& dialog, std::initializer_list<int> ids)
{
    for (int id : ids) {
        dialog.GetDlgItem(id)->EnableWindow(TRUE);
        dialog.GetDlgItem(id)->ShowWindow(SW_SHOW);
    }
}

RECT ControlRect(CSystemLoadDlg& dialog, int id)
{
    RECT rect{};
    dialog.GetDlgItem(id)->GetWindowRect(&rect);
    dialog.ScreenToClient(&rect);
    return rect;
}

void MoveControlToPoint(CSystemLoadDlg& dialog, int id, int left, int top)
{
    const RECT rect = ControlRect(dialog, id);
    dialog.GetDlgItem(id)->MoveWindow(left, top, rect.right - rect.left, rect.bottom - rect.top);
}

void PlaceUnitListAtVersionList(CSystemLoadDlg& dialog)
{
    const RECT versions = ControlRect(dialog, IDC_SL_VERSION_LIST);
    const RECT list = ControlRect(dialog, IDC_SL_GU_LIST);
    const RECT title = ControlRect(dialog, IDC_SL_VERSION_TITLE);
    const RECT guTitle = ControlRect(dialog, IDC_SL_GU_TITLE);
    // The territory filter stands right of the version list: a list as wide as the window starts below it.
    const RECT filter = ControlRect(dialog, IDC_SL_FILTER_BOX);
    int top = versions.top;
    int titleTop = title.top;
    // Moves title and list down only when the list would reach under the filter: with
    // filter.bottom 100 and a title 12 high, the title goes to 104 and the list to 118.
    if (list.right > filter.left && filter.bottom > top) {
        titleTop = filter.bottom + 4;
        top = titleTop + (guTitle.bottom - guTitle.top) + 2;
    }
    // The width is recomputed from the new left edge, so the right edge stays put.
    dialog.GetDlgItem(IDC_SL_GU_LIST)->MoveWindow(versions.left, top, list.right - versions.left, list.bottom - top);
    const RECT selectAll = ControlRect(dialog, IDC_SL_SELECT_ALL);
    MoveControlToPoint(dialog, IDC_SL_SELECT_ALL, versions.left, selectAll.top);
    dialog.GetDlgItem(IDC_SL_VERSION_TITLE)->ShowWindow(SW_HIDE);
    dialog.GetDlgItem(IDC_SL_VERSION_TITLE)->EnableWindow(FALSE);
    MoveControlToPoint(dialog, IDC_SL_GU_TITLE, title.left, titleTop);
}

void FitFilterToGroupBox(CSystemLoadDlg& dialog)
{
    CTerritoryFilters& filter = dialog.TerritoryFilter();
    if (filter.GetSafeHwnd() == NULL_HWND)
        return;
    const RECT box = ControlRect(dialog, IDC_SL_FILTER_BOX);
    filter.MoveWindow(box);
}

BOOL OpenSystemLoadWindow(CSystemLoadDlg& dialog, CRoutingTblIterator* db, BOOL scriptMode, BOOL scriptActivates,
                          const sSystemLoadScriptCmd* scriptCommand, ResourceDBIter resource, BOOL preselect)
{
    const bool created = dialog.GetSafeHwnd() != NULL_HWND;
    // Script settings are stored only before the window exists; one already open keeps its own.
    if (!created) {
        dialog.Control().m_bScriptMode = scriptMode != FALSE;
        dialog.m_bScriptActivates = scriptActivates;
        if (scriptMode && scriptCommand != nullptr)
            dialog.m_scriptCmd = *scriptCommand;
    }
    if (!dialog.OpenDialog(db, resource, preselect)) {
        // A missing handle means creation failed, so the dialog must come from new and the caller
        // must not touch it after FALSE.
        if (dialog.GetSafeHwnd() == NULL_HWND)
            delete &dialog;
        return FALSE;
    }
    if (scriptMode)
        dialog.RunScriptCommand();
    return TRUE;
}
