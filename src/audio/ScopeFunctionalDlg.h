// CScopeFunctionalDlg: the "Radio Audio Monitoring" sheet. The main window owns one for its lifetime and runs it
// modally; it passes results and audio-settings replies from the main window to its pages and panels, lets the
// operator pick a channel's resource, sends the scope test requests the pages prepare and keeps the operator from
// leaving a page while its test runs.
#pragma once

#include "audio/AudioMessages.h"
#include "audio/AudioResourcePicker.h"
#include "audio/ScopeFuncMonitor.h"
#include "audio/ScopeFuncTuneDlg.h"
#include "platform/PropertySheet.h"

#include <memory>
#include <string>

class CScopeFunctionalDlg : public CPropertySheet {
public:
    explicit CScopeFunctionalDlg(AudioResourcePickerFactory pickerFactory = nullptr);
    ~CScopeFunctionalDlg() override;

    // The resource the next ApplyPreselectedResource puts into channel A (resourceId in host order, -1 = none).
    void SetPreselectedResource(int resourceId, const std::string& name);
    void ApplyPreselectedResource();
    void CloseChildDialogs();

    CScopeFuncMonitor& ScopePage() { return m_scopePage; }
    CScopeFuncTuneDlg& TunePage() { return m_tunePage; }

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnTabSelChanged(int index) override;

    LRESULT OnDrawAudioTest(const ReceivedBytes& result);
    LRESULT OnSendScopeTest(const WParamValue<int>& page);
    LRESULT OnSelectResource(const WParamValue<int>& page);
    LRESULT OnAudioSettings(const ReceivedBytes& reply);
    LRESULT OnRedirectAudioStream(const ReceivedBytes& reply);

    DECLARE_MESSAGE_MAP()

private:
    void HandleDrawAudioTest(const BYTE* record, std::size_t size);
    void SendScopeTest(CScopeFuncMonitor& page);
    void SendScopeTest(CScopeFuncTuneDlg& page);
    // Completes a page's request with its panels' parts and sends it. CHANNEL_FILLED when it went out, else what the
    // refusing panel (refused: its index) answered.
    int SendScopeTest(BYTE* request, CAudioGraph* const panels[2], int& refused);
    void SelectTxResource();
    void AssignResource(CAudioGraph& panel, CAudioGraph& other, WORD resIdNet, const std::string& name);
    IAudioResourcePicker* Picker();

    CScopeFuncMonitor m_scopePage;
    CScopeFuncTuneDlg m_tunePage;
    short m_preselectedId = -1;
    std::string m_preselectedName;
    AudioResourcePickerFactory m_pickerFactory;
    std::unique_ptr<IAudioResourcePicker> m_picker;
};
