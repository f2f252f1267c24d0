/*
 * Draws a fetched recording as a line graph with optional trigger lines, lets the user zoom it,
 * and saves what was received. DrawRecording turns a file into points, SetupGraph hands them to
 * m_graph, and drawing there yields a picture that PaintGraph copies to the screen. The zoom
 * handlers therefore change the picture first and then invalidate the graph rectangle. The trigger
 * value, the Y range and the sound choice are shared state that is read when a recording is drawn,
 * so a change to them shows with the next recording.
 */
#include "audio/RecordDialog.h"

#include "audio/WavFile.h"
#include "baselib/config_helpers.h"
#include "baselib/log_core.h"
#include "baselib/net_address.h"
#include "baselib/profile_folders.h"
#include "comm/ProfileManager.h"
#include "platform/DC.h"
#include "platform/DataExchange.h"
#include "platform/Format.h"
#include "platform/GdiObjects.h"
#include "platform/Menu.h"
#include "platform/MessageMap.h"
#include "platform/Prompts.h"
#include "platform/WindowMessages.h"

#include <ctime>
#include <filesystem>

namespace {

constexpr COLORREF kAudioColour = RGB(50, 50, 150);
constexpr COLORREF kTriggerColour = RGB(200, 20, 100);

const MenuTemplateRegistration recordMenu{{
    IDR_RECORD_MENU,
    {
        menu::Popup("&File",
                    {
                        menu::Item("Save audio files", ID_REC_SAVE_FILES, MF_GRAYED),
                        menu::Separator(),
                        menu::Item("Exit", ID_REC_EXIT),
                    }),
        menu::Popup("&View",
                    {
                        menu::Item("Zoom In\tCtrl+I", ID_REC_ZOOM_IN),
                        menu::Item("Zoom Out\tCtrl+O", ID_REC_ZOOM_OUT),
                        menu::Item("Original Size", ID_REC_ORIGINAL_SIZE),
                    }),
        menu::Popup("&Settings",
                    {
                        menu::Item("Trigger Value", ID_REC_TRIGGER_VALUE),
                        menu::Item("Y Axis Options", ID_REC_Y_AXIS),
                        menu::Item("Play Sound", ID_REC_PLAY_SOUND),
                    }),
    },
}};

// Times count from one sample period, not from zero: index 0 gives 1 / WAV_SAMPLE_RATE, and the
// last of n samples falls at n / WAV_SAMPLE_RATE.
double SampleTime(std::size_t index)
{
    return static_cast<double>(index + 1) / WAV_SAMPLE_RATE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CRecordDialog, CDialog)
ON_COMMAND(ID_REC_ZOOM_IN, OnZoomIn)
ON_COMMAND(ID_REC_ZOOM_OUT, OnZoomOut)
ON_COMMAND(ID_REC_ORIGINAL_SIZE, OnOriginalSize)
ON_COMMAND(ID_REC_TRIGGER_VALUE, OnTriggerValue)
ON_COMMAND(ID_REC_Y_AXIS, OnYAxisOptions)
ON_COMMAND(ID_REC_PLAY_SOUND, OnPlaySound)
ON_COMMAND(ID_REC_SAVE_FILES, OnSaveFiles)
ON_WINDOW_MESSAGE(WM_REC_NOT_CALIBRATED, OnNotCalibrated)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CRecordDialog::CRecordDialog(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), m_triggerDlg(this), m_yAxisDlg(this)
{
}

CRecordDialog::~CRecordDialog() = default;

// The address is kept both as passed and as text. The name is cut to kMaxNameChars (19)
// characters, and later becomes part of the save folder's name. The id is widened without swapping
// its bytes.
void CRecordDialog::SetTargetUnit(DWORD ipNet, const std::string& name, WORD resIdNet)
{
    m_unitIpNet = ipNet;
    m_unitIpText = UnitIpText(ipNet);
    m_resourceName = name.substr(0, kMaxNameChars);
    m_resourceId = resIdNet;
}

void CRecordDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_REC_HEADSET, m_headsetButton);
    DDX_Control(pDX, IDC_REC_MICROPHONE, m_microphoneButton);
    DDX_Control(pDX, IDC_REC_SAVE, m_saveButton);
    DDX_Control(pDX, IDC_REC_GRAPH, m_graphFrame);
    DDX_Control(pDX, IDC_REC_STATE_ICON, m_stateIcon);
}

BOOL CRecordDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_monitoring = 0;
    m_receivedFiles = 0;
    m_iconTimer = 0;
    m_nextTimer = 0;
    // A missing folder is only reported here; the dialog still opens, and SaveAudioFiles asks for
    // the folder again when it needs it.
    if (AudioFolder().empty())
        MessageBox("Audio Monitoring:\nCan't read profile path for audio from registry", "Audio Monitoring Error",
                   MB_OK | MB_ICONEXCLAMATION);
    return TRUE;
}

// A missing profile manager and an unreadable path both come back as an empty string, so callers
// need a single test.
std::string CRecordDialog::AudioFolder()
{
    CProfileManager* profiles = GetProfileManager();
    return profiles != nullptr ? profiles->ProfileForAudioFile() : std::string();
}

CRect CRecordDialog::GraphRect() const
{
    CRect rect;
    if (CWnd* frame = GetDlgItem(IDC_REC_GRAPH)) {
        // GetWindowRect answers in screen coordinates, while painting, invalidating and the mouse
        // points use the dialog's own, hence the conversion.
        frame->GetWindowRect(&rect);
        ScreenToClient(&rect);
    }
    return rect;
}

// ---- The graph ----

void CRecordDialog::DrawEmptyGraph()
{
    std::vector<GraphPoint> silence(kSamplesPerRecording);
    for (std::size_t i = 0; i < silence.size(); ++i)
        silence[i] = GraphPoint{SampleTime(i), 0};
    // The local vector may go out of scope afterwards because the plot keeps its own copy of the
    // points.
    SetupGraph(silence, {}, {});
    RedrawGraph();
}

// audio must hold at least one point, since its first and last x become the X range. upper and
// lower are filled together or both left empty: only upper is tested. The Y range is symmetrical,
// so a kYRanges entry of r gives an axis from -r to r.
void CRecordDialog::SetupGraph(const std::vector<GraphPoint>& audio, const std::vector<GraphPoint>& upper,
                               const std::vector<GraphPoint>& lower)
{
    SeriesDesc series[3];
    int count = 0;
    series[count++] = {static_cast<int>(audio.size()), "", kAudioColour, audio.data()};
    if (!upper.empty()) {
        series[count++] = {static_cast<int>(upper.size()), "", kTriggerColour, upper.data()};
        series[count++] = {static_cast<int>(lower.size()), "", kTriggerColour, lower.data()};
    }
    const double range = kYRanges[m_nCurrentYRange];
    m_graph.SetupGraph(1, count, "", "Sec", "", audio.front().x, audio.back().x, -range, range, series);
}

void CRecordDialog::DrawRecording(const std::string& path)
{
    RecordedSamples read = ReadRecordedSamples(path, kSamplesPerRecording);
    if (!read.error.empty()) {
        log_message(2, "DrawRecording: %s: %s", path.c_str(), read.error.c_str());
        std::error_code sizeError;
        // The error_code overloads keep a file system failure from throwing out of the handler. If
        // the size cannot be read, file_size returns the largest possible value, which is not
        // below the header size, so the box says "Failed to open".
        const bool opened = std::filesystem::exists(path, sizeError);
        const bool empty = opened && std::filesystem::file_size(path, sizeError) < WAV_HEADER_SIZE;
        MessageBox(Format(opened && empty ? "Empty file %s" : "Failed to open file %s", path.c_str()).c_str());
        return;
    }
    std::vector<GraphPoint> audio(read.samples.size());
    std::vector<GraphPoint> upper;
    std::vector<GraphPoint> lower;
    for (std::size_t i = 0; i < read.samples.size(); ++i) {
        audio[i] = GraphPoint{SampleTime(i), static_cast<double>(read.samples[i])};
        // The trigger value is a peak-to-peak height, so half goes on either side of zero: 1000
        // gives lines at 500 and -500. Integer division truncates towards zero, so 1001 gives the
        // same pair. Zero leaves both vectors empty and no lines are drawn.
        if (m_triggerValue != 0) {
            upper.push_back(GraphPoint{SampleTime(i), static_cast<double>(m_triggerValue / 2)});
            lower.push_back(GraphPoint{SampleTime(i), static_cast<double>(-m_triggerValue / 2)});
        }
    }
    // This comes ahead of SetupGraph, which takes its Y range from m_nCurrentYRange.
    if (m_yAxisDynamic)
        SelectYScale(read.Peak());
    // A recording whose spread stays below the trigger value is deleted and the previous graph
    // stays on screen. With a trigger of 1000, samples from -300 to 600 spread over 900 and are
    // dropped, while -400 to 600 reaches 1000 and is kept. The empty test also protects
    // SetupGraph, which needs a first and a last point.
    if (static_cast<int>(read.largest) - static_cast<int>(read.smallest) < m_triggerValue || audio.empty()) {
        std::error_code removeError;
        std::filesystem::remove(path, removeError);
        return;
    }
    SetupGraph(audio, upper, lower);
    if (m_playSound)
        PlaySoundThread(path);
    RedrawGraph();
}

void CRecordDialog::RedrawGraph()
{
    CRect rect = GraphRect();
    m_graph.DrawHome(rect.left, rect.top, rect.right, rect.bottom);
    // FALSE skips erasing the background, which would flicker before the picture is copied over
    // it. UpdateWindow then paints at once instead of waiting for the message queue.
    InvalidateRect(&rect, FALSE);
    UpdateWindow();
}

void CRecordDialog::PaintGraph(CDC& dc)
{
    if (const CBitmap* picture = m_graph.GetMetaFile()) {
        CRect rect = GraphRect();
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        memory.SelectObject(const_cast<CBitmap*>(picture));
        // The picture is as large as the dialog's client area, not the graph frame, so the source
        // offset equals the destination offset. Before the first draw there is no picture and
        // nothing is copied.
        dc.BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &memory, rect.left, rect.top, SRCCOPY);
    }
    // The band goes on last, or the picture would cover it.
    m_band.Draw(dc);
}

void CRecordDialog::SetBusyIcon(BOOL busy)
{
    m_stateIcon.SetIcon(LoadIconResource(busy ? IDI_RECORD_BUSY : IDI_RECORD_IDLE));
}

void CRecordDialog::EnableSaveFilesMenu(BOOL enable)
{
    if (CMenu* menu = GetMenu()) {
        menu->EnableMenuItem(ID_REC_SAVE_FILES, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
        DrawMenuBar();
    }
}

// ---- Menu ----

void CRecordDialog::OnZoomIn()
{
    CRect rect = GraphRect();
    m_graph.ZoomIn(rect.left, rect.top, rect.right, rect.bottom);
    InvalidateRect(&rect, FALSE);
}

void CRecordDialog::OnZoomOut()
{
    CRect rect = GraphRect();
    m_graph.ZoomOut(rect.left, rect.top, rect.right, rect.bottom);
    InvalidateRect(&rect, FALSE);
}

void CRecordDialog::OnOriginalSize()
{
    CRect rect = GraphRect();
    m_graph.DrawHome(rect.left, rect.top, rect.right, rect.bottom);
    InvalidateRect(&rect, FALSE);
}

// The dialog object is reused, so both of its values are loaded before it opens. Cancel leaves
// m_triggerValue alone, and OK does not redraw the current graph.
void CRecordDialog::OnTriggerValue()
{
    m_triggerDlg.m_currentValue = m_triggerValue;
    m_triggerDlg.m_newValue = m_triggerValue;
    if (m_triggerDlg.DoModal() == IDOK)
        m_triggerValue = m_triggerDlg.m_newValue;
}

void CRecordDialog::OnYAxisOptions()
{
    m_yAxisDlg.m_dynamic = m_yAxisDynamic;
    m_yAxisDlg.m_rangeIndex = m_nCurrentYRange;
    if (m_yAxisDlg.DoModal() == IDOK) {
        m_yAxisDynamic = m_yAxisDlg.m_dynamic;
        m_nCurrentYRange = m_yAxisDlg.m_rangeIndex;
    }
}

void CRecordDialog::OnPlaySound()
{
    m_playSound = m_playSound ? 0 : 1;
    if (CMenu* menu = GetMenu())
        menu->CheckMenuItem(ID_REC_PLAY_SOUND, MF_BYCOMMAND | (m_playSound ? MF_CHECKED : MF_UNCHECKED));
}

void CRecordDialog::OnSaveFiles()
{
    // SaveAudioFiles clears m_receivedFiles, so a second save does nothing until that flag is set
    // again.
    if (m_receivedFiles)
        SaveAudioFiles();
}

void CRecordDialog::SaveAudioFiles()
{
    std::string audio = AudioFolder();
    if (audio.empty()) {
        MessageBox("Save Audio Files:\nCan't read profile path for audio from registry", "Audio Monitoring Error",
                   MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    // The stamp holds day, month name and time, such as 05_Mar_14-07-09. Hyphens stand between the
    // time parts because Windows does not allow colons in file names.
    std::strftime(stamp, sizeof stamp, "%d_%b_%H-%M-%S", &local);
    // The target lies inside the Audio folder that is being saved.
    std::string target = JoinPath(audio, CleanProfileFolderName(m_resourceName) + "_" + stamp);
    CProfileManager::SaveDir(audio, target);
    m_receivedFiles = 0;
    MessageBox(
        Format("Save Audio Files:\nLast Audio Monitoring test file saved in %s directory.", target.c_str()).c_str(),
        "Audio Monitoring", MB_OK | MB_ICONINFORMATION);
}

LRESULT CRecordDialog::OnNotCalibrated(const ReceivedBytes&)
{
    MessageBox("Board is not calibrated, can't perform audio monitoring.\nPlease perform audio calibration first!",
               "Error!", MB_OK | MB_ICONERROR);
    // The dialog closes after the user has dismissed the box, with the same result as a cancel.
    EndDialog(IDCANCEL);
    return 0;
}

// ---- Rubber band ----

void CRecordDialog::OnLButtonDown(UINT, CPoint point)
{
    m_band.Press(GraphRect(), point);
}

void CRecordDialog::OnMouseMove(UINT, CPoint point)
{
    // A move that Drag does not accept causes no repaint. Otherwise the whole graph is repainted,
    // because copying the picture is what wipes out the band's previous outline.
    if (!m_band.Drag(point))
        return;
    CRect rect = GraphRect();
    InvalidateRect(&rect, FALSE);
}

void CRecordDialog::OnLButtonUp(UINT, CPoint point)
{
    CRect rect = GraphRect();
    // Release receives the graph as well as the rectangle, so it can act on the plot; a repaint
    // follows only when it returns true.
    if (!m_band.Release(point, m_graph, rect))
        return;
    InvalidateRect(&rect, FALSE);
}
