/*
 * Runs a repeating cycle of recordings from one unit. Play sends a record request; when the file
 * is reported ready it is fetched by FTP and drawn, and a timer then sends the next request, until
 * the operator stops, a fetch fails or the window is minimized or closed. A second, periodic timer
 * repeats the request when no file has come. The m_monitoring flag decides whether timers and
 * messages may send again. Beside this cycle the dialog shows the unit's audio levels and sends
 * back the changes made on the settings panel.
 */
#include "audio/WSRecordDialog.h"

#include "audio/ScopeTestRecords.h"
#include "baselib/log_core.h"
#include "baselib/profile_folders.h"
#include "comm/UdpMessanger.h"
#include "platform/DC.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/MessageMap.h"
#include "platform/Messages.h"
#include "platform/Sound.h"
#include "platform/WindowMessages.h"

#include <cstring>

namespace {

constexpr const char* kRecordingName = "audio.wav";
constexpr BYTE kRecordRequestStart = 1;
constexpr BYTE kDirectionMicrophone = 0;
constexpr BYTE kDirectionHeadset = 1;
constexpr DWORD kSettingsSender = 0;

const DialogTemplateRegistration wsRecordTemplate{{
    IDD_WS_RECORD,
    "Audio Monitoring",
    510,
    200,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME,
    {
        {WC_STATIC, IDC_REC_GRAPH, "", 5, 5, 362, 190, 0, true},
        {WC_BUTTON, IDC_REC_PANEL_PLACE, "", 375, 5, 130, 150, BS_GROUPBOX, true},
        dlg::AutoRadioButton("Headset", IDC_REC_HEADSET, 378, 160, 50, 10, WS_GROUP | WS_TABSTOP),
        dlg::AutoRadioButton("Microphone", IDC_REC_MICROPHONE, 378, 171, 55, 10),
        dlg::Control(WC_STATIC, IDC_REC_STATE_ICON, "", 470, 158, 20, 20, SS_ICON),
        dlg::PushButton("Play", IDC_REC_PLAY, 375, 183, 40, 14),
        dlg::PushButton("Stop", IDC_REC_STOP, 420, 183, 40, 14),
        dlg::PushButton("Save", IDC_REC_SAVE, 465, 183, 40, 14),
    },
    IDR_RECORD_MENU,
}};

}  // namespace

BEGIN_MESSAGE_MAP(CWSRecordDialog, CRecordDialog)
ON_BN_CLICKED(IDC_REC_PLAY, StartMonitoring)
ON_BN_CLICKED(IDC_REC_STOP, OnStop)
ON_BN_CLICKED(IDC_REC_HEADSET, OnHeadset)
ON_BN_CLICKED(IDC_REC_MICROPHONE, OnMicrophone)
ON_BN_CLICKED(IDC_REC_SAVE, OnSave)
ON_COMMAND(ID_REC_EXIT, OnExit)
ON_WINDOW_MESSAGE(WM_REC_FILE_SAVED, OnAudioFileReady)
ON_WINDOW_MESSAGE(WM_REC_FILE_TIMEOUT, OnAudioFileTimeout)
ON_WINDOW_MESSAGE(WM_REC_AUDIO_SETTINGS, OnAudioSettings)
ON_WINDOW_MESSAGE(WM_AUDIO_PANEL_CHANGED, OnPanelChanged)
ON_WM_CLOSE()
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_SIZE()
END_MESSAGE_MAP()

CWSRecordDialog::CWSRecordDialog(CWnd* parent) : CRecordDialog(IDD_WS_RECORD, parent)
{
    m_nCurrentYRange = 4;
    m_nDownCount = 0;
    m_triggerValue = 0;
    m_yAxisDynamic = 0;
}

CWSRecordDialog::~CWSRecordDialog()
{
    if (GetSafeHwnd() != NULL_HWND)
        DestroyWindow();
}

// Must be called before the dialog opens, because OnInitDialog builds the title from these names.
void CWSRecordDialog::SetTarget(DWORD ipNet, const std::string& name, WORD resIdNet, const std::string& proxyName,
                                const std::string& psapName)
{
    SetTargetUnit(ipNet, name, resIdNet);
    m_proxyName = proxyName;
    m_psapName = psapName;
}

void CWSRecordDialog::DoDataExchange(CDataExchange* pDX)
{
    CRecordDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_REC_STOP, m_stopButton);
    DDX_Control(pDX, IDC_REC_PLAY, m_playButton);
}

BOOL CWSRecordDialog::OnInitDialog()
{
    CRecordDialog::OnInitDialog();
    m_monitoring = 0;
    m_checkTimerSet = FALSE;
    m_fileArrived = FALSE;
    std::memset(m_lastLevels, 0, sizeof m_lastLevels);
    if (m_settingsPanel.Create(IDD_AUDIO_SETTINGS, this)) {
        // The group box only marks the place: the panel takes its top left corner and keeps its
        // own size.
        CRect place;
        GetDlgItem(IDC_REC_PANEL_PLACE)->GetWindowRect(&place);
        ScreenToClient(&place);
        m_settingsPanel.SetWindowPos(nullptr, place.left, place.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        m_settingsPanel.ShowWindow(SW_SHOW);
    }
    // The sliders follow the chosen direction, so the microphone's are enabled and the headset's
    // disabled, as OnMicrophone does later.
    CheckRadioButton(IDC_REC_HEADSET, IDC_REC_MICROPHONE, IDC_REC_MICROPHONE);
    m_settingsPanel.EnableMicrophoneSlider(TRUE);
    m_settingsPanel.EnableHeadsetSliders(FALSE);
    m_stopButton.EnableWindow(FALSE);
    m_saveButton.EnableWindow(FALSE);
    DrawEmptyGraph();
    // Resource R1, PSAP P and proxy X give "R1.P@X Audio Monitoring".
    SetWindowText(Format("%s.%s@%s Audio Monitoring", m_resourceName.c_str(), m_psapName.c_str(), m_proxyName.c_str()));
    SetBusyIcon(FALSE);
    return TRUE;
}

// ---- Play and Stop ----

void CWSRecordDialog::StartMonitoring()
{
    m_monitoring = 1;
    if (m_headsetButton.GetCheck() != BST_CHECKED && m_microphoneButton.GetCheck() != BST_CHECKED) {
        MessageBox("Please choose recording direction");
        return;
    }
    EnableSaveFilesMenu(FALSE);
    EnableRunningControls(TRUE);
    SendRecordRequest();
}

void CWSRecordDialog::OnStop()
{
    StopMonitoring();
}

// Running timers are left alone; once the flag is 0 their handlers send no request.
void CWSRecordDialog::StopMonitoring()
{
    m_monitoring = 0;
    // A null sound name stops the sound that is playing.
    PlaySound(nullptr, 0);
    EnableSaveFilesMenu(m_receivedFiles ? TRUE : FALSE);
    EnableRunningControls(FALSE);
}

void CWSRecordDialog::EnableRunningControls(BOOL running)
{
    m_playButton.EnableWindow(!running);
    m_stopButton.EnableWindow(running);
    m_headsetButton.EnableWindow(!running);
    m_microphoneButton.EnableWindow(!running);
}

void CWSRecordDialog::SendRecordRequest()
{
    Udp_messanger* messenger = GetUdpMessanger();
    if (messenger == nullptr)
        return;
    // Any state other than a checked microphone button counts as headset; StartMonitoring has
    // already made sure that one of the two is checked.
    BYTE direction = m_microphoneButton.GetCheck() == BST_CHECKED ? kDirectionMicrophone : kDirectionHeadset;
    messenger->SendRecordRequest(m_unitIpNet, m_unitIpText.c_str(), static_cast<WORD>(m_resourceId),
                                 kRecordRequestStart, direction);
}

// ---- Recordings ----

LRESULT CWSRecordDialog::OnAudioFileReady(const NoPayload&)
{
    std::string folder = AudioFolder();
    std::string path;
    BOOL fetched = !folder.empty() &&
                   FTPGetAudioFile(kRecordingName, path, folder, CleanProfileFolderName(m_resourceName), m_unitIpText);
    // Noted before the flag is checked, so a file that arrives after Stop still counts for the
    // save menu and for the question on closing.
    if (fetched)
        m_receivedFiles = 1;
    // A failed fetch ends the monitoring and is not tried again. After a Stop, this second call to
    // StopMonitoring opens the save menu for the late file.
    if (!fetched || !m_monitoring) {
        StopMonitoring();
        return 0;
    }
    // Tells the check timer that the cycle is alive, so its next tick does not send a second
    // request.
    m_fileArrived = TRUE;
    m_nextTimer = SetTimer(REC_TIMER_NEXT, REC_TIMER_NEXT_MS);
    SetBusyIcon(TRUE);
    m_iconTimer = SetTimer(REC_TIMER_ICON, REC_TIMER_ICON_MS);
    DrawRecording(path);
    return 0;
}

LRESULT CWSRecordDialog::OnAudioFileTimeout(const NoPayload&)
{
    if (m_monitoring)
        SendRecordRequest();
    return 0;
}

void CWSRecordDialog::OnTimer(UINT_PTR id)
{
    switch (id) {
    case REC_TIMER_ICON:
        KillTimer(REC_TIMER_ICON);
        m_iconTimer = 0;
        SetBusyIcon(FALSE);
        break;
    // Each tick judges only the time since the tick before it. If a file came, the tick clears the
    // flag and sends nothing; if none comes before the following tick, that one sends the request
    // again.
    case REC_TIMER_CHECK:
        if (!m_monitoring)
            break;
        if (!m_fileArrived)
            SendRecordRequest();
        m_fileArrived = FALSE;
        break;
    case REC_TIMER_NEXT:
        // Windows timers repeat, so this one is killed at its first tick to give one request per
        // file.
        KillTimer(REC_TIMER_NEXT);
        m_nextTimer = 0;
        if (m_monitoring)
            SendRecordRequest();
        break;
    default:
        break;
    }
}

// ---- Audio levels ----

LRESULT CWSRecordDialog::OnAudioSettings(const ReceivedBytes& reply)
{
    if (reply.data == nullptr || reply.size < static_cast<std::size_t>(AUDIO_SETTINGS_SIZE))
        return 0;
    // ReplyMessage lets the sender go on, and its buffer may then disappear, so the settings are
    // copied first and only the copy is used afterwards.
    BYTE settings[AUDIO_SETTINGS_SIZE];
    std::memcpy(settings, reply.data, sizeof settings);
    ReplyMessage(0);
    std::memcpy(m_lastLevels, settings + 18, sizeof m_lastLevels);
    m_settingsPanel.SetSettings(settings + 14, settings + 10, settings + 18, settings + 22);
    UpdateData(FALSE);
    return 0;
}

// The message starts from the levels the unit last reported, so bytes from offset 18 that the
// panel does not write keep the unit's values. The settings are sent before they are asked for
// again, and the answer comes back through OnAudioSettings to refresh the panel.
LRESULT CWSRecordDialog::OnPanelChanged(const NoPayload&)
{
    BYTE message[AUDIO_SETTINGS_SIZE] = {};
    std::memcpy(message + 18, m_lastLevels, sizeof m_lastLevels);
    m_settingsPanel.GetSettings(message + 14, message + 10, message + 18, message + 22);
    if (Udp_messanger* messenger = GetUdpMessanger()) {
        const WORD resource = static_cast<WORD>(m_resourceId);
        messenger->SendAudioSettings(m_unitIpNet, m_unitIpText.c_str(), resource, message, kSettingsSender);
        messenger->SendGetAudioSettings(m_unitIpNet, m_unitIpText.c_str(), resource);
    }
    m_saveButton.EnableWindow(TRUE);
    return 1;
}

void CWSRecordDialog::OnSave()
{
    if (Udp_messanger* messenger = GetUdpMessanger())
        messenger->SendSaveDBReq(m_unitIpNet);
    // Stays disabled until the next change on the panel enables it again.
    m_saveButton.EnableWindow(FALSE);
}

void CWSRecordDialog::OnHeadset()
{
    m_settingsPanel.EnableHeadsetSliders(TRUE);
    m_settingsPanel.EnableMicrophoneSlider(FALSE);
}

void CWSRecordDialog::OnMicrophone()
{
    m_settingsPanel.EnableMicrophoneSlider(TRUE);
    m_settingsPanel.EnableHeadsetSliders(FALSE);
}

// ---- Window ----

void CWSRecordDialog::OnPaint()
{
    CPaintDC dc(this);
    PaintGraph(dc);
    // The check timer starts with the first paint. The flag keeps later paints from setting it
    // again, which would restart its interval each time and could hold the tick off.
    if (!m_checkTimerSet) {
        m_checkTimer = SetTimer(REC_TIMER_CHECK, REC_TIMER_CHECK_MS);
        m_checkTimerSet = TRUE;
    }
}

void CWSRecordDialog::OnSize(UINT type, int cx, int cy)
{
    CRecordDialog::OnSize(type, cx, cy);
    if (type == SIZE_MINIMIZED && m_monitoring)
        StopMonitoring();
}

void CWSRecordDialog::OnExit()
{
    OnClose();
}

void CWSRecordDialog::OnCancel()
{
    OnClose();
}

// The menu's Exit and Cancel end here too. Monitoring stops before the question, because the
// message box keeps messages flowing and a timer could otherwise send a new request while it is
// open.
void CWSRecordDialog::OnClose()
{
    if (m_monitoring)
        StopMonitoring();
    if (m_receivedFiles && MessageBox("Do you want to save audio files received during current test?",
                                      "Save Audio Files", MB_YESNO) == IDYES)
        SaveAudioFiles();
    EndDialog(IDCANCEL);
}
