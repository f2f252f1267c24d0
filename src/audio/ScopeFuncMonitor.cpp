/*
 * Runs a scope test on one or two audio channels and returns the page to idle when it ends.
 * OnStart checks the input, fills m_request, posts to the sheet and starts a reply timer for a
 * channel that is on. Results go to the channel's panel, and a channel is counted off in
 * ChannelDone after a notification or a timeout. When the pending channels are done, or on an
 * error or a stop, Finish resets the shared state. A disabled Start button marks a running test,
 * and a non-zero m_sequence means that results are awaited.
 */
#include "audio/ScopeFuncMonitor.h"

#include "baselib/log_core.h"
#include "baselib/omc_errors.h"
#include "controls/field_validators.h"
#include "database/ByteOrder.h"
#include "platform/ComboBox.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/MessageMap.h"
#include "platform/Messages.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr const char* kRequestTitle = "Scope Test Request";
constexpr const char* kTestTitle = "Scope Test";

// Start and Stop carry the ids IDOK and IDCANCEL, so Enter and Escape reach them through OnOK and
// OnCancel.
const DialogTemplateRegistration pageTemplate{{
    IDD_SCOPE_TEST_PAGE,
    "Scope Test",
    424,
    340,
    WS_CHILD | WS_CAPTION | DS_CONTROL,
    {
        dlg::LText("Trigger Level:", IDC_STATIC, 6, 8, 48, 8),
        dlg::EditText(IDC_ST_TRIGGER_LEVEL, 56, 6, 40, 12),
        dlg::LText("Test Duration:", IDC_STATIC, 106, 8, 48, 8),
        dlg::ComboBox(IDC_ST_DURATION, 156, 6, 30, 100),
        dlg::LText("Source Channel:", IDC_STATIC, 192, 8, 64, 8),
        dlg::ComboBox(IDC_ST_SOURCE_CHANNEL, 258, 6, 30, 60),
        dlg::DefPushButton("Start", IDOK, 310, 5, 50, 14),
        dlg::PushButton("Stop", IDCANCEL, 366, 5, 50, 14),
        {WC_STATIC, IDC_ST_PANEL_A, "", 2, 26, 420, 150, 0, true},
        {WC_STATIC, IDC_ST_PANEL_B, "", 2, 182, 420, 150, 0, true},
    },
}};

void ShowRequestError(CWnd* page, const char* text)
{
    page->MessageBox(text, kRequestTitle, MB_OK | MB_ICONSTOP);
}

}  // namespace

BEGIN_MESSAGE_MAP(CScopeFuncMonitor, CPropertyPage)
ON_BN_CLICKED(IDOK, OnStart)
ON_BN_CLICKED(IDCANCEL, OnStop)
ON_WINDOW_MESSAGE(WM_AUDIO_DRAW_RESULT, OnDrawAudioTest)
ON_WINDOW_MESSAGE(WM_AUDIO_SELECT_RESOURCE, OnSelectResource)
ON_WINDOW_MESSAGE(WM_AUDIO_CHANNEL_DONE, OnChannelDone)
ON_WINDOW_MESSAGE(WM_AUDIO_DIRECTION_CHANGED, OnDirectionChanged)
ON_WINDOW_MESSAGE(WM_AUDIO_STOP_TEST, OnStopTest)
ON_WM_TIMER()
END_MESSAGE_MAP()

CScopeFuncMonitor::CScopeFuncMonitor(CWnd* sheet) : CPropertyPage(IDD_SCOPE_TEST_PAGE), m_sheet(sheet) {}

CScopeFuncMonitor::~CScopeFuncMonitor() = default;

void CScopeFuncMonitor::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ST_TRIGGER_LEVEL, m_triggerLevel);
}

BOOL CScopeFuncMonitor::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    auto* duration = static_cast<CComboBox*>(GetDlgItem(IDC_ST_DURATION));
    // Index 0 stands for 2 seconds and index 8 for 10, so the request has to use the entry's text,
    // not its index.
    for (int seconds = 2; seconds <= 10; ++seconds)
        duration->AddString(std::to_string(seconds));
    auto* source = static_cast<CComboBox*>(GetDlgItem(IDC_ST_SOURCE_CHANNEL));
    // The order matters: OnStart turns index 0 into channel 0 (A) and index 1 into channel 1 (B).
    source->AddString("A");
    source->AddString("B");
    // The panels have to exist before Reset, which clears them.
    m_panelA.CreateOver(this, IDC_ST_PANEL_A, "Channel A");
    m_panelB.CreateOver(this, IDC_ST_PANEL_B, "Channel B");
    GetDlgItem(IDOK)->EnableWindow(TRUE);
    GetDlgItem(IDCANCEL)->EnableWindow(FALSE);
    Reset();
    return TRUE;
}

void CScopeFuncMonitor::Reset()
{
    // Without a window there are no controls to reset, so an early call does nothing.
    if (GetSafeHwnd() == NULL_HWND)
        return;
    m_panelA.ResetChannel();
    m_panelB.ResetChannel();
    m_triggerLevel = "0";
    SetDlgItemText(IDC_ST_TRIGGER_LEVEL, m_triggerLevel);
    static_cast<CComboBox*>(GetDlgItem(IDC_ST_SOURCE_CHANNEL))->SetCurSel(0);
    static_cast<CComboBox*>(GetDlgItem(IDC_ST_DURATION))->SetCurSel(0);
    m_pending = 0;
    StopTimer(SCOPE_TIMER_A);
    StopTimer(SCOPE_TIMER_B);
    m_sequence = 0;
}

// There is no separate running flag: EnableInputs switches this state when it enables or disables
// Start. Without a window the answer is FALSE.
BOOL CScopeFuncMonitor::IsRunning() const
{
    CWnd* start = GetSafeHwnd() != NULL_HWND ? GetDlgItem(IDOK) : nullptr;
    return start != nullptr && !start->IsWindowEnabled();
}

// The sheet's messages from this page carry its index: 0.
template <class Message> void CScopeFuncMonitor::PostToSheet(const Message& message)
{
    if (m_sheet != nullptr)
        message.Post(m_sheet->GetSafeHwnd(), {0});
}

// ---- Start ----

BOOL CScopeFuncMonitor::ValidateStart()
{
    // The texts and panel fields are read first, since the checks below work on those copies. The
    // first failing check shows its message and ends the validation.
    UpdateData(TRUE);
    m_panelA.ReadFields();
    m_panelB.ReadFields();
    if (!m_panelA.IsOn() && !m_panelB.IsOn()) {
        ShowRequestError(this, "Please select at least ONE channel");
        m_panelA.GetDlgItem(IDC_AG_ON)->SetFocus();
        return FALSE;
    }
    if (static_cast<CComboBox*>(GetDlgItem(IDC_ST_SOURCE_CHANNEL))->GetCurSel() < 0) {
        ShowRequestError(this, "Please select trigger source channel");
        return FALSE;
    }
    if (!ValidateNumericField(this, IDC_ST_TRIGGER_LEVEL, "Trigger Level"))
        return FALSE;
    // The length test comes first so that atoi never sees a number too large for int; six digits
    // reach 999999 at most.
    if (m_triggerLevel.size() > 6 || std::atoi(m_triggerLevel.c_str()) > SCOPE_MAX_TRIGGER_LEVEL) {
        ShowRequestError(this, Format("Trigger level must be between 0 and  %d", SCOPE_MAX_TRIGGER_LEVEL).c_str());
        GetDlgItem(IDC_ST_TRIGGER_LEVEL)->SetFocus();
        return FALSE;
    }
    // The second panel is not checked when the first one fails, so the user deals with one panel
    // at a time.
    return m_panelA.CheckResourceChosen() && m_panelB.CheckResourceChosen();
}

void CScopeFuncMonitor::OnOK()
{
    OnStart();
}

void CScopeFuncMonitor::OnStart()
{
    if (IsRunning() || !ValidateStart())
        return;
    auto* source = static_cast<CComboBox*>(GetDlgItem(IDC_ST_SOURCE_CHANNEL));
    // With a single channel on, the trigger source has to be that channel, whatever was selected:
    // if only B is on, index 1 is set.
    if (m_panelA.IsOn() != m_panelB.IsOn())
        source->SetCurSel(m_panelA.IsOn() ? 0 : 1);
    auto* duration = static_cast<CComboBox*>(GetDlgItem(IDC_ST_DURATION));
    std::string durationText = duration->GetCurSel() >= 0 ? duration->GetLBText(duration->GetCurSel()) : "2";

    std::memset(m_request, 0, sizeof m_request);
    StoreNet16(m_request + scopereq::kTriggerLevel, static_cast<WORD>(std::atoi(m_triggerLevel.c_str())));
    StoreNet16(m_request + scopereq::kDuration, static_cast<WORD>(std::atoi(durationText.c_str())));
    m_request[scopereq::kTriggerChannel] = static_cast<BYTE>(source->GetCurSel() == 1 ? 1 : 0);
    m_request[scopereq::kCommand] = 1;
    // The start time in seconds is never zero in practice, which keeps zero free to mean that no
    // test is waiting.
    m_sequence = static_cast<DWORD>(std::time(nullptr));
    StoreRaw32(m_request + scopereq::kSequence, m_sequence);
    // The message carries the page index and not the request bytes, so m_request must be complete
    // before it is posted.
    PostToSheet(WM_AUDIO_SEND_SCOPE_TEST);
    // This enables channel controls, so it must run before EnableInputs(FALSE); the other way
    // round they would be usable during the test.
    ApplyPanelsOnState();

    // One or two, as ValidateStart has refused a start with both channels off. ChannelDone
    // compares the finished channels with this number.
    m_pending = (m_panelA.IsOn() ? 1 : 0) + (m_panelB.IsOn() ? 1 : 0);
    if (m_panelA.IsOn())
        m_timers[0] = SetTimer(SCOPE_TIMER_A, SCOPE_REPLY_TIMEOUT_MS);
    if (m_panelB.IsOn())
        m_timers[1] = SetTimer(SCOPE_TIMER_B, SCOPE_REPLY_TIMEOUT_MS);

    EnableInputs(FALSE);
    // Stop can take the focus only now that it is enabled, and Start, which may have held it, has
    // just been disabled.
    GetDlgItem(IDCANCEL)->SetFocus();
    m_panelA.ClearGraph();
    m_panelB.ClearGraph();
}

void CScopeFuncMonitor::EnableInputs(BOOL enable)
{
    GetDlgItem(IDOK)->EnableWindow(enable);
    GetDlgItem(IDCANCEL)->EnableWindow(!enable);
    for (CAudioGraph* panel : {&m_panelA, &m_panelB}) {
        panel->EnableChannelControls(enable);
        panel->EnableOnBox(enable);
    }
    for (int id : {IDC_ST_SOURCE_CHANNEL, IDC_ST_DURATION, IDC_ST_TRIGGER_LEVEL})
        GetDlgItem(id)->EnableWindow(enable);
}

void CScopeFuncMonitor::ApplyPanelsOnState()
{
    // An Off panel drops its resource; an On panel keeps it.
    m_panelA.EnableChannelControls(TRUE);
    m_panelB.EnableChannelControls(TRUE);
}

// ---- Results ----

LRESULT CScopeFuncMonitor::OnDrawAudioTest(const ReceivedBytes& copy)
{
    if (copy.empty() || copy.size < SCOPE_RESULT_SIZE)
        return 0;
    const BYTE* record = copy.data;
    ScopeTestResult result = DecodeScopeTestResult(record);
    // Finish and Reset set the sequence to zero, so a result that arrives after the end of a test
    // is logged and dropped.
    if (m_sequence == 0) {
        log_error("CScopeFuncMonitor::HandleDrawAudioTest - not waiting for Audio Test message, got with %u",
                  static_cast<unsigned>(result.sequence));
        return 0;
    }
    // An error on either channel ends the whole test. The timers stop before the box opens,
    // because its message loop would otherwise let a timeout fire behind it. The channel number is
    // not examined for such a record.
    if (result.errorCode != 0) {
        StopTimer(SCOPE_TIMER_A);
        StopTimer(SCOPE_TIMER_B);
        MessageBox(Format("%s error occured.", GetOMCErrorString(result.errorCode).c_str()).c_str(), "Audio Test Error",
                   MB_OK | MB_ICONSTOP);
        m_panelA.ClearGraph();
        m_panelB.ClearGraph();
        Finish();
        return 0;
    }
    if (result.channel > 1) {
        log_error("CScopeFuncMonitor::HandleDrawAudioTest - wrong channel id %d", result.channel);
        return 0;
    }
    if (m_pending != 1 && m_pending != 2)
        return 0;
    // The slot is the channel's timer id, the same value that ChannelDone expects, and it travels
    // with the result. The timer keeps running here; it is stopped when the channel is reported
    // done.
    int slot = static_cast<int>(result.channel == 0 ? SCOPE_TIMER_A : SCOPE_TIMER_B);
    WM_AUDIO_DRAW_GRAPH.Post(Panel(result.channel).GetSafeHwnd(),
                             WrapScopeResult(record, std::atoi(m_triggerLevel.c_str()), slot, kTestTitle, m_request));
    return 0;
}

LRESULT CScopeFuncMonitor::OnChannelDone(const WParamValue<UINT_PTR>& slot)
{
    ChannelDone(slot.value);
    return 0;
}

// The panel's m_done must already be set when this runs. With both channels on, m_pending is 2:
// the first one done gives 1 and the test goes on, the second gives 2 and ends it. After Finish
// m_pending is 0, so a late report only stops its timer.
void CScopeFuncMonitor::ChannelDone(UINT_PTR slot)
{
    StopTimer(slot);
    if (m_pending > 0 && m_panelA.m_done + m_panelB.m_done >= m_pending)
        Finish();
}

void CScopeFuncMonitor::OnTimer(UINT_PTR id)
{
    if (id != SCOPE_TIMER_A && id != SCOPE_TIMER_B)
        return;
    // A window timer repeats until it is killed, and the box below pumps messages, so leaving it
    // running could stack up boxes.
    StopTimer(id);
    bool channelA = id == SCOPE_TIMER_A;
    MessageBox(channelA ? "No reply from GU resource for request on Channel A"
                        : "No reply from GU resource for request on Channel B",
               "Audio Test Error", MB_OK | MB_ICONSTOP);
    (channelA ? m_panelA : m_panelB).m_done = 1;
    ChannelDone(id);
}

void CScopeFuncMonitor::StopTimer(UINT_PTR id)
{
    // The test keeps the index below in range, as the id can come from a message. OnStart stores
    // A's timer at index 0 and B's at index 1, so the ids must stay 1 and 2. Stopping a timer
    // twice is harmless.
    if (id != SCOPE_TIMER_A && id != SCOPE_TIMER_B)
        return;
    UINT_PTR& timer = m_timers[id - 1];
    if (timer != 0 && GetSafeHwnd() != NULL_HWND)
        KillTimer(id);
    timer = 0;
}

// ---- Stop ----

void CScopeFuncMonitor::OnCancel()
{
    OnStop();
}

void CScopeFuncMonitor::OnStop()
{
    // When idle, a cancel is meant for the sheet, so it is passed on as IDCANCEL.
    if (!IsRunning()) {
        if (m_sheet != nullptr)
            m_sheet->PostMessage(WM_COMMAND, IDCANCEL, 0);
        return;
    }
    // The stop request reuses the bytes of the start request, with just the command and the
    // sequence set to zero.
    m_request[scopereq::kCommand] = 0;
    StoreRaw32(m_request + scopereq::kSequence, 0);
    PostToSheet(WM_AUDIO_SEND_SCOPE_TEST);
    StopTimer(SCOPE_TIMER_A);
    StopTimer(SCOPE_TIMER_B);
    Finish();
}

LRESULT CScopeFuncMonitor::OnStopTest(const NoPayload&)
{
    // The test is needed because OnStop on an idle page would send the sheet a cancel.
    if (IsRunning())
        OnStop();
    return 0;
}

// EnableInputs opens all controls first, then ApplyPanelsOnState settles them by each panel's On
// state. The done marks go back to zero so that the next test counts from the start. The graphs
// are not touched, so drawn results stay visible.
void CScopeFuncMonitor::Finish()
{
    EnableInputs(TRUE);
    ApplyPanelsOnState();
    m_pending = 0;
    m_panelA.m_done = 0;
    m_panelB.m_done = 0;
    m_panelA.SetBusyIcon(FALSE);
    m_panelB.SetBusyIcon(FALSE);
    m_sequence = 0;
}

// ---- Resources and directions ----

LRESULT CScopeFuncMonitor::OnSelectResource(const WParamValue<CAudioGraph*>& panel)
{
    // The post to the sheet names only the page, so the panel that asked is remembered here.
    m_askingPanel = panel.value;
    PostToSheet(WM_AUDIO_PAGE_SELECT_RESOURCE);
    return 0;
}

LRESULT CScopeFuncMonitor::OnDirectionChanged(const WParamValue<CAudioGraph*>& changed)
{
    CAudioGraph* panel = changed.value;
    if (panel != &m_panelA && panel != &m_panelB)
        return 0;
    CAudioGraph& other = OtherPanel(*panel);
    // Two panels on the same resource must show opposite directions: if both have resource 7 and A
    // becomes modulator, B is set to not modulator. An id of 0 means no resource, so two empty
    // panels do not affect each other.
    if (other.ResourceId() != 0 && other.ResourceId() == panel->ResourceId())
        other.SetModulator(!panel->IsModulator());
    return 0;
}
