// CRecordDialog: the base of the resource audio monitoring dialogs. It holds the graph of the last recording with
// its zoom and rubber band, the trigger value and the Y-axis options, the Play Sound choice, the saving of the
// received recordings into a time-stamped folder, and the unit's "not calibrated" answer. The monitoring itself
// (requests, fetching, direction) belongs to the dialog that derives from it.
#pragma once

#include "audio/AudioMessages.h"
#include "audio/GenAudioMange.h"
#include "audio/GraphZoomBand.h"
#include "audio/LineGraph.h"
#include "audio/TriggerValueDlg.h"
#include "audio/YAxisDlg.h"
#include "platform/Button.h"
#include "platform/Dialog.h"
#include "platform/Static.h"

#include <string>
#include <vector>

constexpr int IDC_REC_HEADSET = 1035;
constexpr int IDC_REC_MICROPHONE = 1036;
constexpr int IDC_REC_SAVE = 1092;
constexpr int IDC_REC_STATE_ICON = 1098;
constexpr int IDC_REC_GRAPH = 1123;

constexpr UINT IDR_RECORD_MENU = 181;
constexpr UINT ID_REC_ZOOM_IN = 32821;
constexpr UINT ID_REC_ZOOM_OUT = 32822;
constexpr UINT ID_REC_ORIGINAL_SIZE = 32823;
constexpr UINT ID_REC_Y_AXIS = 32826;
constexpr UINT ID_REC_TRIGGER_VALUE = 42913;
constexpr UINT ID_REC_EXIT = 42919;
constexpr UINT ID_REC_SAVE_FILES = 42920;
constexpr UINT ID_REC_PLAY_SOUND = 50001;

constexpr UINT IDI_RECORD_BUSY = 257;
constexpr UINT IDI_RECORD_IDLE = 259;

constexpr UINT_PTR REC_TIMER_ICON = 1;
constexpr UINT_PTR REC_TIMER_CHECK = 2;
constexpr UINT_PTR REC_TIMER_NEXT = 3;

class CRecordDialog : public CDialog, public GenAudioMange {
public:
    static constexpr int kSamplesPerRecording = 8000;
    static constexpr std::size_t kMaxNameChars = 19;

    explicit CRecordDialog(UINT templateId, CWnd* parent = nullptr);
    ~CRecordDialog() override;

    // The workstation resource and its unit.
    void SetTargetUnit(DWORD ipNet, const std::string& name, WORD resIdNet);

    BOOL IsRunning() const { return m_monitoring != 0; }
    int TriggerValue() const { return m_triggerValue; }
    BOOL ReceivedFiles() const { return m_receivedFiles != 0; }
    const CLineGraph& Graph() const { return m_graph; }
    const std::string& ResourceName() const { return m_resourceName; }
    // The graph frame's rectangle in dialog coordinates.
    CRect GraphRect() const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    // The monitoring's own stop (the derived dialog's Stop button).
    virtual void StopMonitoring() { m_monitoring = 0; }

    // Draws an empty recording over the current Y range.
    void DrawEmptyGraph();
    // Reads a fetched recording and draws it (Algorithms steps 3 to 9 of a saved recording).
    void DrawRecording(const std::string& path);
    void PaintGraph(CDC& dc);
    void RedrawGraph();
    void SetBusyIcon(BOOL busy);
    void EnableSaveFilesMenu(BOOL enable);
    // The profile's Audio folder (empty, after its boxes, when it cannot be had).
    std::string AudioFolder();
    void SaveAudioFiles();

    void OnZoomIn();
    void OnZoomOut();
    void OnOriginalSize();
    void OnTriggerValue();
    void OnYAxisOptions();
    void OnPlaySound();
    void OnSaveFiles();
    LRESULT OnNotCalibrated(const ReceivedBytes& message);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);

    DECLARE_MESSAGE_MAP()

    CButton m_headsetButton;
    CButton m_microphoneButton;
    CButton m_saveButton;
    CStatic m_graphFrame;
    CStatic m_stateIcon;
    CLineGraph m_graph;
    CTriggerValueDlg m_triggerDlg;
    CYAxisDlg m_yAxisDlg;
    std::string m_resourceName;
    DWORD m_resourceId = 0;  // the database's 16-bit id as it keeps it
    DWORD m_unitIpNet = 0;
    std::string m_unitIpText;
    int m_monitoring = 0;    // 1 running, 0 stopped
    int m_triggerValue = 0;  // 0 to 32000; 0 = no trigger lines
    int m_yAxisDynamic = 0;  // 1 dynamic, 0 fixed
    int m_receivedFiles = 0;
    UINT_PTR m_iconTimer = 0;
    UINT_PTR m_nextTimer = 0;
    BYTE m_playSound = 0;

private:
    void SetupGraph(const std::vector<GraphPoint>& audio, const std::vector<GraphPoint>& upper,
                    const std::vector<GraphPoint>& lower);

    CGraphZoomBand m_band;
};
