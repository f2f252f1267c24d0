/*
 * Supplies the fallback that `AdminMainWindow()` callers get until a real main window is
 * installed. Questions are answered with null or FALSE, and a request for one of the system-load
 * dialogs leaves only a log line, so windows can run without a main window.
 */
#include "admin/AdminMainWindow.h"

#include "baselib/log_core.h"

namespace {

class NoMainWindow : public IAdminMainWindow {
public:
    CWnd* MenuOwner() override { return nullptr; }
    void SetCurrentResource(ResourceDBIter, BOOL) override {}
    // The flag is left as the caller set it, so only the FALSE return tells that there is no
    // answer.
    BOOL IsResourceNameShown(ResourceDBIter, BOOL&) override { return FALSE; }
    void UpdateResourceContextMenu(ResourceDBIter, CMenu*) override {}
    void ApplyMenuCommandPermission(CMenu*, UINT) override {}
    BOOL ChooseResource(CWnd*, std::string&, int&) override { return FALSE; }
    void PlayProfileSound(const char*) override {}
    void OpenReleaseLoadDlg(ResourceDBIter, BOOL) override { NoWindow("release load"); }
    void OpenSystemParamsLoadDlg(ResourceDBIter, BOOL) override { NoWindow("system parameters load"); }
    void OpenAudioKeyDlg(ResourceDBIter, BOOL) override { NoWindow("audio key load"); }

private:
    static void NoWindow(const char* what) { log_message(2, "The %s dialog has no main window to open it", what); }
};

}  // namespace

std::shared_ptr<IAdminMainWindow> DefaultService<IAdminMainWindow>::Make()
{
    return std::make_shared<NoMainWindow>();
}
