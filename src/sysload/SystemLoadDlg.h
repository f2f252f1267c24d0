// CSystemLoadDlg: the common window of the dialogs that run one operation on many gateway units at once. It shows
// the unit list with its territory filter, the optional version list, the progress bar and the status text, and
// renders the state held by its CSystemLoadControl. A derived dialog supplies the operation by overriding the
// operations it has and feeds the replies back through the control's per-unit results.
#pragma once

#include "controls/ControlPos.h"
#include "controls/ListCtrlManager.h"
#include "controls/MyProgressCtrl.h"
#include "controls/TerritoryFilters.h"
#include "database/BaseRoutingTbl.h"
#include "platform/Dialog.h"
#include "platform/ImageList.h"
#include "platform/ListCtrl.h"
#include "platform/WindowMessage.h"
#include "sysload/SysloadMessages.h"
#include "sysload/SystemLoadControl.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CRoutingTblIterator;
class CTime;

constexpr UINT IDD_SYSTEM_LOAD = 316;
constexpr int IDC_SL_VERSION_TITLE = 2182;
constexpr int IDC_SL_VERSION_LIST = 2185;
constexpr int IDC_SL_GU_TITLE = 2195;
constexpr int IDC_SL_GU_LIST = 2181;
constexpr int IDC_SL_SELECT_ALL = 2186;
constexpr int IDC_SL_STATUS = 2158;
constexpr int IDC_SL_PROGRESS = 2152;
constexpr int IDC_SL_DOWNLOAD = 1009;
constexpr int IDC_SL_ACTIVATE = 2107;
constexpr int IDC_SL_CANCEL_OPERATION = 1011;
constexpr int IDC_SL_SAVE = 2200;
constexpr int IDC_SL_CLEAR_STATUS = 2253;
constexpr int IDC_SL_RESET_FAILED = 2213;
constexpr int IDC_SL_FORCED = 2147;
constexpr int IDC_SL_VIEW_DETAILS = 2180;
constexpr int IDC_SL_PROPERTIES = 2194;
constexpr int IDC_SL_SET_ACTIVE = 2199;
constexpr int IDC_SL_INSTALL = 2192;
constexpr int IDC_SL_REMOVE = 2193;
constexpr int IDC_SL_AUDIO_ENCRYPTED = 2188;
constexpr int IDC_SL_FILTER_BOX = 2254;

// Columns of the unit list.
constexpr int SL_COL_STATUS_IMAGE = 1;
constexpr int SL_COL_UNIT_ID = 2;
constexpr int SL_COL_UNIT_IP = 3;
constexpr int SL_COL_STATUS = 7;

class CSystemLoadDlg : public CDialog {
public:
    CSystemLoadDlg();
    ~CSystemLoadDlg() override;

    BOOL OpenDialog(CRoutingTblIterator* db, ResourceDBIter resource, BOOL preselect);
    // OpenDialog for an opener: a dialog whose window was never made is deleted again (FALSE).
    static BOOL OpenOrDiscard(CSystemLoadDlg* dialog, CRoutingTblIterator* db, ResourceDBIter resource, BOOL preselect);
    void CloseDialog();

    // The operation of the derived dialog; one that a dialog does not have does nothing and answers TRUE.
    virtual BOOL InstallVersion() { return TRUE; }
    virtual BOOL GetVersionList() { return TRUE; }
    virtual BOOL OnDownload() { return TRUE; }
    virtual BOOL OnActivate() { return TRUE; }
    virtual BOOL OnCancelOperation() { return TRUE; }
    virtual BOOL RemoveVersion() { return TRUE; }
    virtual BOOL ViewVersionDetails() { return TRUE; }
    virtual BOOL SetVersionActive() { return TRUE; }
    virtual BOOL ResetFailedGUs() { return TRUE; }
    virtual BOOL OnClearStatus() { return TRUE; }

    virtual void SetState(int state, const char* text);
    virtual void ReportFinalResult(const char* what, int succeeded);
    virtual void ChangeMode(BOOL viaOMC);
    virtual int CountGUsInStatus(int status) { return m_control.CountGUsInStatus(status); }
    virtual int FailGUsInStatus(int status, const char* reason);
    virtual BOOL SaveReport() { return ExportStatusReport(nullptr) == 0; }
    virtual LRESULT OnTerritoryFilterChanged(const NoPayload&);
    virtual int GetDeviceColumn() { return SL_COL_UNIT_IP; }

    // Per-unit results; each shows its row at once.
    BOOL SetGUSucceeded(std::uint16_t guIdNet, const char* what);
    void SetGUFailed(std::uint16_t guIdNet, const char* reason);
    void SetGUFailedWithError(std::uint16_t guIdNet, char code);
    // Writes a text into the unit's Status column without changing its status.
    void SetGUStatusText(std::uint16_t guIdNet, const char* text);

    void RefreshVersionList();
    void ResetVersionColumns();
    // Fills the version list from a release-list answer (status at 8, entry count at 9, 21-byte entries of name and
    // kind from 10; the count cut to what the received length holds) and enters state 0 with the install text
    // after an install, else "%d Release(s) found."; a negative status or an answer without a count enters state 12.
    // TRUE when the list was shown.
    BOOL ShowReleaseList(const BYTE* message, int length);
    void AddVersionRow(int row, const char* name, char kind);
    void GetSelectedVersion();
    void GetActiveVersion(std::string& name, DWORD& data);
    void CountSelectedGUs();
    BOOL FillGUList();
    int ExportStatusReport(const char* operation);
    // The window shows what the control holds: fields, rows, status text, timer and progress.
    void ShowControl();

    CSystemLoadControl& Control() { return m_control; }
    const CSystemLoadControl& Control() const { return m_control; }
    CListCtrlManager& GUList() { return m_guList; }
    CListCtrl& VersionList() { return m_versionList; }
    CTerritoryFilters& TerritoryFilter() { return m_filter; }
    CMyProgressCtrl& ProgressBar() { return m_progressBar; }

    // Asks for a date and a time of day; IDOK with `out` set, else 0.
    int AskDateTime(CTime& out, const char* caption);
    // Layout: the filter's group box to the unit list's left edge, the filter inside it.
    void PlaceGroupBox();
    // Moves control `id` to the top-left corner of control `refId`, keeping its size, and shows it.
    void MoveControlTo(int id, int refId);
    // Scrolls the preselected unit's row to one row below the top.
    void ScrollToPreselectedGU();

    void OnButtonDownload();
    void OnButtonActivate();
    void OnButtonCancel();
    void OnButtonInstall();
    void OnButtonRemove();
    void OnButtonViewDetails();
    void OnButtonProperties();
    void OnButtonSetActive();
    void OnButtonResetFailed();
    void OnButtonClearStatus();
    void OnButtonSave() { SaveReport(); }
    void OnSelectAll();
    void OnAudioEncrypted();
    void OnGUListItemChanged(NMHDR* header, LRESULT* result);
    void OnClickGUList(NMHDR* header, LRESULT* result);
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);

    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override;

    // Script mode: run by a derived dialog once its version list has arrived.
    void RunScriptCommand();

    BOOL m_bForced = FALSE;
    BOOL m_bScriptActivates = FALSE;
    sSystemLoadScriptCmd m_scriptCmd{};
    BOOL m_bPropertiesMode = FALSE;
    std::string m_strOperationCode;
    std::string m_strSelectedVersion;
    DWORD m_selectedVersionData = 0;
    CRoutingTblIterator* m_pDatabase = nullptr;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    // Registers the open window with the link that hands it its messages: `setWindow` is given the window now and a
    // null window when the window is gone.
    void RegisterWindowWhileOpen(std::function<void(HWND)> setWindow);
    void PostNcDestroy() override;
    // Takes the check marks of the list into the control's rows.
    void ReadChecks();
    // Writes the control's rows into the unit list; a dialog with its own columns writes them itself.
    virtual void ShowGURows();

    DECLARE_MESSAGE_MAP()

private:
    // Whether the unit list has this row.
    bool IsListRow(int row) const;
    void ShowRow(int row);
    // Writes the unit's own cells (id, address, device image, place) into a row.
    void ShowRowCells(int row);
    void ShowFields();
    // Writes the control's status text into the status line.
    void ShowStatusText();
    // Writes the status line after the messages already queued for the window (at once when it cannot be queued).
    void ScheduleStatusText();
    LRESULT OnShowStatusText(const NoPayload&);
    // The dialog's control with this id (null when it has none).
    CWnd* ShownControl(int id);
    void ShowTimerAndProgress();
    void ResetGUColumns();
    // Sizes every column but the last to its content and header; the check-box column gets half of that.
    void AutoSizeColumns();
    void CreateStatusImageList();
    void PlaceTerritoryFilter();
    void SetAnchors();

    CSystemLoadControl m_control;
    std::function<void(HWND)> m_setWindow;
    CListCtrl m_versionList;
    CListCtrlManager m_guList;
    CMyProgressCtrl m_progressBar;
    CTerritoryFilters m_filter;
    CControlPos m_layout;
    std::unique_ptr<CImageList> m_statusImages;
    unsigned int m_nShownTimer = 0;
    std::map<int, HWND> m_controlHwnds;
    bool m_bStatusTextPending = false;
    bool m_bFilling = false;
    // The selection and the check mark last written to (or read from) each row.
    std::vector<bool> m_shownSelected;
    std::vector<bool> m_shownChecked;
    std::vector<std::uint16_t> m_shownIds;
    // The status image and text last written to each row (image -1: nothing known).
    struct ShownStatus {
        int image = -1;
        std::string text;
    };
    std::vector<ShownStatus> m_shownStatus;
};
