// CScopeFuncMonitor: the "Scope Test" page of the monitoring sheet. The operator switches on one or two channels,
// chooses the trigger channel, the trigger level and the test duration and starts one capture; each channel panel
// draws the recording its unit reports.
#pragma once

#include "audio/AudioGraph.h"
#include "audio/AudioMessages.h"
#include "audio/ScopeTestRecords.h"
#include "platform/PropertyPage.h"

#include <string>

constexpr UINT IDD_SCOPE_TEST_PAGE = 817;
constexpr int IDC_ST_SOURCE_CHANNEL = 5100;
constexpr int IDC_ST_TRIGGER_LEVEL = 5102;
constexpr int IDC_ST_PANEL_A = 5113;
constexpr int IDC_ST_PANEL_B = 5114;
constexpr int IDC_ST_DURATION = 5116;

constexpr UINT_PTR SCOPE_TIMER_A = 1;
constexpr UINT_PTR SCOPE_TIMER_B = 2;
constexpr UINT SCOPE_REPLY_TIMEOUT_MS = 65000;
constexpr int SCOPE_MAX_TRIGGER_LEVEL = 32767;

class CScopeFuncMonitor : public CPropertyPage {
public:
    // sheet: the window that completes and sends the requests and picks resources.
    explicit CScopeFuncMonitor(CWnd* sheet = nullptr);
    ~CScopeFuncMonitor() override;

    void Reset();
    // The time() of the running capture; 0 = not waiting.
    DWORD Sequence() const { return m_sequence; }
    // TRUE while a capture runs (Start disabled).
    BOOL IsRunning() const;
    CAudioGraph& PanelA() { return m_panelA; }
    CAudioGraph& PanelB() { return m_panelB; }
    CAudioGraph* AskingPanel() const { return m_askingPanel; }
    CAudioGraph& OtherPanel(const CAudioGraph& panel) { return &panel == &m_panelA ? m_panelB : m_panelA; }
    // The 82-byte request the sheet completes and sends.
    BYTE* Request() { return m_request; }
    // Start enabled again and the inputs with it (also after a refused request).
    void EnableInputs(BOOL enable);
    int Pending() const { return m_pending; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnStart();
    void OnStop();
    LRESULT OnDrawAudioTest(const ReceivedBytes& copy);
    LRESULT OnSelectResource(const WParamValue<CAudioGraph*>& panel);
    LRESULT OnChannelDone(const WParamValue<UINT_PTR>& slot);
    LRESULT OnDirectionChanged(const WParamValue<CAudioGraph*>& changed);
    LRESULT OnStopTest(const NoPayload&);
    void OnTimer(UINT_PTR id);

    DECLARE_MESSAGE_MAP()

private:
    BOOL ValidateStart();
    template <class Message> void PostToSheet(const Message& message);
    void StopTimer(UINT_PTR id);
    void ChannelDone(UINT_PTR slot);
    void Finish();
    void ApplyPanelsOnState();
    CAudioGraph& Panel(int channel) { return channel == 0 ? m_panelA : m_panelB; }

    CWnd* m_sheet = nullptr;
    std::string m_triggerLevel;
    DWORD m_sequence = 0;
    BYTE m_request[SCOPE_TEST_REQUEST_SIZE] = {};
    CAudioGraph* m_askingPanel = nullptr;
    CAudioGraph m_panelA;
    CAudioGraph m_panelB;
    int m_pending = 0;
    UINT_PTR m_timers[2] = {0, 0};
};
