// CChangeOMCState: the modes (active or standby) of the main and the secondary OMC server, and the buttons that
// switch a server's mode. It reads the two sites from the system parameters, asks each server for its mode and
// sends the change requests; a server other than the one the program is logged in to is reached through a
// one-request temporary OMC connection.
//
// The owner passes the OMC's replies to the reply operations. The dialog's wait threads post their time-outs to
// the dialog's own window, so a time-out after the dialog closed is dropped; the dialog stops and joins its waits
// and its temporary OMC request before it goes.
#pragma once

#include "comm/CommMessages.h"
#include "controls/ProgressBarDlg.h"
#include "platform/Dialog.h"
#include "platform/ListCtrl.h"
#include "platform/Sync.h"

#include <memory>
#include <string>
#include <vector>

class CDeviceTCPClient;

constexpr UINT IDD_CHANGE_OMC_STATE = 317;
constexpr int IDC_OMC_STATE_LIST = 2181;
constexpr int IDC_OMC_MAIN_BUTTON = 2186;
constexpr int IDC_OMC_SECONDARY_BUTTON = 2187;
constexpr int IDC_OMC_STATE_BITMAP = 2188;
// The right that guards the two buttons.
constexpr int OMC_MODE_CHANGE_RIGHT = 30;

// Group 18 messages (20 bytes): address at 8, site at 12, mode at 13, the other site's mode at 14, result at 19.
constexpr BYTE OMC_MODE_GRP = 18;
constexpr BYTE CHANGE_KTRN_OMC_MODE = 0;
constexpr BYTE GET_KTRN_OMC_SERVER_MODE = 1;
constexpr BYTE ANOTHER_OMC_SERVER_MODE_INFO = 2;
constexpr std::size_t OMC_MODE_MESSAGE_SIZE = 20;

// Kinds of the waits' time-outs (lParam of WM_TEMP_OMC_NO_REPLY).
constexpr int OMC_MODE_WAIT_ACK = 0;
constexpr int OMC_MODE_WAIT_MODE = 1;
constexpr int OMC_MODE_WAIT_OTHER = 2;
constexpr int OMC_MODE_WAIT_COMBINED = 5;
constexpr int OMC_MODE_WAIT_SYSTEM_PARAMS = 21;

// The dialog's system-parameters reply event (the other three are the OMC link's); it lives as long as the program.
extern const HANDLE g_hModeDlgSystemParamsEvent;

void BuildOMCModeMsg(BYTE* message, BYTE id, DWORD ipNet, BYTE site, BYTE mode);
int SendGetKTRNOMCServerModeMsg(DWORD ipNet, class CChangeOMCState* dialog);
int SendChangeKTRNOMCServerModeMsg(BYTE id, DWORD ipNet, BYTE site, BYTE mode, class CChangeOMCState* dialog);

class CChangeOMCState : public CDialog {
public:
    struct SiteRow {
        DWORD ipNet = 0;
        std::string ipText;
        std::string status;
        std::string name;
    };

    explicit CChangeOMCState(CWnd* parent = nullptr);
    ~CChangeOMCState() override;

    // Replies the owner passes on.
    void OnSystemParamsForModeDlg(const BYTE* reply, std::size_t length);
    void OnGetKTRNOMCServerModeMsg(const BYTE* reply, std::size_t length);
    void OnChangeKTRNOMCServerModeMsg(const BYTE* reply, std::size_t length);
    void OnGetKTRNOmcServerModeTimeout(DWORD ipNet, int kind);

    const SiteRow& Row(int index) const { return m_rows[index]; }
    CListCtrl& List() { return m_list; }
    CDeviceTCPClient& TempClient() { return *m_tempClient; }

    // The waits: each ends with its event (or all of them) or posts its time-out to this window.
    void StartWait(int kind, DWORD ipNet, std::vector<HANDLE> events, DWORD milliseconds, const char* timeoutLog);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnMainButton();
    void OnSecondaryButton();
    LRESULT OnWaitTimeout(const OmcWaitTimeout& timeout);

    DECLARE_MESSAGE_MAP()

private:
    void OnModeButton(int index);
    void SetupColumns();
    void ShowRow(int index);
    void ApplyModeReply(int index, const BYTE* reply);
    void UpdateButtons();
    void CloseProgress();
    int RowOfAddress(DWORD ipNet) const;
    static const char* ModeText(BYTE mode);
    void StopWaits();

    CListCtrl m_list;
    SiteRow m_rows[2];
    BOOL m_hasSecondary = FALSE;
    CProgressBarDlg m_progress;
    std::unique_ptr<CDeviceTCPClient> m_tempClient;
    HANDLE m_stopWaits;
    std::vector<HANDLE> m_waits;
};

// The pending change's site index (0 main, 1 secondary).
int GetPendingOMCModeSiteIndex();
