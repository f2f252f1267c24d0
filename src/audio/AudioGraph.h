// CAudioGraph: one channel of a two-channel radio audio test, a child panel of a test page. The operator switches the
// channel on, chooses its resource and direction, sets the unit's gains and zooms the graph; a result for the channel
// is fetched from the unit by FTP and drawn with its trigger line and PTT and COR traces.
#pragma once

#include "audio/AudioMessages.h"
#include "audio/AudioTraces.h"
#include "audio/GenAudioMange.h"
#include "audio/GraphZoomBand.h"
#include "audio/LineGraph.h"
#include "audio/ScopeTestRecords.h"
#include "controls/MySliderCtrl.h"
#include "platform/Button.h"
#include "platform/Dialog.h"
#include "platform/Static.h"

#include <string>

constexpr UINT IDD_AUDIO_GRAPH = 823;
constexpr int IDC_AG_SAVE = 1092;
constexpr int IDC_AG_STATE_ICON = 1098;
constexpr int IDC_AG_HOME = 5072;
constexpr int IDC_AG_GRAPH = 5103;
constexpr int IDC_AG_MODULATOR = 5104;
constexpr int IDC_AG_GROUP = 5109;
constexpr int IDC_AG_DISCRIMINATOR = 5110;
constexpr int IDC_AG_SELECT_RESOURCE = 5117;
constexpr int IDC_AG_RESOURCE_NAME = 5119;
constexpr int IDC_AG_ON = 5124;
constexpr int IDC_AG_ZOOM_IN = 5125;
constexpr int IDC_AG_ZOOM_OUT = 5126;
constexpr int IDC_AG_DISCR_PLACE = 2177;
constexpr int IDC_AG_MOD_PLACE = 2179;
constexpr int IDC_AG_GAIN_SLIDER = 2182;

constexpr UINT IDI_AUDIO_BUSY = 257;
constexpr UINT IDI_AUDIO_IDLE = 259;

// FillChannelRequest's answers.
constexpr int CHANNEL_FILLED = 0;
constexpr int CHANNEL_NO_RESOURCE = 1;
constexpr int CHANNEL_NO_DIRECTION = 2;

class CAudioGraph : public CDialog, public GenAudioMange {
public:
    CAudioGraph();
    ~CAudioGraph() override;

    // Creates the panel over the page's placeholder control with the group box text.
    BOOL CreateOver(CWnd* page, int placeholderId, const char* groupText);

    void ResetChannel();
    void ClearGraph();
    // Fills the 18-byte channel part for channel index 0 (A) or 1 (B).
    int FillChannelRequest(BYTE* part, int index);
    BOOL CheckResourceChosen();
    void EnableChannelControls(BOOL enable);
    void SetBusyIcon(BOOL busy);

    // The page's and the sheet's hands on the channel.
    BOOL IsOn() const { return m_on; }
    // Checks or clears On and applies it as the operator's click does.
    void SetOn(BOOL on);
    // Reads the fields into the members.
    void ReadFields() { UpdateData(TRUE); }
    void ShowFields() { UpdateData(FALSE); }
    WORD ResourceId() const { return m_resourceId; }  // as the system database keeps it; 0 = none
    const std::string& ResourceName() const { return m_resourceName; }
    void SetResource(WORD resIdNet, const std::string& name);
    BOOL IsModulator() const;
    void SetModulator(BOOL modulator);
    // Asks the resource's unit for its audio settings.
    void RequestAudioSettings();
    void EnableSave(BOOL enable);
    void EnableOnBox(BOOL enable);
    BOOL MillivoltMode() const;

    int m_done = 0;

    const CLineGraph& Graph() const { return m_graph; }
    const std::string& LocalPath() const { return m_localPath; }
    CMySliderCtrl& ModulatorSlider() { return m_modSlider; }
    CMySliderCtrl& DiscriminatorSlider() { return m_discrSlider; }
    // The graph's rectangle in panel coordinates.
    CRect GraphRect() const;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    LRESULT OnDrawGraph(const ReceivedBytes& block);
    LRESULT OnAudioSettingsReply(const ReceivedBytes& settings);
    void OnOnClicked();
    void OnSelectResource();
    void OnDirectionChanged();
    void OnZoomIn();
    void OnZoomOut();
    void OnHome();
    void OnSave();
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnHScroll(UINT code, UINT pos, CScrollBar* scrollBar);

    DECLARE_MESSAGE_MAP()

private:
    void DrawGraph(const ScopeResultWrapper& wrapper);
    BOOL DrawGraphInternal();
    void ReportDone();
    void SetupAndDraw(int seriesCount, const SeriesDesc* series, const std::string& yTitle, double xMin, double xMax,
                      double yRange);
    void PlayGraph();
    void SendGains();
    DWORD ResourceUnitIp() const;

    CButton m_saveButton;
    CStatic m_stateIcon;
    std::string m_resourceName;
    WORD m_resourceId = 0;
    CLineGraph m_graph;
    CMySliderCtrl m_modSlider;
    CMySliderCtrl m_discrSlider;
    BYTE m_record[SCOPE_RESULT_SIZE] = {};
    int m_triggerLevel = 0;
    std::string m_title;
    int m_triggerSeries = 1;
    BYTE m_savedSettings[4] = {};
    int m_timerSlot = 0;
    std::string m_localPath;
    int m_on = FALSE;
    BOOL m_millivolt = FALSE;
    BOOL m_busy = FALSE;
    CGraphZoomBand m_band;
};
