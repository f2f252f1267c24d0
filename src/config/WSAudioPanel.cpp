#include "config/WSAudioPanel.h"

#include <utility>

namespace {

// No controls: the record's audio bytes pass through unchanged.
class PassThroughAudioPanel : public IWSAudioPanel {
public:
    BOOL Create(CWnd*) override { return TRUE; }
    CWnd* Window() override { return nullptr; }
    void SetSettings(const WSAudioSettingsData&) override {}
    void GetSettings(const WSAudioSettingsData&) override {}
    BOOL ValidateSettings() override { return TRUE; }
    void SetDefaultValues() override {}
    void EnableControls(BOOL) override {}
};

// A function-local static is built on first use, so installing a factory during static
// initialisation also works.
WSAudioPanelFactory& InstalledFactory()
{
    static WSAudioPanelFactory factory;
    return factory;
}

}  // namespace

void SetWSAudioPanelFactory(WSAudioPanelFactory factory)
{
    InstalledFactory() = std::move(factory);
}

bool IsWSAudioPanelInstalled()
{
    return static_cast<bool>(InstalledFactory());
}

std::unique_ptr<IWSAudioPanel> MakeWSAudioPanel()
{
    if (InstalledFactory())
        return InstalledFactory()();
    return std::make_unique<PassThroughAudioPanel>();
}
