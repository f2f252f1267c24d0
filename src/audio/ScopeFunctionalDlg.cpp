/*
 * Holds the two monitoring pages in one modal sheet and passes messages between them, the main
 * window and the units. A test request starts at a page, which names itself by index; the sheet
 * completes that page's request buffer from its two panels and sends it to one unit. The results
 * come back through the sheet, which hands each one to the page whose sequence number it carries,
 * while audio settings go to the panels that show the resource they name. Resource ids stay in
 * network byte order throughout, except for the preselected one, which is kept in host order until
 * it is applied.
 */
#include "audio/ScopeFunctionalDlg.h"

#include "baselib/config_helpers.h"
#include "baselib/log_core.h"
#include "baselib/tcp_framing.h"
#include "comm/UdpMessanger.h"
#include "comm/UnitMessages.h"
#include "database/ByteOrder.h"
#include "platform/MessageMap.h"
#include "platform/Messages.h"

#include <cstring>
#include <vector>

namespace {

constexpr const char* kRequestTitle = "Scope Test Request";
constexpr WORD kRequestConstant = 60;
// The page indexes carried by the send and select messages; they match the order in which the
// constructor adds the pages.
constexpr int kPageScopeTest = 0;
constexpr int kPageTxCalibration = 1;

}  // namespace

BEGIN_MESSAGE_MAP(CScopeFunctionalDlg, CPropertySheet)
ON_WINDOW_MESSAGE(WM_AUDIO_DRAW_RESULT, OnDrawAudioTest)
ON_WINDOW_MESSAGE(WM_AUDIO_SEND_SCOPE_TEST, OnSendScopeTest)
ON_WINDOW_MESSAGE(WM_AUDIO_PAGE_SELECT_RESOURCE, OnSelectResource)
ON_WINDOW_MESSAGE(WM_GU_AUDIO_SETTINGS, OnAudioSettings)
ON_WINDOW_MESSAGE(WM_TX_REDIRECT_REPLY, OnRedirectAudioStream)
END_MESSAGE_MAP()

CScopeFunctionalDlg::CScopeFunctionalDlg(AudioResourcePickerFactory pickerFactory)
    : CPropertySheet("Radio Audio Monitoring"), m_scopePage(this), m_tunePage(this),
      m_pickerFactory(std::move(pickerFactory))
{
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    AddPage(&m_scopePage);
    AddPage(&m_tunePage);
}

CScopeFunctionalDlg::~CScopeFunctionalDlg()
{
    // The picker is closed and released before the sheet's own window is destroyed.
    if (m_picker)
        m_picker->Close();
    m_picker.reset();
    if (GetSafeHwnd() != NULL_HWND)
        DestroyWindow();
}

void CScopeFunctionalDlg::SetPreselectedResource(int resourceId, const std::string& name)
{
    // The id is kept as a signed 16-bit value so that -1 can mean none. An id of 40000 is stored
    // as -25536, and the cast back to WORD in ApplyPreselectedResource gives 40000 again; 65535
    // cannot be told from none.
    m_preselectedId = static_cast<short>(resourceId);
    m_preselectedName = name.substr(0, 21);
}

// Both pages are reset even when nothing is preselected, so a resource from an earlier run does
// not stay. A page without a window is skipped, which is why OnInitDialog creates the pages before
// it calls this.
void CScopeFunctionalDlg::ApplyPreselectedResource()
{
    m_scopePage.Reset();
    m_tunePage.Reset();
    if (m_preselectedId == -1)
        return;
    WORD resIdNet = HostToNet16(static_cast<WORD>(m_preselectedId));
    if (m_tunePage.GetSafeHwnd() != NULL_HWND)
        m_tunePage.SetTxResource(resIdNet, m_preselectedName);
    if (m_scopePage.GetSafeHwnd() == NULL_HWND)
        return;
    CAudioGraph& channelA = m_scopePage.PanelA();
    // The panel is switched on while it still holds id 0 and gets the real id last, so SetOn runs
    // with only the name in place.
    channelA.SetResource(0, m_preselectedName);
    channelA.SetOn(TRUE);
    channelA.SetResource(resIdNet, m_preselectedName);
}

// Only the dialog is closed; the picker object stays and Picker hands it out again.
void CScopeFunctionalDlg::CloseChildDialogs()
{
    if (m_picker)
        m_picker->Close();
}

BOOL CScopeFunctionalDlg::OnInitDialog()
{
    CPropertySheet::OnInitDialog();
    // Activating a page creates its window, which the preselection below needs. Going from the
    // last page to the first leaves page 0 showing.
    for (int index = GetPageCount() - 1; index >= 0; --index)
        SetActivePage(index);
    // The pages carry their own Start and Stop: the sheet's button row goes.
    int buttonTop = 0;
    for (int id : {IDOK, IDCANCEL, IDHELP}) {
        if (CWnd* button = GetDlgItem(id)) {
            CRect rect;
            button->GetWindowRect(&rect);
            ScreenToClient(&rect);
            buttonTop = std::max<int>(buttonTop, rect.top);
            // Hiding a button does not disable it, so OK is disabled as well; Cancel and Help stay
            // enabled.
            button->EnableWindow(id != IDOK);
            button->ShowWindow(SW_HIDE);
        }
    }
    ApplyPreselectedResource();
    if (buttonTop > 0) {
        CRect window;
        CRect client;
        GetWindowRect(&window);
        GetClientRect(&client);
        // The window loses the strip from the top of the buttons to the bottom of the client area.
        // With a client height of 400 and buttons starting at 370 it becomes 30 pixels lower. If
        // no button was found, buttonTop is 0 and the size stays.
        SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() - (client.Height() - buttonTop),
                     SWP_NOMOVE | SWP_NOZORDER);
    }
    return FALSE;
}

// Only the active page is asked, because OnTabSelChanged sends a stop before it lets the operator
// leave a running page. The stop is sent, not posted, so the page handles it before the dialog
// ends.
void CScopeFunctionalDlg::OnCancel()
{
    CPropertyPage* page = GetActivePage();
    if (page != nullptr && page == &m_scopePage && m_scopePage.IsRunning())
        WM_AUDIO_STOP_TEST.Send(m_scopePage.GetSafeHwnd());
    if (page != nullptr && page == &m_tunePage && m_tunePage.IsRunning())
        WM_AUDIO_STOP_TEST.Send(m_tunePage.GetSafeHwnd());
    EndDialog(IDCANCEL);
}

// A page whose test runs (its Start button is disabled) is left only when the operator agrees to stop the test.
void CScopeFunctionalDlg::OnTabSelChanged(int index)
{
    CPropertyPage* leaving = GetActivePage();
    bool testRuns =
        (leaving == &m_scopePage && m_scopePage.IsRunning()) || (leaving == &m_tunePage && m_tunePage.IsRunning());
    if (!testRuns) {
        ShowPageOfTab(index);
        return;
    }
    // The tab control already marks the clicked tab while the old page is still active. The mark
    // goes back before the question, so that after a No the tab and the page still agree.
    SelectTab(GetPageIndex(leaving));
    int answer = MessageBox("In order to move to another page, currently running test should be stopped.\n Choose "
                            "'Yes' to stop currenlty running test and move to another page or\n choose 'No' to stay on "
                            "current page",
                            "Audio Test", MB_YESNO);
    if (answer != IDYES)
        return;
    // Sent, not posted: the page has handled the stop before the other page is shown.
    WM_AUDIO_STOP_TEST.Send(leaving->GetSafeHwnd());
    ShowPageOfTab(index);
}

// ---- Results ----

LRESULT CScopeFunctionalDlg::OnDrawAudioTest(const ReceivedBytes& result)
{
    HandleDrawAudioTest(result.data, result.size);
    return 0;
}

// A waiting sequence of 0 means that the page expects nothing, so it is ruled out before the
// comparison; otherwise a record carrying 0 would match an idle page. With the scope page at 0 and
// the calibration page at 1700, a record with 1700 goes to the calibration page, and a late one
// with 1690 is logged and dropped.
void CScopeFunctionalDlg::HandleDrawAudioTest(const BYTE* record, std::size_t size)
{
    if (record == nullptr || size < SCOPE_RESULT_SIZE)
        return;
    DWORD scopeWaiting = m_scopePage.Sequence();
    DWORD tuneWaiting = m_tunePage.Sequence();
    DWORD sequence = LoadRaw32(record + scopereq::kSequence);
    if (scopeWaiting == 0 && tuneWaiting == 0) {
        log_error("CScopeFunctionalDlg::HandleDrawAudioTest - not waiting for Audio Test message");
        return;
    }
    CWnd* page = nullptr;
    if (scopeWaiting != 0 && sequence == scopeWaiting)
        page = &m_scopePage;
    else if (tuneWaiting != 0 && sequence == tuneWaiting)
        page = &m_tunePage;
    if (page != nullptr) {
        // The post returns before the page reads the record, so the page gets a copy of its own,
        // cut to the 326 bytes of a result.
        WM_AUDIO_DRAW_RESULT.Post(page->GetSafeHwnd(), std::vector<BYTE>(record, record + SCOPE_RESULT_SIZE));
        return;
    }
    log_error("CScopeFunctionalDlg::HandleDrawAudioTest - waiting for Scope Test message with sequence number %d and "
              "for TX Calibration message with sequence number %d, got with %d",
              static_cast<int>(scopeWaiting), static_cast<int>(tuneWaiting), static_cast<int>(sequence));
}

// ---- Scope test requests ----

LRESULT CScopeFunctionalDlg::OnSendScopeTest(const WParamValue<int>& page)
{
    if (page.value == kPageScopeTest)
        SendScopeTest(m_scopePage);
    else if (page.value == kPageTxCalibration)
        SendScopeTest(m_tunePage);
    return 0;
}

void CScopeFunctionalDlg::SendScopeTest(CScopeFuncMonitor& page)
{
    CAudioGraph* const panels[2] = {&page.PanelA(), &page.PanelB()};
    int refused = 0;
    // A missing resource means that nothing was sent: the page's inputs are opened again and the
    // focus goes to the button that cures it, on the panel that refused.
    if (SendScopeTest(page.Request(), panels, refused) == CHANNEL_NO_RESOURCE) {
        page.EnableInputs(TRUE);
        panels[refused]->GetDlgItem(IDC_AG_SELECT_RESOURCE)->SetFocus();
    }
}

void CScopeFunctionalDlg::SendScopeTest(CScopeFuncTuneDlg& page)
{
    CAudioGraph* const panels[2] = {&page.PanelA(), &page.PanelB()};
    int refused = 0;
    SendScopeTest(page.Request(), panels, refused);
}

// The sequence, command, duration and trigger fields are not written here, so the page must have
// filled them before it asks. The channel parts are 18 bytes each, at 20 and 38, and end where the
// host address begins at 56. The first panel that refuses ends the work before anything is sent,
// and leaves the request partly filled.
int CScopeFunctionalDlg::SendScopeTest(BYTE* request, CAudioGraph* const panels[2], int& refused)
{
    BuildMsgHeader(reinterpret_cast<MsgHeader*>(request), GU_BOARD_CTRL_GRP, SCOPE_TEST_CMD);
    StoreNet16(request + scopereq::kConstant60, kRequestConstant);
    StoreRaw32(request + scopereq::kHostIp, GetLocalHostIp());

    const std::size_t parts[2] = {scopereq::kChannelA, scopereq::kChannelB};
    for (int index = 0; index < 2; ++index) {
        int filled = panels[index]->FillChannelRequest(request + parts[index], index);
        if (filled == CHANNEL_FILLED)
            continue;
        refused = index;
        MessageBox(filled == CHANNEL_NO_RESOURCE ? "Please select resources for all selected channels"
                                                 : "Please select a direction(Mod./Discr.)",
                   kRequestTitle, MB_OK | MB_ICONSTOP);
        return filled;
    }
    // One message goes out for both channels, to the unit of the trigger channel; a trigger byte
    // other than 0 counts as channel B. The address is read from the part the panel has just
    // filled, at 20 + 4 = 24 for A or 38 + 4 = 42 for B.
    int trigger = request[scopereq::kTriggerChannel] == 0 ? 0 : 1;
    DWORD ipNet = LoadRaw32(request + parts[trigger] + scopereq::kPartIp);
    if (Udp_messanger* messenger = GetUdpMessanger())
        messenger->SendScopeTestStart(ipNet, panels[trigger]->ResourceName().c_str(), request);
    for (int index = 0; index < 2; ++index)
        panels[index]->SetBusyIcon(FALSE);
    return CHANNEL_FILLED;
}

// ---- Resource choice ----

IAudioResourcePicker* CScopeFunctionalDlg::Picker()
{
    if (!m_picker && m_pickerFactory)
        m_picker = m_pickerFactory();
    return m_picker.get();
}

LRESULT CScopeFunctionalDlg::OnSelectResource(const WParamValue<int>& page)
{
    if (page.value == kPageTxCalibration) {
        SelectTxResource();
        return 0;
    }
    if (page.value != kPageScopeTest)
        return 0;
    CAudioGraph* asking = m_scopePage.AskingPanel();
    IAudioResourcePicker* picker = Picker();
    if (asking == nullptr || picker == nullptr)
        return 0;
    CAudioGraph& other = m_scopePage.OtherPanel(*asking);
    // Pick is told the other channel's resource only when that channel is on and has one;
    // otherwise it gets 0.
    WORD connectedTo = other.IsOn() && other.ResourceId() != 0 ? other.ResourceId() : 0;
    if (picker->Pick(connectedTo) == IDOK)
        AssignResource(*asking, other, picker->PickedId(), picker->PickedName());
    return 0;
}

void CScopeFunctionalDlg::SelectTxResource()
{
    IAudioResourcePicker* picker = Picker();
    CAudioGraph& channelA = m_tunePage.PanelA();
    CAudioGraph& channelB = m_tunePage.PanelB();
    channelA.ReadFields();
    channelB.ReadFields();
    // A panel that asks once the TX resource is known gets that resource without a picker, since
    // both calibration channels work on the same one. Otherwise the operator picks the TX
    // resource, and the channels that are on take it over.
    if (CAudioGraph* asking = m_tunePage.AskingPanel(); asking != nullptr && m_tunePage.HasTxResource()) {
        AssignResource(*asking, m_tunePage.OtherPanel(*asking), m_tunePage.TxResourceId(), m_tunePage.TxResourceName());
        return;
    }
    if (picker == nullptr || picker->Pick(0) != IDOK)
        return;
    m_tunePage.SetTxResource(picker->PickedId(), picker->PickedName());
    if (channelB.IsOn()) {
        // Channel B lets its old resource go before it takes the new one.
        channelB.EnableChannelControls(FALSE);
        channelB.EnableChannelControls(TRUE);
    }
    // The order matters when both channels are on. A comes first and keeps its direction, as B has
    // let its resource go; B then finds A on the same resource and takes the opposite direction.
    for (CAudioGraph* panel : {&channelA, &channelB})
        if (panel->IsOn())
            AssignResource(*panel, m_tunePage.OtherPanel(*panel), m_tunePage.TxResourceId(),
                           m_tunePage.TxResourceName());
}

// Two channels on one resource take opposite directions, one the modulator and one not, and the
// panel being assigned is the one that gives way. The id must be set before the audio settings are
// requested, because OnAudioSettings finds the panel for the reply by that id.
void CScopeFunctionalDlg::AssignResource(CAudioGraph& panel, CAudioGraph& other, WORD resIdNet, const std::string& name)
{
    // Compared before SetResource, after which the two ids would be equal. Picking the same
    // resource again leaves the Save button as it is.
    bool changed = panel.ResourceId() != resIdNet;
    panel.SetResource(resIdNet, name);
    if (other.ResourceId() == resIdNet)
        panel.SetModulator(!other.IsModulator());
    panel.ShowFields();
    panel.RequestAudioSettings();
    if (changed)
        panel.EnableSave(FALSE);
}

// ---- TX calibration acknowledgements ----

LRESULT CScopeFunctionalDlg::OnRedirectAudioStream(const ReceivedBytes& reply)
{
    if (reply.empty() || reply.size < REDIRECT_AUDIO_STREAM_SIZE)
        return 0;
    // The same message goes on to the calibration page with its own copy of the first 38 bytes,
    // because the post outlives the caller's buffer.
    WM_TX_REDIRECT_REPLY.Post(m_tunePage.GetSafeHwnd(),
                              std::vector<BYTE>(reply.data, reply.data + REDIRECT_AUDIO_STREAM_SIZE));
    return 0;
}

// ---- Audio settings ----

LRESULT CScopeFunctionalDlg::OnAudioSettings(const ReceivedBytes& reply)
{
    if (reply.empty() || reply.size < AUDIO_SETTINGS_SIZE)
        return 0;
    // Both sides of the comparison are in network order, so the id is loaded without conversion.
    // The loop does not stop at the first match, since several panels can show the same resource.
    WORD resource = LoadRaw16(reply.data + 8);
    for (CAudioGraph* panel :
         {&m_scopePage.PanelA(), &m_scopePage.PanelB(), &m_tunePage.PanelA(), &m_tunePage.PanelB()})
        if (panel->GetSafeHwnd() != NULL_HWND && panel->ResourceId() == resource)
            WM_GU_AUDIO_SETTINGS.Send(panel->GetSafeHwnd(), reply);
    return 0;
}
