/*
 * Runs one channel of the audio graph: the user picks a resource and direction, the panel fills
 * its part of the request, and a result is later turned into a picture. OnDrawGraph copies a
 * result block, DrawGraph checks it and fetches the recording, and DrawGraphInternal builds the
 * curves and draws them. Pictures are made by m_graph in memory, and OnPaint copies them to the
 * screen. A resource id of 0 means that none is chosen, and switching the channel on or off resets
 * it. The sliders follow a separate path: a moved slider sends both gains to the unit and asks for
 * its settings, and the reply sets the sliders.
 */
#include "audio/AudioGraph.h"

#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "baselib/profile_folders.h"
#include "comm/ProfileManager.h"
#include "comm/UdpMessanger.h"
#include "comm/UnitMessages.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "platform/DC.h"
#include "platform/DataExchange.h"
#include "platform/DialogTemplate.h"
#include "platform/Format.h"
#include "platform/GdiObjects.h"
#include "platform/MessageMap.h"
#include "platform/Messages.h"
#include "platform/SliderCtrl.h"
#include "platform/WindowMessages.h"

#include <algorithm>
#include <cstring>

namespace {

// Positions run from 0 to 31, and a gain above that in a reply is replaced by kDefaultGain.
constexpr int kSliderMax = 31;
constexpr int kSliderTicks = 4;  // a tick every 8 positions
constexpr int kSliderPage = 4;
constexpr int kDefaultGain = 15;
// Both ranges are used as plus and minus around zero, so the millivolt axis runs from -2500 to
// 2500.
constexpr double kMillivoltRange = 2500;
constexpr double kRawRange = 32768;
constexpr WORD kAudioSettingsFlags = 1;
constexpr COLORREF kPlaceholderColour = RGB(50, 50, 150);
constexpr COLORREF kAudioColour = RGB(50, 50, 150);
constexpr COLORREF kTriggerColour = RGB(0, 153, 153);
constexpr COLORREF kPttColour = RGB(255, 0, 0);
constexpr COLORREF kCorColour = RGB(0, 255, 0);

// The two gain statics and the graph static only mark places: OnInitDialog creates the sliders
// over the first two, and GraphRect measures the third.
const DialogTemplateRegistration panelTemplate{{
    IDD_AUDIO_GRAPH,
    "",
    420,
    156,
    WS_CHILD | DS_CONTROL,
    {
        dlg::GroupBox("Channel", IDC_AG_GROUP, 2, 2, 416, 152),
        dlg::AutoCheckBox("On", IDC_AG_ON, 8, 13, 30, 10),
        dlg::Control(WC_STATIC, IDC_AG_STATE_ICON, "", 48, 10, 20, 20, SS_ICON),
        dlg::PushButton("Select Resource", IDC_AG_SELECT_RESOURCE, 8, 30, 64, 14),
        dlg::EditText(IDC_AG_RESOURCE_NAME, 8, 47, 64, 12, ES_READONLY | ES_AUTOHSCROLL),
        dlg::AutoRadioButton("Modulator", IDC_AG_MODULATOR, 8, 63, 60, 10, WS_GROUP | WS_TABSTOP),
        dlg::AutoRadioButton("Discriminator", IDC_AG_DISCRIMINATOR, 8, 75, 60, 10),
        dlg::LText("Mod. Gain", IDC_STATIC, 8, 89, 60, 8),
        {WC_STATIC, IDC_AG_MOD_PLACE, "", 8, 98, 64, 14, 0, true},
        dlg::LText("Discr. Gain", IDC_STATIC, 8, 115, 60, 8),
        {WC_STATIC, IDC_AG_DISCR_PLACE, "", 8, 124, 64, 14, 0, true},
        dlg::PushButton("Home", IDC_AG_HOME, 75, 30, 24, 14),
        dlg::PushButton("+", IDC_AG_ZOOM_IN, 75, 47, 24, 14),
        dlg::PushButton("-", IDC_AG_ZOOM_OUT, 75, 64, 24, 14),
        dlg::PushButton("S\na\nv\ne", IDC_AG_SAVE, 78, 84, 16, 54, WS_TABSTOP | BS_MULTILINE),
        {WC_STATIC, IDC_AG_GRAPH, "", 100, 14, 314, 136, 0, true},  // below the group's frame line
    },
}};

// The settings message of the gain sliders: each gain only when its position is valid.
void PutGain(BYTE* message, std::size_t offset, int position)
{
    // A negative position leaves the byte as the caller set it, which is zero in the message that
    // SendGains builds.
    if (position >= 0)
        message[offset] = static_cast<BYTE>(position);
}

}  // namespace

BEGIN_MESSAGE_MAP(CAudioGraph, CDialog)
ON_WINDOW_MESSAGE(WM_AUDIO_DRAW_GRAPH, OnDrawGraph)
ON_WINDOW_MESSAGE(WM_GU_AUDIO_SETTINGS, OnAudioSettingsReply)
ON_BN_CLICKED(IDC_AG_ON, OnOnClicked)
ON_BN_CLICKED(IDC_AG_SELECT_RESOURCE, OnSelectResource)
ON_BN_CLICKED(IDC_AG_MODULATOR, OnDirectionChanged)
ON_BN_CLICKED(IDC_AG_DISCRIMINATOR, OnDirectionChanged)
ON_BN_CLICKED(IDC_AG_ZOOM_IN, OnZoomIn)
ON_BN_CLICKED(IDC_AG_ZOOM_OUT, OnZoomOut)
ON_BN_CLICKED(IDC_AG_HOME, OnHome)
ON_BN_CLICKED(IDC_AG_SAVE, OnSave)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_HSCROLL()
END_MESSAGE_MAP()

CAudioGraph::CAudioGraph() : CDialog(IDD_AUDIO_GRAPH) {}

CAudioGraph::~CAudioGraph() = default;

BOOL CAudioGraph::CreateOver(CWnd* page, int placeholderId, const char* groupText)
{
    CWnd* placeholder = page->GetDlgItem(placeholderId);
    if (!Create(IDD_AUDIO_GRAPH, page))
        return FALSE;
    // The placeholder gives only the position; SWP_NOSIZE keeps the size from the panel's own
    // template. Without a placeholder the panel stays where Create put it.
    if (placeholder != nullptr) {
        CRect rect;
        placeholder->GetWindowRect(&rect);
        // A child window is placed in its parent's client coordinates, while GetWindowRect answers
        // in screen coordinates.
        page->ScreenToClient(&rect);
        SetWindowPos(nullptr, rect.left, rect.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    SetDlgItemText(IDC_AG_GROUP, groupText);
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CAudioGraph::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_AG_SAVE, m_saveButton);
    DDX_Control(pDX, IDC_AG_STATE_ICON, m_stateIcon);
    DDX_Text(pDX, IDC_AG_RESOURCE_NAME, m_resourceName);
    DDX_Check(pDX, IDC_AG_ON, m_on);
}

BOOL CAudioGraph::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The sliders must exist before ResetChannel, because its ClearGraph reads the modulator
    // position to choose the scale. Both get the same control id, so OnHScroll tells them apart by
    // address.
    m_modSlider.CreateAtControl(this, IDC_AG_MOD_PLACE, 0, kSliderMax, kSliderTicks, IDC_AG_GAIN_SLIDER, kSliderPage);
    m_discrSlider.CreateAtControl(this, IDC_AG_DISCR_PLACE, 0, kSliderMax, kSliderTicks, IDC_AG_GAIN_SLIDER,
                                  kSliderPage);
    // A direction is set from the start, so FillChannelRequest finds a checked button and
    // ClearGraph can ask for the mode.
    CheckRadioButton(IDC_AG_MODULATOR, IDC_AG_DISCRIMINATOR, IDC_AG_MODULATOR);
    m_on = FALSE;
    UpdateData(FALSE);
    EnableSave(FALSE);
    EnableChannelControls(TRUE);
    ResetChannel();
    SetBusyIcon(FALSE);
    return TRUE;
}

// Enter and Escape inside the panel are the page's Start and Stop.
void CAudioGraph::OnOK()
{
    // The base handler is not called, since it would end the panel while its page is still open.
    if (CWnd* page = GetParent())
        page->PostMessage(WM_COMMAND, IDOK, 0);
}

void CAudioGraph::OnCancel()
{
    if (CWnd* page = GetParent())
        page->PostMessage(WM_COMMAND, IDCANCEL, 0);
}

void CAudioGraph::ResetChannel()
{
    // Must be false before the last two calls: UpdateData writes it into the box, and
    // EnableChannelControls uses it to grey the sliders and direction buttons.
    m_on = FALSE;
    m_nCurrentYRange = 4;
    m_nDownCount = 0;
    m_resourceId = 0;
    m_resourceName.clear();
    m_timerSlot = 0;
    m_done = 0;
    m_triggerSeries = 1;
    ClearGraph();
    UpdateData(FALSE);
    EnableChannelControls(TRUE);
}

BOOL CAudioGraph::MillivoltMode() const
{
    // A slider that is not created yet counts as -1, which gives the raw scale. Millivolts need
    // both the modulator direction and a valid position.
    int position = m_modSlider.GetSafeHwnd() != NULL_HWND ? m_modSlider.GetPos() : -1;
    return IsModulator() && position >= 0 && position <= kSliderMax;
}

void CAudioGraph::ClearGraph()
{
    m_millivolt = MillivoltMode();
    // Two points one unit above and below zero look like a flat line on axes that reach to
    // thousands, so an empty channel still shows a drawn graph.
    static const GraphPoint placeholder[2] = {{0, -1}, {1, 1}};
    SeriesDesc series{2, "", kPlaceholderColour, placeholder};
    SetupAndDraw(1, &series, m_millivolt ? "mV" : "", 0, 1, m_millivolt ? kMillivoltRange : kRawRange);
}

void CAudioGraph::SetupAndDraw(int seriesCount, const SeriesDesc* series, const std::string& yTitle, double xMin,
                               double xMax, double yRange)
{
    m_graph.SetupGraph(1, seriesCount, "", "Sec", yTitle, xMin, xMax, -yRange, yRange, series);
    CRect rect = GraphRect();
    // The graph must be set up before it is drawn, and drawn into its bitmap before PlayGraph puts
    // it on the screen.
    m_graph.DrawHome(rect.left, rect.top, rect.right, rect.bottom);
    PlayGraph();
}

CRect CAudioGraph::GraphRect() const
{
    // Measured anew on each call, in the panel's client coordinates. Drawing, painting, zooming
    // and the mouse band share this rectangle and so agree on positions.
    CRect rect;
    if (CWnd* graph = GetDlgItem(IDC_AG_GRAPH)) {
        graph->GetWindowRect(&rect);
        ScreenToClient(&rect);
    }
    return rect;
}

void CAudioGraph::PlayGraph()
{
    if (GetSafeHwnd() == NULL_HWND)
        return;
    CRect rect = GraphRect();
    // The background is not erased, as the picture covers the area and erasing would flicker.
    // UpdateWindow then paints at once instead of waiting for the message queue.
    InvalidateRect(&rect, FALSE);
    UpdateWindow();
}

int CAudioGraph::FillChannelRequest(BYTE* part, int index)
{
    std::memset(part, 0, SCOPE_CHANNEL_PART_SIZE);
    part[scopereq::kPartChannel] = static_cast<BYTE>(index);
    // A channel that is off still counts as filled: it carries resource 0xFFFF, direction 1 and a
    // zero address, so the other channel can be requested alone.
    if (!m_on) {
        StoreRaw16(part + scopereq::kPartResource, 0xFFFF);
        part[scopereq::kPartDirection] = 1;
        return CHANNEL_FILLED;
    }
    // The error returns leave a part with little more than its channel number, so the caller has
    // to test the result before sending.
    if (m_resourceId == 0)
        return CHANNEL_NO_RESOURCE;
    int direction = GetCheckedRadioButton(IDC_AG_MODULATOR, IDC_AG_DISCRIMINATOR);
    if (direction == 0)
        return CHANNEL_NO_DIRECTION;
    StoreRaw16(part + scopereq::kPartResource, m_resourceId);
    part[scopereq::kPartDirection] = direction == IDC_AG_MODULATOR ? 1 : 0;
    // The address is 0 when the routing table does not know the resource.
    StoreRaw32(part + scopereq::kPartIp, ResourceUnitIp());
    return CHANNEL_FILLED;
}

DWORD CAudioGraph::ResourceUnitIp() const
{
    CRoutingTblIterator* db = GetRoutingTbl();
    if (db == nullptr || m_resourceId == 0)
        return 0;
    // Held until the method returns, so the found resource cannot change between the lookup and
    // the reading of its address.
    RoutingTblLock lock(*db);
    auto [resource, found] = db->FindResourceById(m_resourceId);
    return found ? db->GetResourceIp(resource) : 0;
}

BOOL CAudioGraph::CheckResourceChosen()
{
    // A channel that is off needs no resource and passes.
    if (!m_on || m_resourceId != 0)
        return TRUE;
    // At most 49 characters of the group title go into the message.
    std::string group = GetDlgItem(IDC_AG_GROUP)->GetWindowText().substr(0, 49);
    MessageBox(Format("Please select resource for %s", group.c_str()).c_str(), "Audio Graph Request",
               MB_OK | MB_ICONSTOP);
    GetDlgItem(IDC_AG_RESOURCE_NAME)->SetFocus();
    return FALSE;
}

void CAudioGraph::EnableChannelControls(BOOL enable)
{
    for (int id : {IDC_AG_SELECT_RESOURCE, IDC_AG_HOME, IDC_AG_ZOOM_OUT, IDC_AG_ZOOM_IN})
        GetDlgItem(id)->EnableWindow(enable);
    // The argument governs only the four buttons above; the sliders and direction buttons follow
    // the On box. With TRUE and the box clear, Select and zoom work while the sliders are grey.
    BOOL on = m_on ? TRUE : FALSE;
    m_modSlider.EnableWindow(on);
    m_discrSlider.EnableWindow(on);
    GetDlgItem(IDC_AG_MODULATOR)->EnableWindow(on);
    GetDlgItem(IDC_AG_DISCRIMINATOR)->EnableWindow(on);
    if (!on) {
        m_resourceName.clear();
        m_resourceId = 0;
        // The box is emptied together with the member, because the next UpdateData(TRUE) would
        // otherwise read the old name back.
        SetDlgItemText(IDC_AG_RESOURCE_NAME, "");
    }
}

void CAudioGraph::SetBusyIcon(BOOL busy)
{
    // A channel that is off never shows the busy icon, even when asked to.
    m_busy = busy && m_on;
    m_stateIcon.SetIcon(LoadIconResource(m_busy ? IDI_AUDIO_BUSY : IDI_AUDIO_IDLE));
}

void CAudioGraph::SetOn(BOOL on)
{
    CheckDlgButton(IDC_AG_ON, on ? BST_CHECKED : BST_UNCHECKED);
    // Setting the check from code sends no click notification, so the handler is called directly
    // to bring m_on and the controls up to date.
    OnOnClicked();
}

void CAudioGraph::SetResource(WORD resIdNet, const std::string& name)
{
    // Call this after SetOn, not before: a change of the On state sets the id back to 0.
    m_resourceId = resIdNet;
    m_resourceName = name;
    SetDlgItemText(IDC_AG_RESOURCE_NAME, name);
}

BOOL CAudioGraph::IsModulator() const
{
    return IsDlgButtonChecked(IDC_AG_MODULATOR) == BST_CHECKED ? TRUE : FALSE;
}

void CAudioGraph::SetModulator(BOOL modulator)
{
    // Checking a button from code raises no click, so OnDirectionChanged does not run and the page
    // is not notified.
    CheckRadioButton(IDC_AG_MODULATOR, IDC_AG_DISCRIMINATOR, modulator ? IDC_AG_MODULATOR : IDC_AG_DISCRIMINATOR);
}

void CAudioGraph::EnableSave(BOOL enable)
{
    GetDlgItem(IDC_AG_SAVE)->EnableWindow(enable);
}

void CAudioGraph::EnableOnBox(BOOL enable)
{
    GetDlgItem(IDC_AG_ON)->EnableWindow(enable);
}

void CAudioGraph::RequestAudioSettings()
{
    DWORD ipNet = ResourceUnitIp();
    Udp_messanger* messenger = GetUdpMessanger();
    // Nothing is sent without a messenger or when the resource has no known unit. The answer comes
    // back through OnAudioSettingsReply.
    if (messenger == nullptr || ipNet == 0)
        return;
    messenger->SendGetAudioSettings(ipNet, m_resourceName.c_str(), m_resourceId);
}

// ---- Results ----

LRESULT CAudioGraph::OnDrawGraph(const ReceivedBytes& block)
{
    // The size is tested first because the copy below reads a whole wrapper from the block.
    if (block.empty() || block.size < sizeof(ScopeResultWrapper))
        return 0;
    ScopeResultWrapper wrapper;
    std::memcpy(&wrapper, block.data, sizeof wrapper);
    DrawGraph(wrapper);
    return 0;
}

void CAudioGraph::DrawGraph(const ScopeResultWrapper& wrapper)
{
    // The result is kept in members because DrawGraphInternal takes no arguments and decodes
    // m_record again.
    std::memcpy(m_record, wrapper.record, sizeof m_record);
    m_triggerLevel = wrapper.triggerLevel;
    m_timerSlot = wrapper.timerSlot;
    // strnlen stops at the end of the array, so a title that fills it without a NUL is still read
    // within bounds.
    m_title.assign(wrapper.title, strnlen(wrapper.title, sizeof wrapper.title));
    m_triggerSeries = wrapper.triggerSeries;
    ScopeTestResult result = DecodeScopeTestResult(m_record);
    // The resource name comes from the OMC or the unit: it is cleaned as the recording windows clean it.
    std::string prefix = Format("%s@%s", CleanProfileFolderName(m_resourceName).c_str(),
                                result.channel == 0 ? "Channel_A" : "Channel_B");
    // The recording is fetched only from the unit the request went to, and only by a plain file name.
    if (result.unitIpNet != wrapper.expectedUnitIpNet || !IsSafeRecordingName(result.fileName)) {
        log_error("In DrawGraph: result for %s refused: recording \"%.19s\" at %s", prefix.c_str(),
                  result.fileName.c_str(), UnitIpText(result.unitIpNet).c_str());
        // Every way out of DrawGraph reports done exactly once, either here or inside
        // DrawGraphInternal, so the page learns that this channel has finished even when it
        // failed.
        ReportDone();
        return;
    }

    // Staying empty is the one sign of failure: no profile manager, no root folder and a folder
    // that could not be made all lead to the same message.
    std::string folder;
    if (CProfileManager* profiles = GetProfileManager()) {
        std::string root = profiles->ProfileForAudioTestFile();
        if (!root.empty()) {
            folder = JoinPath(root, m_title);
            if (FindOrCreateFolder(folder) != 0)
                folder.clear();
        }
    }
    if (folder.empty()) {
        MessageBox("Profile For Audio Graph File:\nCan't find/create directory", "Audio Graph Error",
                   MB_OK | MB_ICONEXCLAMATION);
        ReportDone();
        return;
    }
    std::string unitIp = UnitIpText(result.unitIpNet);
    log_message(4, "In DrawGraph before FTPGetAudioFile: fileNameFrom %s", result.fileName.c_str());
    std::string localPath;
    if (!FTPGetAudioFile(result.fileName, localPath, folder, prefix, unitIp)) {
        ReportDone();
        return;
    }
    // Taken over only after a successful transfer, so a failed one leaves the previous path in
    // place.
    m_localPath = localPath;
    SetBusyIcon(TRUE);
    DrawGraphInternal();
    SetBusyIcon(FALSE);
    log_message(4, "In DrawGraph after DrawGraphInternal: fileNameTo %s", m_localPath.c_str());
}

BOOL CAudioGraph::DrawGraphInternal()
{
    ScopeTestResult result = DecodeScopeTestResult(m_record);
    // Read again at drawing time, since the direction may have changed after the request. The
    // choice decides both the conversion in the reader and the axis.
    m_millivolt = MillivoltMode();
    AudioReadRequest request;
    request.path = m_localPath;
    request.durationSeconds = result.durationSeconds;
    request.millivolts = m_millivolt;
    request.modulatorPosition = m_modSlider.GetPos();
    request.triggerSeries = m_triggerSeries != 0;
    request.triggerLevel = m_triggerLevel;
    AudioSeries audio;
    BOOL read = ReadAudioFile(request, audio);
    // The empty check protects the calls of front and back that give the time axis its ends.
    if (!read || audio.audio.empty()) {
        ReportDone();
        return FALSE;
    }
    // These vectors must live until SetupAndDraw returns, because the series hold pointers to
    // their data.
    std::vector<GraphPoint> ptt;
    std::vector<GraphPoint> cor;
    ReadPttCorTraces(result.bits, result.bitCount, result.durationSeconds, m_millivolt, ptt, cor);

    // Room for the largest case: audio, trigger level, PTT and COR. Without the trigger series the
    // count is 3.
    SeriesDesc series[4];
    int count = 0;
    series[count++] = {static_cast<int>(audio.audio.size()), "Audio", kAudioColour, audio.audio.data()};
    if (m_triggerSeries)
        series[count++] = {static_cast<int>(audio.trigger.size()), "Trigger Level", kTriggerColour,
                           audio.trigger.data()};
    series[count++] = {static_cast<int>(ptt.size()), "PTT", kPttColour, ptt.data()};
    series[count++] = {static_cast<int>(cor.size()), "COR", kCorColour, cor.data()};
    // The time axis runs from the first to the last audio point, so the audio curve fills the
    // width and the other curves are placed against it.
    SetupAndDraw(count, series, m_millivolt ? "mV" : "", audio.audio.front().x, audio.audio.back().x,
                 m_millivolt ? kMillivoltRange : kRawRange);
    ReportDone();
    return TRUE;
}

void CAudioGraph::ReportDone()
{
    m_done = 1;
    // The slot number tells the page which wait is over. The message is posted, so the page
    // handles it after this method has returned.
    if (CWnd* page = GetParent())
        WM_AUDIO_CHANNEL_DONE.Post(page->GetSafeHwnd(), {static_cast<UINT_PTR>(m_timerSlot)});
}

// ---- Audio settings ----

LRESULT CAudioGraph::OnAudioSettingsReply(const ReceivedBytes& settings)
{
    if (settings.empty() || settings.size < AUDIO_SETTINGS_SIZE)
        return 0;
    const BYTE* reply = settings.data;
    // A late reply for a resource chosen earlier is dropped. The test for 0 keeps a reply with id
    // 0 from matching a panel that has no resource.
    if (LoadRaw16(reply + 8) != m_resourceId || m_resourceId == 0)
        return 0;
    // Kept for SendGains, which has to return this block along with the new gains.
    std::memcpy(m_savedSettings, reply + 18, sizeof m_savedSettings);
    // Byte 10 is the discriminator gain and byte 11 the modulator gain. A value of 31 is used as
    // it is, while 40 is out of range and becomes 15.
    m_discrSlider.SetPos(reply[10] <= kSliderMax ? reply[10] : kDefaultGain);
    m_modSlider.SetPos(reply[11] <= kSliderMax ? reply[11] : kDefaultGain);
    UpdateData(FALSE);
    return 0;
}

void CAudioGraph::OnHScroll(UINT code, UINT, CScrollBar* scrollBar)
{
    // Only the end of a movement counts, so dragging does not send a message to the unit for each
    // step on the way.
    if (code != TB_ENDTRACK && code != TB_THUMBPOSITION)
        return;
    // The sliders share one control id, so the sender is recognised by its address.
    if (scrollBar != &m_modSlider && scrollBar != &m_discrSlider)
        return;
    if (m_resourceId != 0)
        SendGains();
}

void CAudioGraph::SendGains()
{
    DWORD ipNet = ResourceUnitIp();
    Udp_messanger* messenger = GetUdpMessanger();
    if (messenger == nullptr || ipNet == 0)
        return;
    BYTE message[AUDIO_SETTINGS_SIZE] = {};
    // Both gains go out even if one slider moved, because the message carries the two together.
    PutGain(message, 10, m_discrSlider.ValidatePos(m_discrSlider.GetPos()));
    PutGain(message, 11, m_modSlider.ValidatePos(m_modSlider.GetPos()));
    // Sends back the block from the last reply, so that changing a gain does not replace those
    // settings with zeros.
    std::memcpy(message + 18, m_savedSettings, sizeof m_savedSettings);
    messenger->SendAudioSettings(ipNet, m_resourceName.c_str(), m_resourceId, message, kAudioSettingsFlags);
    EnableSave(TRUE);
    // Asks for the settings again, so the sliders end up showing what the unit reports and not
    // merely what was sent.
    messenger->SendGetAudioSettings(ipNet, m_resourceName.c_str(), m_resourceId);
}

void CAudioGraph::OnSave()
{
    if (Udp_messanger* messenger = GetUdpMessanger(); messenger != nullptr && m_resourceId != 0)
        messenger->SendSaveDBReq(ResourceUnitIp());
    // Greyed after a press; the next gain change in SendGains enables it again.
    EnableSave(FALSE);
}

// ---- Controls ----

void CAudioGraph::OnOnClicked()
{
    // Taken before UpdateData overwrites m_on with the state of the box, as it is the only way to
    // see whether the state changed.
    BOOL was = m_on;
    UpdateData(TRUE);
    // Must follow UpdateData, since it works from the new m_on. When the channel is off it also
    // clears the name and the id.
    EnableChannelControls(TRUE);
    if (!m_on) {
        ClearGraph();
        EnableSave(FALSE);
    }
    if (was != m_on) {
        m_resourceId = 0;
        // Switching off clears the name, so switching on again finds it empty and asks the page to
        // choose a resource.
        if (m_on && m_resourceName.empty())
            if (CWnd* page = GetParent())
                WM_AUDIO_SELECT_RESOURCE.Post(page->GetSafeHwnd(), {this});
    }
}

void CAudioGraph::OnSelectResource()
{
    UpdateData(TRUE);
    // The panel passes itself along, so the page knows which channel is asking.
    if (CWnd* page = GetParent())
        WM_AUDIO_SELECT_RESOURCE.Post(page->GetSafeHwnd(), {this});
}

void CAudioGraph::OnDirectionChanged()
{
    // Without a resource the new direction matters only at the next request, so the page is not
    // told.
    if (m_resourceId != 0)
        if (CWnd* page = GetParent())
            WM_AUDIO_DIRECTION_CHANGED.Post(page->GetSafeHwnd(), {this});
}

void CAudioGraph::OnZoomIn()
{
    CRect rect = GraphRect();
    // Zooming redraws the bitmap for the current rectangle, and PlayGraph then shows it.
    m_graph.ZoomIn(rect.left, rect.top, rect.right, rect.bottom);
    PlayGraph();
}

void CAudioGraph::OnZoomOut()
{
    CRect rect = GraphRect();
    m_graph.ZoomOut(rect.left, rect.top, rect.right, rect.bottom);
    PlayGraph();
}

void CAudioGraph::OnHome()
{
    CRect rect = GraphRect();
    m_graph.DrawHome(rect.left, rect.top, rect.right, rect.bottom);
    PlayGraph();
}

void CAudioGraph::OnPaint()
{
    // Created even when there is no picture, because it marks the area as painted; otherwise
    // Windows would keep sending paint messages.
    CPaintDC dc(this);
    if (const CBitmap* picture = m_graph.GetMetaFile()) {
        CRect rect = GraphRect();
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        memory.SelectObject(const_cast<CBitmap*>(picture));
        // Source and target use the same corner, because the picture was drawn into the bitmap at
        // the panel's own coordinates.
        dc.BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &memory, rect.left, rect.top, SRCCOPY);
    }
    // Drawn last so that the selection band lies on top of the picture.
    m_band.Draw(dc);
}

void CAudioGraph::OnLButtonDown(UINT, CPoint point)
{
    m_band.Press(GraphRect(), point);
}

void CAudioGraph::OnMouseMove(UINT, CPoint point)
{
    // False means that the move changed nothing to show, so no repaint is asked for.
    if (!m_band.Drag(point))
        return;
    CRect rect = GraphRect();
    // Not followed by UpdateWindow, so that several quick moves can merge into one paint.
    InvalidateRect(&rect, FALSE);
}

void CAudioGraph::OnLButtonUp(UINT, CPoint point)
{
    CRect rect = GraphRect();
    // The band works on the graph itself here; the picture is shown again only when the release
    // reports a change.
    if (!m_band.Release(point, m_graph, rect))
        return;
    PlayGraph();
}
