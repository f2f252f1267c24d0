// CScopeFuncTuneDlg: the "TX Calibration" page of the monitoring sheet. The unit is told to play audio into the
// transmitter of one radio resource (the TX resource) from the workstation headset, from a WAV file uploaded to the
// unit first, or from a WAV file already on the unit; the operator keys and unkeys the radio, and while the
// calibration runs the page captures the resource's audio on one or two channels, one capture after the other,
// until the operator stops.
//
// The upload runs on a worker thread of its own; the page waits for that thread only with the waits that keep the
// GUI thread's messages flowing, so the worker's progress calls and message boxes always get through.
#pragma once

#include "audio/AudioGraph.h"
#include "audio/AudioMessages.h"
#include "audio/ScopeTestRecords.h"
#include "platform/PropertyPage.h"
#include "platform/Sync.h"

#include <memory>
#include <string>

class CFTPTransfer;

constexpr UINT IDD_TX_CALIBRATION_PAGE = 820;
constexpr int IDC_TX_HEADSET = 1035;
constexpr int IDC_TX_SOURCE_CHANNEL = 5100;
constexpr int IDC_TX_TRIGGER_LEVEL = 5102;
constexpr int IDC_TX_DOWNLOAD_FILE = 5104;
constexpr int IDC_TX_BROWSE = 5105;
constexpr int IDC_TX_PANEL_A = 5113;
constexpr int IDC_TX_UNIT_WAV = 5114;
constexpr int IDC_TX_DURATION = 5116;
constexpr int IDC_TX_PANEL_B = 5117;
constexpr int IDC_TX_RESOURCE = 5118;
constexpr int IDC_TX_RESOURCE_NAME = 5119;
constexpr int IDC_TX_PTT = 5127;
constexpr int IDC_TX_FILE_PATH = 5130;

constexpr UINT_PTR TX_TIMER_A = 1;
constexpr UINT_PTR TX_TIMER_B = 2;
constexpr UINT_PTR TX_TIMER_PTT = 3;
constexpr UINT_PTR TX_TIMER_REDIRECT = 200;
constexpr UINT TX_TIMER_A_MS = 65000;
constexpr UINT TX_TIMER_B_MS = 65500;
constexpr UINT TX_TIMER_PTT_MS = 50000;
constexpr UINT TX_TIMER_REDIRECT_MS = 20000;

constexpr std::size_t REDIRECT_AUDIO_STREAM_SIZE = 38;
constexpr std::size_t TX_PTT_MSG_SIZE = 11;

// Where the uploaded calibration file goes on the unit.
constexpr const char* TX_UNIT_AUDIO_FOLDER = "NV_RAM_DEV:Backup/Audio/";
constexpr const char* TX_UNIT_CALIBRATION_FILE = "NV_RAM_DEV:Backup/Audio/calibration_play.wav";

// What the unit plays into the transmitter.
enum class TxSource { Headset, DownloadFile, UnitWav };

// The REDIRECT_AUDIO_STREAM request (group 5, message 27): the TX resource (as the database keeps its id), the
// request's time stamp, the command (1 start, 0 stop) and, for a start, the source.
void BuildRedirectAudioStream(BYTE* message, WORD txResIdNet, DWORD stamp, BYTE command, TxSource source);
// The PTT message (group 5, message 6): the TX resource and the state (1 on, 0 off).
void BuildTxPttMessage(BYTE* message, WORD txResIdNet, BYTE on);

class CScopeFuncTuneDlg : public CPropertyPage {
public:
    enum class TestState { Waiting, Running, Idle };

    // What the upload thread reads: filled before it starts, never changed while it runs.
    struct UploadParams {
        HWND progressDlg = NULL_HWND;
        std::string path;
        WORD txResIdNet = 0;
        DWORD txUnitIpNet = 0;
        std::string txName;
        HWND page = NULL_HWND;
    };

    // sheet: the window that completes and sends the capture requests and picks resources.
    explicit CScopeFuncTuneDlg(CWnd* sheet = nullptr);
    ~CScopeFuncTuneDlg() override;

    void Reset();
    // The TX resource (id as the database keeps it) and its name.
    void SetTxResource(WORD resIdNet, const std::string& name);
    BOOL HasTxResource() const { return m_txResIdNet != kNoResource; }
    WORD TxResourceId() const { return m_txResIdNet; }
    const std::string& TxResourceName() const { return m_txName; }
    // The time() of the running capture; 0 = not waiting.
    DWORD Sequence() const { return m_sequence; }
    // TRUE while a calibration runs or the page waits for the unit (Start disabled).
    BOOL IsRunning() const;
    TestState State() const { return m_state; }
    BOOL PttOn() const { return m_ptt != 0; }
    int Pending() const { return m_pending; }
    const std::string& FilePath() const { return m_filePath; }
    BOOL UploadRunning();
    CAudioGraph& PanelA() { return m_panelA; }
    CAudioGraph& PanelB() { return m_panelB; }
    CAudioGraph* AskingPanel() const { return m_askingPanel; }
    CAudioGraph& OtherPanel(const CAudioGraph& panel) { return &panel == &m_panelA ? m_panelB : m_panelA; }
    // The 82-byte capture request the sheet completes and sends.
    BYTE* Request() { return m_request; }
    CFTPTransfer& ProgressDialog() { return *m_progressDlg; }

    // The upload thread.
    static DWORD TransferFile(const UploadParams& params);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnStart();
    void OnStop();
    void OnTxResource();
    void OnBrowse();
    void OnPtt();
    void OnSourceChanged();
    LRESULT OnRedirectReply(const ReceivedBytes& reply);
    LRESULT OnSendRedirect(const WParamValue<int>& command);
    LRESULT OnDrawAudioTest(const ReceivedBytes& copy);
    LRESULT OnSelectResource(const WParamValue<CAudioGraph*>& panel);
    LRESULT OnChannelDone(const WParamValue<UINT_PTR>& slot);
    LRESULT OnDirectionChanged(const WParamValue<CAudioGraph*>& changed);
    LRESULT OnStopTest(const NoPayload&);
    void OnTimer(UINT_PTR id);
    void OnClose();
    void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    static constexpr WORD kNoResource = 0xFFFF;

    BOOL ValidateStart();
    TxSource Source() const;
    void SendRedirectAudioStream(BYTE command);
    void HandleRedirectAudioStreamMsg(const BYTE* reply);
    void RequestCapture(bool start);
    void HandleDrawAudioTest(const BYTE* record);
    void ChannelDone(UINT_PTR slot);
    void OnPttTimeout();
    void OnRedirectTimeout();
    void SetTestState(TestState state);
    void EnableInputs(BOOL enable);
    void ApplyPanelsOnState();
    void Finish();
    void ShowTestError(const char* format);
    template <class Message> void PostToSheet(const Message& message);
    void StartTimer(UINT_PTR id, UINT milliseconds);
    void StopTimer(UINT_PTR id);
    UINT_PTR& TimerSlot(UINT_PTR id);
    BOOL SendPtt();
    void FtpTransferFiles(const std::string& path);
    // Waits (messages flowing) for a running upload to end, then lets its handle go.
    void WaitForUpload();
    CAudioGraph& Panel(int channel) { return channel == 0 ? m_panelA : m_panelB; }

    CWnd* m_sheet = nullptr;
    std::string m_triggerLevel;
    std::unique_ptr<CFTPTransfer> m_progressDlg;
    BYTE m_request[SCOPE_TEST_REQUEST_SIZE] = {};
    CAudioGraph* m_askingPanel = nullptr;
    CAudioGraph m_panelA;
    CAudioGraph m_panelB;
    WORD m_txResIdNet = kNoResource;
    DWORD m_txUnitIpNet = 0;
    std::string m_txName;
    std::string m_filePath;
    std::string m_lastFolder;
    UploadParams m_upload;
    DWORD m_sequence = 0;
    long m_expectedStamp = -1;   // -1 after reset, 0 when not waiting
    BYTE m_redirectCommand = 0;  // the command of the request the page waits for
    BYTE m_ptt = 0;
    HANDLE m_uploadThread;
    int m_pending = 0;
    UINT_PTR m_timers[3] = {0, 0, 0};
    UINT_PTR m_redirectTimer = 0;
    TestState m_state = TestState::Idle;
};
