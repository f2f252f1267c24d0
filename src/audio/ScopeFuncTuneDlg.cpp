/*
 * Runs the calibration test of one TX resource as a cycle of posted messages. Start checks the
 * inputs and finds the unit's address, then sends the redirect request, first uploading the chosen
 * file on a worker thread if the source needs one. The unit's confirmation begins a round of
 * captures, and when the channels of that round are done the next round follows until Stop, an
 * error or a failed request. The page's fields are touched on the GUI thread; the worker uses its
 * own copy of the parameters and reports back by posting. m_expectedStamp guards the redirect
 * exchange, while m_sequence, m_pending and the timers guard the captures.
 */
#include "audio/ScopeFuncTuneDlg.h"

#include "audio/WavFile.h"
#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "baselib/omc_errors.h"
#include "baselib/tcp_framing.h"
#include "comm/DeviceTCPClient.h"
#include "comm/OmcConnection.h"
#include "comm/OmcGroups.h"
#include "comm/ProfileManager.h"
#include "comm/UnitMessages.h"
#include "controls/field_validators.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/ComboBox.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/FileDialog.h"
#include "platform/Format.h"
#include "platform/GuiWait.h"
#include "platform/MessageMap.h"
#include "platform/Messages.h"
#include "platform/Prompts.h"
#include "sysload/FTPTransfer.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

namespace {

constexpr const char* kTestErrorTitle = "TX Calibration Test Error";
constexpr const char* kRequestTitle = "Scope Test Request";
constexpr const char* kTestTitle = "TX Calibration";
constexpr int kMaxTriggerLevel = 32767;
constexpr DWORD kUploadProgressMs = 60000;
// Time between stopping the bar and closing the window; it is slept away on the upload thread, so
// the GUI thread stays free to handle the first call.
constexpr DWORD kProgressSettleMs = 150;

// Offsets of the REDIRECT_AUDIO_STREAM request and reply.
constexpr std::size_t kRedirectResource = 8;
// The stamp takes bytes 10 to 13 and byte 14 stays zero from the memset; request and reply share
// these offsets, so a change here affects both the building and the checking.
constexpr std::size_t kRedirectStamp = 10;
constexpr std::size_t kRedirectCommand = 15;
constexpr std::size_t kRedirectSource = 16;
constexpr std::size_t kRedirectSourceDetail = 17;
// Offsets of the PTT message.
constexpr std::size_t kPttResource = 8;
constexpr std::size_t kPttState = 10;

// The two panel entries are placeholders: OnInitDialog creates the graphs over them. Panel A
// covers 60 to 210 vertically and panel B 216 to 366, which just fits the page height of 372.
const DialogTemplateRegistration pageTemplate{{
    IDD_TX_CALIBRATION_PAGE,
    "TX Calibration",
    424,
    372,
    WS_CHILD | WS_CAPTION | DS_CONTROL,
    {
        dlg::PushButton("TX Resource", IDC_TX_RESOURCE, 6, 6, 50, 14),
        dlg::EditText(IDC_TX_RESOURCE_NAME, 60, 7, 80, 12, ES_READONLY | ES_AUTOHSCROLL),
        dlg::LText("Trigger Level:", IDC_STATIC, 150, 9, 50, 8),
        dlg::EditText(IDC_TX_TRIGGER_LEVEL, 202, 7, 36, 12),
        dlg::DefPushButton("Start", IDOK, 320, 6, 46, 14),
        dlg::PushButton("Stop", IDCANCEL, 372, 6, 46, 14),
        dlg::AutoRadioButton("Headset Mono", IDC_TX_HEADSET, 6, 26, 62, 10, WS_GROUP | WS_TABSTOP),
        dlg::AutoRadioButton("Select File To Download", IDC_TX_DOWNLOAD_FILE, 70, 26, 100, 10),
        dlg::AutoRadioButton("GU Local WAV", IDC_TX_UNIT_WAV, 172, 26, 62, 10),
        dlg::PushButton("PTT ON", IDC_TX_PTT, 320, 24, 98, 14),
        dlg::EditText(IDC_TX_FILE_PATH, 6, 42, 200, 12, ES_READONLY | ES_AUTOHSCROLL),
        dlg::PushButton("...", IDC_TX_BROWSE, 210, 41, 16, 14),
        dlg::LText("Source Channel:", IDC_STATIC, 234, 44, 57, 8),
        dlg::ComboBox(IDC_TX_SOURCE_CHANNEL, 292, 42, 26, 60),
        dlg::LText("Sample Duration:", IDC_STATIC, 328, 44, 62, 8),
        dlg::ComboBox(IDC_TX_DURATION, 392, 42, 26, 100),
        {WC_STATIC, IDC_TX_PANEL_A, "", 2, 60, 420, 150, 0, true},
        {WC_STATIC, IDC_TX_PANEL_B, "", 2, 216, 420, 150, 0, true},
    },
}};

// A progress window whose creation the page asks for itself.
class CTxUploadProgress : public CFTPTransfer {
public:
    // The object serves as its own progress window, so the base class's pointer has to refer to
    // it.
    CTxUploadProgress() { m_pProgressDlg = this; }
    using CFTPTransfer::CreateProgressWindow;
};

// The progress window's bar, on the GUI thread, while the window exists.
void CallProgress(HWND progressDlg, std::function<void(CFTPTransfer&)> call)
{
    // The call runs later on the window's thread, so it must own what it captures and not refer to
    // the caller's locals. The cast holds only for a handle that belongs to a CFTPTransfer window.
    PostWindowCall(progressDlg, [call = std::move(call)](CWnd& window) { call(static_cast<CFTPTransfer&>(window)); });
}

// The end of an upload: the bar stops, and after a moment the window closes (it is set to close when completed).
void EndUploadProgress(HWND progressDlg)
{
    CallProgress(progressDlg, [](CFTPTransfer& dialog) {
        if (dialog.IsWindowVisible())
            dialog.m_progress.Stop();
    });
    // Both calls are merely posted; the pause gives the window time to show the stopped bar before
    // the close request arrives.
    Sleep(kProgressSettleMs);
    CallProgress(progressDlg, [](CFTPTransfer& dialog) {
        if (dialog.m_bCloseWhenCompleted)
            dialog.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
}

// Changes to the unit's audio folder, creating it when it is missing, and puts the file there.
BOOL PutFiles(IFtpConnection& connection, const std::string& path)
{
    // A failed change of folder is taken to mean that the folder is missing. It is then created
    // and the change tried once more, because creating a folder does not enter it.
    if (!connection.SetCurrentDirectory(TX_UNIT_AUDIO_FOLDER)) {
        log_error("SetCurrentDirectory(home directory) %s", TX_UNIT_AUDIO_FOLDER);
        if (!connection.CreateDirectory(TX_UNIT_AUDIO_FOLDER)) {
            log_error("PutFiles FTP Error: CreateDirectory() %s", TX_UNIT_AUDIO_FOLDER);
            return FALSE;
        }
        if (!connection.SetCurrentDirectory(TX_UNIT_AUDIO_FOLDER))
            return FALSE;
    }
    // The local file name is not kept: whatever the operator chose arrives under the one fixed
    // name, in the folder entered above.
    if (!connection.PutFile(path, TX_UNIT_CALIBRATION_FILE, FtpTransferControl{})) {
        log_error("Transfer file %s to GU for TX Calibration Test )", path.c_str());
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// Fills all REDIRECT_AUDIO_STREAM_SIZE bytes of the buffer, so the caller must provide at least
// that many. The resource id is already in network order and is stored as it stands, while the
// stamp is in host order and is converted.
void BuildRedirectAudioStream(BYTE* message, WORD txResIdNet, DWORD stamp, BYTE command, TxSource source)
{
    std::memset(message, 0, REDIRECT_AUDIO_STREAM_SIZE);
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), GU_BOARD_CTRL_GRP, REDIRECT_AUDIO_STREAM);
    StoreRaw16(message + kRedirectResource, txResIdNet);
    StoreNet32(message + kRedirectStamp, stamp);
    message[kRedirectCommand] = command;
    // Only a start names a source; in a stop both source bytes stay zero. Headset gives 2 and 2,
    // while an uploaded file and the unit's own WAV both give 1 and 0, since by then the file is
    // already on the unit.
    if (command == 1) {
        bool headset = source == TxSource::Headset;
        message[kRedirectSource] = headset ? 2 : 1;
        message[kRedirectSourceDetail] = headset ? 2 : 0;
    }
}

// Like the redirect request, this takes the id in network order and clears the whole buffer first.
// The state byte is the page's m_ptt, 1 for pressed and 0 for released.
void BuildTxPttMessage(BYTE* message, WORD txResIdNet, BYTE on)
{
    std::memset(message, 0, TX_PTT_MSG_SIZE);
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(message), GU_BOARD_CTRL_GRP, PTT_ON_OFF_MSG);
    StoreRaw16(message + kPttResource, txResIdNet);
    message[kPttState] = on;
}

// Replies, results and the end of an upload all come in as window messages, so their handlers run
// on the GUI thread and share the page's fields without a lock.
BEGIN_MESSAGE_MAP(CScopeFuncTuneDlg, CPropertyPage)
ON_BN_CLICKED(IDOK, OnStart)
ON_BN_CLICKED(IDCANCEL, OnStop)
ON_BN_CLICKED(IDC_TX_RESOURCE, OnTxResource)
ON_BN_CLICKED(IDC_TX_BROWSE, OnBrowse)
ON_BN_CLICKED(IDC_TX_PTT, OnPtt)
ON_BN_CLICKED(IDC_TX_HEADSET, OnSourceChanged)
ON_BN_CLICKED(IDC_TX_DOWNLOAD_FILE, OnSourceChanged)
ON_BN_CLICKED(IDC_TX_UNIT_WAV, OnSourceChanged)
ON_WINDOW_MESSAGE(WM_TX_REDIRECT_REPLY, OnRedirectReply)
ON_WINDOW_MESSAGE(WM_TX_SEND_REDIRECT, OnSendRedirect)
ON_WINDOW_MESSAGE(WM_AUDIO_DRAW_RESULT, OnDrawAudioTest)
ON_WINDOW_MESSAGE(WM_AUDIO_SELECT_RESOURCE, OnSelectResource)
ON_WINDOW_MESSAGE(WM_AUDIO_CHANNEL_DONE, OnChannelDone)
ON_WINDOW_MESSAGE(WM_AUDIO_DIRECTION_CHANGED, OnDirectionChanged)
ON_WINDOW_MESSAGE(WM_AUDIO_STOP_TEST, OnStopTest)
ON_WM_TIMER()
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CScopeFuncTuneDlg::CScopeFuncTuneDlg(CWnd* sheet)
    : CPropertyPage(IDD_TX_CALIBRATION_PAGE), m_sheet(sheet), m_progressDlg(std::make_unique<CTxUploadProgress>())
{
}

CScopeFuncTuneDlg::~CScopeFuncTuneDlg()
{
    // The upload thread still posts to the progress window, so it has to end before the object
    // behind that window is destroyed.
    WaitForUpload();
    m_progressDlg.reset();
}

void CScopeFuncTuneDlg::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_TX_FILE_PATH, m_filePath);
    DDX_Text(pDX, IDC_TX_RESOURCE_NAME, m_txName);
    DDX_Text(pDX, IDC_TX_TRIGGER_LEVEL, m_triggerLevel);
}

BOOL CScopeFuncTuneDlg::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    auto* duration = static_cast<CComboBox*>(GetDlgItem(IDC_TX_DURATION));
    // The entries run from "2" to "10", so the index is the number of seconds minus 2; index 0,
    // which Reset selects, means 2 seconds.
    for (int seconds = 2; seconds <= 10; ++seconds)
        duration->AddString(std::to_string(seconds));
    auto* source = static_cast<CComboBox*>(GetDlgItem(IDC_TX_SOURCE_CHANNEL));
    source->AddString("A");
    source->AddString("B");
    // The panels must exist before Reset, which resets their channels.
    m_panelA.CreateOver(this, IDC_TX_PANEL_A, "Channel A");
    m_panelB.CreateOver(this, IDC_TX_PANEL_B, "Channel B");
    m_txResIdNet = kNoResource;
    CheckRadioButton(IDC_TX_HEADSET, IDC_TX_UNIT_WAV, IDC_TX_HEADSET);
    Reset();
    // The panels' resource is always the TX resource.
    for (CAudioGraph* panel : {&m_panelA, &m_panelB}) {
        // This has to come after Reset: Reset goes to Idle, and EnableInputs(TRUE) enables the
        // channel controls again.
        panel->GetDlgItem(IDC_AG_SELECT_RESOURCE)->ShowWindow(SW_HIDE);
        panel->EnableChannelControls(FALSE);
    }
    return TRUE;
}

// Returns the page to its first state, apart from the source buttons, which OnInitDialog sets.
// Without a window it does nothing, because the controls it writes to do not exist yet.
void CScopeFuncTuneDlg::Reset()
{
    if (GetSafeHwnd() == NULL_HWND)
        return;
    m_panelA.ResetChannel();
    m_panelB.ResetChannel();
    m_triggerLevel = "0";
    static_cast<CComboBox*>(GetDlgItem(IDC_TX_SOURCE_CHANNEL))->SetCurSel(0);
    static_cast<CComboBox*>(GetDlgItem(IDC_TX_DURATION))->SetCurSel(0);
    m_txResIdNet = kNoResource;
    m_txUnitIpNet = 0;
    m_txName.clear();
    m_filePath.clear();
    SetTestState(TestState::Idle);
    // Copies the cleared strings to the edit fields; it must follow the assignments above, or the
    // old text would stay on the page and be read back by the next UpdateData(TRUE).
    UpdateData(FALSE);
    m_pending = 0;
    // Zero or less means that no redirect reply is awaited, so a late one is logged and dropped.
    m_expectedStamp = -1;
}

// Takes the id in network order. Names are cut to 19 characters. The call also works without a
// window, but OnInitDialog clears the resource through Reset, so a choice meant to last is made
// after that.
void CScopeFuncTuneDlg::SetTxResource(WORD resIdNet, const std::string& name)
{
    m_txResIdNet = resIdNet;
    m_txName = name.substr(0, 19);
    if (GetSafeHwnd() != NULL_HWND)
        SetDlgItemText(IDC_TX_RESOURCE_NAME, m_txName);
}

// The Start button itself is the flag: it is disabled while waiting for the redirect reply as well
// as during captures. Code that enables or disables IDOK therefore also changes what OnStart,
// OnStop and OnStopTest do.
BOOL CScopeFuncTuneDlg::IsRunning() const
{
    CWnd* start = GetSafeHwnd() != NULL_HWND ? GetDlgItem(IDOK) : nullptr;
    return start != nullptr && !start->IsWindowEnabled();
}

TxSource CScopeFuncTuneDlg::Source() const
{
    // The lookup covers the id range from IDC_TX_HEADSET to IDC_TX_UNIT_WAV, so the ids of the
    // three source buttons must stay within it. If none is checked the result is Headset.
    switch (GetCheckedRadioButton(IDC_TX_HEADSET, IDC_TX_UNIT_WAV)) {
    case IDC_TX_DOWNLOAD_FILE:
        return TxSource::DownloadFile;
    case IDC_TX_UNIT_WAV:
        return TxSource::UnitWav;
    default:
        return TxSource::Headset;
    }
}

// The sheet's messages from this page carry its index: 1.
template <class Message> void CScopeFuncTuneDlg::PostToSheet(const Message& message)
{
    // A page without a sheet drops the message silently.
    if (m_sheet != nullptr)
        message.Post(m_sheet->GetSafeHwnd(), {1});
}

// The format must hold exactly one %s, which receives the name of the TX resource.
void CScopeFuncTuneDlg::ShowTestError(const char* format)
{
    MessageBox(Format(format, m_txName.c_str()).c_str(), kTestErrorTitle, MB_OK | MB_ICONSTOP);
}

// ---- Start ----

BOOL CScopeFuncTuneDlg::ValidateStart()
{
    // The checks below work on m_filePath and m_triggerLevel, so the fields have to be read from
    // the controls first.
    UpdateData(TRUE);
    m_panelA.ReadFields();
    m_panelB.ReadFields();
    if (Source() == TxSource::DownloadFile && m_filePath.empty()) {
        MessageBox("Please choose a file", kTestErrorTitle, MB_OK | MB_ICONSTOP);
        GetDlgItem(IDC_TX_BROWSE)->SetFocus();
        return FALSE;
    }
    if (!HasTxResource()) {
        MessageBox("Please select TX Resource", kTestErrorTitle, MB_OK | MB_ICONSTOP);
        GetDlgItem(IDC_TX_RESOURCE_NAME)->SetFocus();
        return FALSE;
    }
    if (static_cast<CComboBox*>(GetDlgItem(IDC_TX_SOURCE_CHANNEL))->GetCurSel() < 0) {
        MessageBox("Please select trigger source channel", kRequestTitle, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    if (!ValidateNumericField(this, IDC_TX_TRIGGER_LEVEL, "Trigger Level"))
        return FALSE;
    // The length test comes first and keeps the number within the range of atoi: at most 999999
    // gets that far. "32767" passes, "32768" is refused by value and "0032767" by its seven
    // characters.
    if (m_triggerLevel.size() > 6 || std::atoi(m_triggerLevel.c_str()) > kMaxTriggerLevel) {
        MessageBox(Format("Trigger level must be between 0 and  %d", kMaxTriggerLevel).c_str(), kRequestTitle,
                   MB_OK | MB_ICONSTOP);
        GetDlgItem(IDC_TX_TRIGGER_LEVEL)->SetFocus();
        return FALSE;
    }
    return m_panelA.CheckResourceChosen() && m_panelB.CheckResourceChosen();
}

void CScopeFuncTuneDlg::OnOK()
{
    OnStart();
}

void CScopeFuncTuneDlg::OnStart()
{
    // The second test shows its own message, so nothing more is reported here.
    if (IsRunning() || !ValidateStart())
        return;
    bool found = false;
    if (CRoutingTblIterator* db = GetRoutingTbl()) {
        // The lock lasts to the end of this block, so the routing table is free again before a
        // message box can hold up the page.
        RoutingTblLock lock(*db);
        auto [resource, exists] = db->FindResourceById(m_txResIdNet);
        if (exists) {
            m_txUnitIpNet = db->GetResourceIp(resource);
            found = true;
        }
    }
    if (!found) {
        MessageBox(Format("Cannot find resource with id %d.", static_cast<int>(NetToHost16(m_txResIdNet))).c_str(),
                   kTestErrorTitle, MB_OK | MB_ICONSTOP);
        return;
    }
    // With just one channel on, the trigger has to come from it, whatever the operator chose: A
    // alone selects index 0, B alone index 1. With both on the choice stands.
    if (m_panelA.IsOn() != m_panelB.IsOn())
        static_cast<CComboBox*>(GetDlgItem(IDC_TX_SOURCE_CHANNEL))->SetCurSel(m_panelA.IsOn() ? 0 : 1);
    m_panelA.ClearGraph();
    m_panelB.ClearGraph();
    // An upload posts the same start message once the file is on the unit, so both ways meet in
    // OnSendRedirect. A failed upload posts nothing and the test does not start.
    if (Source() == TxSource::DownloadFile)
        FtpTransferFiles(m_filePath);
    else
        WM_TX_SEND_REDIRECT.Post(GetSafeHwnd(), {1});
}

// ---- REDIRECT_AUDIO_STREAM ----

LRESULT CScopeFuncTuneDlg::OnSendRedirect(const WParamValue<int>& command)
{
    SendRedirectAudioStream(static_cast<BYTE>(command.value != 0 ? 1 : 0));
    return 0;
}

// Sends a start (1) or a stop (0) and leaves the page Waiting. One of three things ends that: the
// matching reply, the redirect timer or a failed send.
void CScopeFuncTuneDlg::SendRedirectAudioStream(BYTE command)
{
    if (m_txUnitIpNet == 0)
        return;
    auto stamp = static_cast<DWORD>(std::time(nullptr));
    BYTE message[REDIRECT_AUDIO_STREAM_SIZE];
    BuildRedirectAudioStream(message, m_txResIdNet, stamp, command, Source());
    // The stamp, the command and the timer are set before the send, so that the reply finds the
    // value it is compared with and the timeout knows which request failed.
    m_expectedStamp = static_cast<long>(stamp);
    m_redirectCommand = command;
    StartTimer(TX_TIMER_REDIRECT, TX_TIMER_REDIRECT_MS);
    SetTestState(TestState::Waiting);
    CDeviceTCPClient* client = GetDeviceTCPClient();
    if (client != nullptr &&
        client->SendTxCalibrationMsg(m_txUnitIpNet, message, static_cast<int>(REDIRECT_AUDIO_STREAM_SIZE)))
        return;
    StopTimer(TX_TIMER_REDIRECT);
    m_panelA.ClearGraph();
    m_panelB.ClearGraph();
    SetTestState(TestState::Idle);
    ShowTestError("TX Calibration test can not be started/stopped.\nNo reply from resource %s.");
}

LRESULT CScopeFuncTuneDlg::OnRedirectReply(const ReceivedBytes& reply)
{
    // A shorter message is ignored, since the handler reads at fixed offsets up to the command
    // byte.
    if (!reply.empty() && reply.size >= REDIRECT_AUDIO_STREAM_SIZE)
        HandleRedirectAudioStreamMsg(reply.data);
    return 0;
}

void CScopeFuncTuneDlg::HandleRedirectAudioStreamMsg(const BYTE* reply)
{
    // Both sides of the comparison are in host order: the stamp went out through StoreNet32 and
    // comes back through LoadNet32.
    auto stamp = static_cast<long>(LoadNet32(reply + kRedirectStamp));
    if (m_expectedStamp <= 0 || stamp != m_expectedStamp) {
        log_message(3,
                    "HandleRedirectAudioStreamMsg: unexpected audio stream ack message got. Expected sequence number "
                    "is %ld, got sequence nu is %ld",
                    m_expectedStamp, stamp);
        return;
    }
    // The event is set here and also in OnRedirectTimeout, so a thread waiting on it is released
    // whether the unit answers or not.
    SetEvent(GetUnitReplyEvent());
    // Clearing the stamp makes a second copy of the same reply count as unexpected, so it cannot
    // start another round.
    m_expectedStamp = 0;
    StopTimer(TX_TIMER_REDIRECT);
    // The command echoed in the reply decides: 1 begins the captures, 0 confirms a stop and frees
    // the page for the next test.
    if (reply[kRedirectCommand] == 1) {
        RequestCapture(true);
        SetTestState(TestState::Running);
    } else if (reply[kRedirectCommand] == 0) {
        SetTestState(TestState::Idle);
    }
}

// ---- Captures ----

void CScopeFuncTuneDlg::RequestCapture(bool start)
{
    UpdateData(TRUE);
    m_panelA.ReadFields();
    m_panelB.ReadFields();
    if (!m_panelA.IsOn() && !m_panelB.IsOn())
        return;
    auto* duration = static_cast<CComboBox*>(GetDlgItem(IDC_TX_DURATION));
    std::string durationText = duration->GetCurSel() >= 0 ? duration->GetLBText(duration->GetCurSel()) : "2";
    auto* source = static_cast<CComboBox*>(GetDlgItem(IDC_TX_SOURCE_CHANNEL));
    // While PTT is on the trigger level is sent as 0. The level is read at the start of a round,
    // so a press during a round takes effect with the next one.
    int trigger = m_ptt ? 0 : std::atoi(m_triggerLevel.c_str());
    std::memset(m_request, 0, sizeof m_request);
    StoreNet16(m_request + scopereq::kDuration, static_cast<WORD>(std::atoi(durationText.c_str())));
    m_request[scopereq::kTriggerChannel] = static_cast<BYTE>(source->GetCurSel() == 1 ? 1 : 0);
    StoreNet16(m_request + scopereq::kTriggerLevel, static_cast<WORD>(trigger));
    m_request[scopereq::kCommand] = start ? 1 : 0;
    if (start) {
        m_sequence = static_cast<DWORD>(std::time(nullptr));
        // The number of channels that must finish before the next round: 2 with both on, otherwise
        // 1. Each of these channels also gets its own timer.
        m_pending = (m_panelA.IsOn() ? 1 : 0) + (m_panelB.IsOn() ? 1 : 0);
        if (m_panelA.IsOn())
            StartTimer(TX_TIMER_A, TX_TIMER_A_MS);
        if (m_panelB.IsOn())
            StartTimer(TX_TIMER_B, TX_TIMER_B_MS);
        EnableInputs(FALSE);
    } else {
        // With the sequence at 0, results that still arrive after a stop are logged and dropped by
        // HandleDrawAudioTest.
        m_sequence = 0;
    }
    StoreRaw32(m_request + scopereq::kSequence, m_sequence);
    // The message carries just the page index, so the request itself has to stay in m_request for
    // the sheet to take.
    PostToSheet(WM_AUDIO_SEND_SCOPE_TEST);
}

LRESULT CScopeFuncTuneDlg::OnDrawAudioTest(const ReceivedBytes& copy)
{
    if (!copy.empty() && copy.size >= SCOPE_RESULT_SIZE)
        HandleDrawAudioTest(copy.data);
    return 0;
}

void CScopeFuncTuneDlg::HandleDrawAudioTest(const BYTE* record)
{
    ScopeTestResult result = DecodeScopeTestResult(record);
    if (m_sequence == 0) {
        log_error("CScopeFuncTuneDlg::HandleDrawAudioTest - not waiting for TX Calibration message, got TX "
                  "Calibration message with sequence number %d",
                  static_cast<int>(result.sequence));
        return;
    }
    if (result.errorCode != 0) {
        // Both timers stop before the box opens: a message box runs its own message loop, and a
        // timeout could otherwise fire behind it.
        StopTimer(TX_TIMER_A);
        StopTimer(TX_TIMER_B);
        MessageBox(Format("%s error occured.", GetOMCErrorString(result.errorCode).c_str()).c_str(), kTestTitle,
                   MB_OK | MB_ICONSTOP);
        m_panelA.ClearGraph();
        m_panelB.ClearGraph();
        Finish();
        return;
    }
    // Checked before use, because Panel and the slot below know only the channels 0 and 1.
    if (result.channel > 1) {
        log_error("CScopeFuncTuneDlg::HandleDrawAudioTest - wrong channel id %d", result.channel);
        return;
    }
    if (m_pending != 1 && m_pending != 2)
        return;
    // The slot is the id of the channel's timer, the same kind of value that ChannelDone expects.
    int slot = static_cast<int>(result.channel == 0 ? TX_TIMER_A : TX_TIMER_B);
    WM_AUDIO_DRAW_GRAPH.Post(Panel(result.channel).GetSafeHwnd(),
                             WrapScopeResult(record, std::atoi(m_triggerLevel.c_str()), slot, kTestTitle, m_request));
}

LRESULT CScopeFuncTuneDlg::OnChannelDone(const WParamValue<UINT_PTR>& slot)
{
    ChannelDone(slot.value);
    return 0;
}

// Ends one channel's part of the round, after its recording or its timeout. With both channels on,
// the first call finds 1 done of 2 and returns; the second finds 2 of 2 with both timers stopped
// and starts the next round. After Finish m_pending is 0, so a late call just stops its timer.
void CScopeFuncTuneDlg::ChannelDone(UINT_PTR slot)
{
    StopTimer(slot);
    if (m_pending == 0 || m_panelA.m_done + m_panelB.m_done < m_pending)
        return;
    if (TimerSlot(TX_TIMER_A) != 0 || TimerSlot(TX_TIMER_B) != 0)
        return;
    // Every capture of this round is in: the next one follows at once.
    m_pending = 0;
    m_panelA.m_done = 0;
    m_panelB.m_done = 0;
    RequestCapture(true);
}

// ---- Timers ----

UINT_PTR& CScopeFuncTuneDlg::TimerSlot(UINT_PTR id)
{
    // The redirect timer has its own field. Other ids index m_timers from 1, and nothing is
    // checked here, so the caller must pass a known timer id.
    return id == TX_TIMER_REDIRECT ? m_redirectTimer : m_timers[id - 1];
}

void CScopeFuncTuneDlg::StartTimer(UINT_PTR id, UINT milliseconds)
{
    // SetTimer returns 0 on failure, which the other methods read as a timer that is not running.
    TimerSlot(id) = SetTimer(id, milliseconds);
}

void CScopeFuncTuneDlg::StopTimer(UINT_PTR id)
{
    // The id may come straight from a window message through ChannelDone, so unknown values have
    // to be turned away before TimerSlot uses them as an index.
    if (id != TX_TIMER_A && id != TX_TIMER_B && id != TX_TIMER_PTT && id != TX_TIMER_REDIRECT)
        return;
    UINT_PTR& timer = TimerSlot(id);
    if (timer != 0 && GetSafeHwnd() != NULL_HWND)
        KillTimer(id);
    // Cleared even without a window, because ChannelDone takes a slot other than 0 for a channel
    // still at work.
    timer = 0;
}

void CScopeFuncTuneDlg::OnTimer(UINT_PTR id)
{
    switch (id) {
    case TX_TIMER_A:
    case TX_TIMER_B: {
        // Windows timers repeat, so this one is stopped before the message box, whose message loop
        // would deliver it again.
        StopTimer(id);
        bool channelA = id == TX_TIMER_A;
        MessageBox(channelA ? "No reply from GU resource for request on Channel A"
                            : "No reply from GU resource for request on Channel B",
                   "Audio Test Error", MB_OK | MB_ICONSTOP);
        (channelA ? m_panelA : m_panelB).m_done = 1;
        // A channel without a reply counts as done, so one silent unit does not keep the other
        // channel from going on to the next round.
        ChannelDone(id);
        break;
    }
    case TX_TIMER_REDIRECT:
        OnRedirectTimeout();
        break;
    case TX_TIMER_PTT:
        OnPttTimeout();
        break;
    default:
        break;
    }
}

void CScopeFuncTuneDlg::OnRedirectTimeout()
{
    SetEvent(GetUnitReplyEvent());
    StopTimer(TX_TIMER_REDIRECT);
    // A reply that comes after the timeout is now unexpected and can no longer start captures on
    // an idle page.
    m_expectedStamp = 0;
    SetTestState(TestState::Idle);
    // The text names what the unit did not confirm: the start or the stop.
    ShowTestError(m_redirectCommand == 0 ? "TX Calibration test can not be stopped.\nNo reply from resource %s."
                                         : "TX Calibration test can not be started.\nNo reply from resource %s.");
}

void CScopeFuncTuneDlg::OnPttTimeout()
{
    log_message(3, "TX Calibration Test: PTT Timeout occured");
    StopTimer(TX_TIMER_PTT);
    BYTE was = m_ptt;
    // SendPtt sends whatever m_ptt holds, so the field changes before the call. If the send fails
    // the old value returns and still agrees with the button, whose text has not been touched.
    m_ptt = 0;
    if (!SendPtt()) {
        m_ptt = was;
        ShowTestError("TX Calibration test can not press PTT On/Off on PTT On timeout.\nNo reply from resource %s.");
        return;
    }
    SetDlgItemText(IDC_TX_PTT, m_ptt ? "PTT OFF" : "PTT ON");
    MessageBox("PTT ON timeout occured. Pressed PTT OFF", "TX Calibration PTT Timeout", MB_OK | MB_ICONINFORMATION);
}

// ---- PTT ----

BOOL CScopeFuncTuneDlg::SendPtt()
{
    BYTE message[TX_PTT_MSG_SIZE];
    BuildTxPttMessage(message, m_txResIdNet, m_ptt);
    CDeviceTCPClient* client = GetDeviceTCPClient();
    return client != nullptr &&
           client->SendTxCalibrationPttMsg(m_txUnitIpNet, message, static_cast<int>(sizeof message));
}

// Switches PTT over and limits how long it stays on: the timer runs only while it is pressed. A
// failed send undoes the switch and returns before the timer is touched, so a timer already
// running goes on.
void CScopeFuncTuneDlg::OnPtt()
{
    m_ptt = m_ptt ? 0 : 1;
    if (!SendPtt()) {
        m_ptt = m_ptt ? 0 : 1;
        ShowTestError("TX Calibration test can not press PTT On/Off.\nNo reply from resource %s.");
        return;
    }
    StopTimer(TX_TIMER_PTT);
    if (m_ptt) {
        // The button names the next action, not the present state: "PTT OFF" is shown while PTT is
        // on.
        SetDlgItemText(IDC_TX_PTT, "PTT OFF");
        StartTimer(TX_TIMER_PTT, TX_TIMER_PTT_MS);
    } else {
        SetDlgItemText(IDC_TX_PTT, "PTT ON");
    }
}

// ---- Stop ----

void CScopeFuncTuneDlg::OnCancel()
{
    OnStop();
}

void CScopeFuncTuneDlg::OnStop()
{
    // On an idle page the same command closes the sheet instead of stopping a test.
    if (!IsRunning()) {
        if (m_sheet != nullptr)
            m_sheet->PostMessage(WM_COMMAND, IDCANCEL, 0);
        return;
    }
    // This message is queued and handled after OnStop returns. The page is therefore Idle after
    // Finish, then Waiting once the stop is sent, and Idle again when the unit confirms it or the
    // timer runs out.
    WM_TX_SEND_REDIRECT.Post(GetSafeHwnd(), {0});
    RequestCapture(false);
    StopTimer(TX_TIMER_A);
    StopTimer(TX_TIMER_B);
    StopTimer(TX_TIMER_PTT);
    Finish();
}

LRESULT CScopeFuncTuneDlg::OnStopTest(const NoPayload&)
{
    // Without this test a stop request to an idle page would close the sheet, because that is what
    // OnStop does there.
    if (IsRunning())
        OnStop();
    return 0;
}

// Ends the captures on the page itself, after a stop or an error from the unit. It sends nothing;
// OnStop queues its requests before calling it.
void CScopeFuncTuneDlg::Finish()
{
    EnableInputs(TRUE);
    ApplyPanelsOnState();
    m_pending = 0;
    m_panelA.m_done = 0;
    m_panelB.m_done = 0;
    m_panelA.SetBusyIcon(FALSE);
    m_panelB.SetBusyIcon(FALSE);
    SetTestState(TestState::Idle);
    m_sequence = 0;
}

// ---- States ----

void CScopeFuncTuneDlg::SetTestState(TestState state)
{
    m_state = state;
    switch (state) {
    case TestState::Waiting:
        EnableInputs(FALSE);
        GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
        GetDlgItem(IDC_TX_PTT)->EnableWindow(FALSE);
        break;
    case TestState::Running:
        EnableInputs(FALSE);
        GetDlgItem(IDCANCEL)->EnableWindow(TRUE);
        GetDlgItem(IDC_TX_PTT)->EnableWindow(TRUE);
        // EnableInputs has already tried to move the focus to Stop, but after Waiting that button
        // was still disabled; it can take the focus only now.
        GetDlgItem(IDCANCEL)->SetFocus();
        break;
    case TestState::Idle:
        GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
        GetDlgItem(IDC_TX_PTT)->EnableWindow(FALSE);
        m_ptt = 0;
        SetDlgItemText(IDC_TX_PTT, "PTT ON");
        // Called last, so the focus moves to Start once that button is enabled again.
        EnableInputs(TRUE);
        break;
    }
}

void CScopeFuncTuneDlg::EnableInputs(BOOL enable)
{
    for (int id : {IDOK, IDC_TX_RESOURCE, IDC_TX_SOURCE_CHANNEL, IDC_TX_TRIGGER_LEVEL, IDC_TX_HEADSET,
                   IDC_TX_DOWNLOAD_FILE, IDC_TX_UNIT_WAV, IDC_TX_DURATION})
        GetDlgItem(id)->EnableWindow(enable);
    // Browsing needs both conditions: the inputs are free and the source is a file to download.
    // OnSourceChanged applies the second one when the operator switches the source.
    GetDlgItem(IDC_TX_BROWSE)->EnableWindow(enable && Source() == TxSource::DownloadFile);
    for (CAudioGraph* panel : {&m_panelA, &m_panelB}) {
        // A panel may not have its window yet, in which case its controls are left alone.
        if (panel->GetSafeHwnd() == NULL_HWND)
            continue;
        panel->EnableChannelControls(enable);
        panel->EnableOnBox(enable);
    }
    GetDlgItem(enable ? IDOK : IDCANCEL)->SetFocus();
}

void CScopeFuncTuneDlg::ApplyPanelsOnState()
{
    // An Off panel drops its resource; an On panel keeps it.
    m_panelA.EnableChannelControls(TRUE);
    m_panelB.EnableChannelControls(TRUE);
}

// ---- Resources, directions and sources ----

void CScopeFuncTuneDlg::OnTxResource()
{
    // A null panel marks the request as one for the TX resource; OnSelectResource stores the panel
    // that asked instead.
    m_askingPanel = nullptr;
    PostToSheet(WM_AUDIO_PAGE_SELECT_RESOURCE);
}

LRESULT CScopeFuncTuneDlg::OnSelectResource(const WParamValue<CAudioGraph*>& panel)
{
    m_askingPanel = panel.value;
    PostToSheet(WM_AUDIO_PAGE_SELECT_RESOURCE);
    return 0;
}

LRESULT CScopeFuncTuneDlg::OnDirectionChanged(const WParamValue<CAudioGraph*>& changed)
{
    CAudioGraph* panel = changed.value;
    if (panel != &m_panelA && panel != &m_panelB)
        return 0;
    CAudioGraph& other = OtherPanel(*panel);
    // Two panels on the same resource must show opposite directions: if A becomes the modulator, B
    // is set to the other side. An id of 0 means no resource, so two empty panels do not affect
    // each other.
    if (other.ResourceId() != 0 && other.ResourceId() == panel->ResourceId())
        other.SetModulator(!panel->IsModulator());
    return 0;
}

void CScopeFuncTuneDlg::OnSourceChanged()
{
    GetDlgItem(IDC_TX_BROWSE)->EnableWindow(Source() == TxSource::DownloadFile);
}

void CScopeFuncTuneDlg::OnBrowse()
{
    UpdateData(TRUE);
    std::string folder = m_lastFolder;
    if (folder.empty())
        if (CProfileManager* profiles = GetProfileManager())
            folder = profiles->ProfileForAudioFile();
    // Without a file the chooser gets just the folder. With one it gets the folder and that file's
    // name: "audio" and "old/tone.wav" give "audio/tone.wav".
    std::string initial = m_filePath.empty()
                              ? folder + "/"
                              : (std::filesystem::path(folder) / std::filesystem::path(m_filePath).filename()).string();
    CFileDialog chooser(TRUE, "*.wav", initial.c_str(), OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                        "WAV Files (*.wav)|*.wav||", this);
    if (chooser.DoModal() != IDOK)
        return;
    std::string path = chooser.GetPathName();
    // The folder is remembered before the check, so after a refused file the chooser opens where
    // the operator last looked, while m_filePath keeps the earlier file.
    m_lastFolder = std::filesystem::path(path).parent_path().string();
    if (!CheckCalibrationFile(path))
        return;
    m_filePath = path;
    SetDlgItemText(IDC_TX_FILE_PATH, m_filePath);
}

// ---- Upload ----

BOOL CScopeFuncTuneDlg::UploadRunning()
{
    if (!m_uploadThread)
        return FALSE;
    DWORD exitCode = 0;
    // STILL_ACTIVE is an ordinary number, so a thread that returned it would seem to run for ever;
    // TransferFile returns only 0 or 1.
    if (GetExitCodeThread(m_uploadThread, &exitCode) && exitCode == STILL_ACTIVE)
        return TRUE;
    // The thread has ended: its handle goes.
    JoinThread(m_uploadThread, INFINITE);
    CloseHandle(m_uploadThread);
    return FALSE;
}

// Blocks without a time limit until TransferFile has returned, and returns at once when there is
// no thread.
void CScopeFuncTuneDlg::WaitForUpload()
{
    if (!m_uploadThread)
        return;
    JoinThread(m_uploadThread, INFINITE);
    CloseHandle(m_uploadThread);
}

void CScopeFuncTuneDlg::FtpTransferFiles(const std::string& path)
{
    auto& progress = static_cast<CTxUploadProgress&>(*m_progressDlg);
    if (!progress.CreateProgressWindow(this))
        return;
    std::string ipText = UnitIpText(m_txUnitIpNet);
    progress.SetDlgItemText(IDC_FTP_TRANSFER_TEXT, "Transfering file " + path + "\nto GU with ip " + ipText);
    // Start stays enabled during an upload, so a second press can get here; only one transfer may
    // run at a time.
    if (UploadRunning()) {
        log_error("FtpTransferFiles :FTPThread not NULL");
        return;
    }
    m_upload.progressDlg = progress.GetSafeHwnd();
    m_upload.path = path;
    m_upload.txResIdNet = m_txResIdNet;
    m_upload.txUnitIpNet = m_txUnitIpNet;
    m_upload.txName = m_txName;
    m_upload.page = GetSafeHwnd();
    progress.ShowWindow(SW_SHOWNORMAL);
    // The thread gets its own copy, so choosing another resource or file during the upload does
    // not affect the transfer.
    UploadParams params = m_upload;
    m_uploadThread = CreateThread([params] { return TransferFile(params); });
    if (!m_uploadThread)
        log_error("FtpTransferFiles: couldn't create FTPThread");
}

// Runs on the upload thread and must not touch the page or its controls; it reaches the windows by
// posting to the handles in params. It returns 0 after a completed upload and 1 after a failure.
DWORD CScopeFuncTuneDlg::TransferFile(const UploadParams& params)
{
    FtpSiteInfo site = GetGUFtpSite();
    site.ipNet = params.txUnitIpNet;
    std::string ipText = UnitIpText(params.txUnitIpNet);
    log_message(4, "FTP Connection - CScopeFuncTuneDlg TransferFile - to IP - %s", ipText.c_str());
    std::string errorText;
    std::unique_ptr<IFtpConnection> connection = CFTPTransfer::ConnectToSite(site, ipText, errorText);
    BOOL done = FALSE;
    if (!connection) {
        log_error("FTP Transfer Directory Error: %s, ip = %s", errorText.substr(0, 1024).c_str(), ipText.c_str());
    } else {
        CallProgress(params.progressDlg, [](CFTPTransfer& dialog) {
            dialog.m_progress.Reset();
            dialog.m_progress.Start(static_cast<int>(kUploadProgressMs));
        });
        done = PutFiles(*connection, params.path);
        // The connection is closed before the page is told to start the test.
        connection.reset();
    }
    if (done) {
        EndUploadProgress(params.progressDlg);
        WM_TX_SEND_REDIRECT.Post(params.page, {1});
        return 0;
    }
    EndUploadProgress(params.progressDlg);
    ::MessageBox(NULL_HWND, Format("Failed to transfer file %s.", params.path.c_str()).c_str(), "TX Calibration Test",
                 MB_OK | MB_ICONSTOP);
    // No redirect message has been posted on this path, so the page stays as it was and Start can
    // be pressed again.
    return 1;
}

// ---- Closing ----

void CScopeFuncTuneDlg::OnClose()
{
    // The thread has to end before the window goes, because it posts the progress calls to that
    // window's handle.
    WaitForUpload();
    if (m_progressDlg->GetSafeHwnd() != NULL_HWND)
        m_progressDlg->DestroyWindow();
    CPropertyPage::OnClose();
}

void CScopeFuncTuneDlg::OnDestroy()
{
    // The page can also be destroyed without a close message, so the same order is kept here:
    // first the thread, then its progress window, then the page.
    WaitForUpload();
    if (m_progressDlg && m_progressDlg->GetSafeHwnd() != NULL_HWND)
        m_progressDlg->DestroyWindow();
    CPropertyPage::OnDestroy();
}
