// CWSRecordDialog: "Audio Monitoring" of a workstation resource. While running, the unit records one second of the
// workstation's microphone or headset audio at a time; each recording the unit reports saved is fetched by FTP,
// drawn and, with Play Sound on, played here, and the next one is asked for a second later. Missing answers are met
// with new requests. The embedded audio-settings panel shows and changes the workstation's levels.
#pragma once

#include "audio/AudioSettingsDlg.h"
#include "audio/RecordDialog.h"

#include <string>

constexpr UINT IDD_WS_RECORD = 286;
constexpr int IDC_REC_STOP = 1038;
constexpr int IDC_REC_PLAY = 1040;
constexpr int IDC_REC_PANEL_PLACE = 2173;

constexpr UINT REC_TIMER_ICON_MS = 200;
constexpr UINT REC_TIMER_CHECK_MS = 3000;
constexpr UINT REC_TIMER_NEXT_MS = 1000;

class CWSRecordDialog : public CRecordDialog {
public:
    explicit CWSRecordDialog(CWnd* parent = nullptr);
    ~CWSRecordDialog() override;

    // Set by the main window before it runs the dialog.
    void SetTarget(DWORD ipNet, const std::string& name, WORD resIdNet, const std::string& proxyName,
                   const std::string& psapName);

    CAudioSettingsDlg& SettingsPanel() { return m_settingsPanel; }
    const std::string& PsapName() const { return m_psapName; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Enter does not close the dialog.
    void OnOK() override {}
    void OnCancel() override;
    void StopMonitoring() override;

    void StartMonitoring();
    void OnStop();
    void OnHeadset();
    void OnMicrophone();
    void OnSave();
    void OnExit();
    void OnClose();
    void OnPaint();
    void OnTimer(UINT_PTR id);
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnAudioFileReady(const NoPayload&);
    LRESULT OnAudioFileTimeout(const NoPayload&);
    LRESULT OnAudioSettings(const ReceivedBytes& reply);
    LRESULT OnPanelChanged(const NoPayload&);

    DECLARE_MESSAGE_MAP()

private:
    void SendRecordRequest();
    void EnableRunningControls(BOOL running);

    CButton m_stopButton;
    CButton m_playButton;
    CAudioSettingsDlg m_settingsPanel;
    UINT_PTR m_checkTimer = 0;
    BOOL m_checkTimerSet = FALSE;
    BOOL m_fileArrived = FALSE;
    std::string m_proxyName;
    std::string m_psapName;
    // The level bytes of the last settings reply, sent back unchanged beside the speaker level.
    BYTE m_lastLevels[4] = {};
};
