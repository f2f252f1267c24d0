// The main window's handlers of what the links hand on: the real main window, open for the whole run on an offscreen
// screen, and one received body per input fed on a worker thread (as the links' threads do) through the OMC group
// dispatcher, the unit frame handler or the unit messenger's dispatch; the GUI thread handles what they send and,
// once the worker is done, what they posted. The first input byte picks the path (0 OMC, 1 unit frame, 2 unit
// datagram); the rest is the body, in a block of exactly its length (a datagram's with the NUL the messenger puts
// after it). The login answers (group 12) are left to the dispatcher's own target: an accepted one would load a
// profile. The unit of kUnitIpText is in the window's unit table with a request outstanding (stamp kUnitStamp, also
// the pending configuration-request time), a territory reply and a server-mode change are pending, so the accepting
// paths are reachable. Boxes are answered with OK; every other modal dialog is cancelled as it opens.
#include "FuzzMessages.h"

#include "app/AdminpnlDlg.h"
#include "app/OpenAppDlg.h"
#include "baselib/install_folders.h"
#include "comm/DeviceTCPClient.h"
#include "comm/OmcClient.h"
#include "comm/OmcGroups.h"
#include "comm/ReplyEvents.h"
#include "comm/UdpMessanger.h"
#include "comm/UnitLinkState.h"
#include "platform/Dialog.h"
#include "platform/ProcessLauncher.h"
#include "platform/Sound.h"

#include <QApplication>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

class SilentSound : public ISoundService {
public:
    BOOL Play(const std::string&, UINT) override { return TRUE; }
};

class NoLauncher : public IProgramLauncherService {
public:
    bool Launch(const LaunchRequest&) override { return true; }
};

void HandleEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

CAdminpnlDlg& OpenMainWindow()
{
    static CAdminpnlDlg* window = nullptr;
    if (window != nullptr)
        return *window;
    static int argc = 1;
    static char name[] = "fuzz_main_window_handlers";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    new QApplication(argc, argv);
    fuzz::InitOnce();
    const std::string install = fuzz::WorkPath("install");
    const std::string profile = fuzz::WorkPath("profile");
    std::filesystem::create_directories(install + "/Sounds");
    std::filesystem::create_directories(install + "/Logs");
    std::filesystem::create_directories(profile);
    SetInstallFolderReader([install] { return install; });
    SetProfileFolderReader([profile] { return profile; });
    SetProgramLauncherService(std::make_shared<NoLauncher>());
    // The splash ends as its timer would end it; any other modal dialog is cancelled.
    SetModalDialogObserver(
        [](CDialog& dialog) { dialog.EndDialog(dialog.GetTemplateId() == IDD_OPEN_APP ? IDOK : IDCANCEL); });
    window = new CAdminpnlDlg();
    SetSoundService(std::make_shared<SilentSound>());
    if (!window->Create(IDD_ADMINPNL_DIALOG))
        fuzz::Fail("the main window did not open");
    window->ShowWindow(SW_SHOW);
    for (int i = 0; i < 50; ++i)
        HandleEvents();
    // The unit is added once the window's unit links have started, so no link runs to it.
    sGuDbRecord unit;
    unit.head.guIdNet = htons(5);
    unit.head.guIpNet = fuzz::UnitIpNet();
    unit.connection.socket = INVALID_SOCKET;
    GetRoutingTblIterator()->InsertGuIntoGUDB(unit);
    return *window;
}

// Runs the handler on a worker while the GUI thread handles what it sends; then the GUI thread handles what was
// posted.
void RunOnWorker(const std::function<void()>& handler)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        handler();
        done = true;
    });
    while (!done.load()) {
        HandleEvents();
        QThread::usleep(50);
    }
    worker.join();
    for (int i = 0; i < 3; ++i)
        HandleEvents();
}

}  // namespace

// The font library keeps its caches for the life of the process, filled when a window first lays out text.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    OpenMainWindow();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    OpenMainWindow();
    if (size < 3)
        return 0;
    const int path = data[0] % 3;
    if (path == 0 && data[1] == USER_LOGON_GRP)
        return 0;
    // An accepted reply clears what was pending: set again for every input.
    SetTerrConfigReplySeqNum(fuzz::kTerritorySequence);
    SetPendingOMCModeChangeIp(fuzz::PendingModeChangeIpNet());
    SetPendingGUConfigRequestTime(fuzz::kUnitStamp);
    GetRoutingTblIterator()->SetAddUpdateResourceFlag(fuzz::UnitIpNet(), fuzz::kUnitStamp);
    fuzz::Body body(data + 1, size - 1, 1);
    switch (path) {
    case 0:
        RunOnWorker([&] { HandleOMCMessage(body.Data(), body.Length()); });
        break;
    case 1:
        RunOnWorker([&] { handleTargetMsg(body.Data(), body.Length(), fuzz::kUnitIpText); });
        break;
    default:
        RunOnWorker([&] { DispatchUnitDatagram(body.Data(), body.Length(), fuzz::UnitIpNet()); });
        break;
    }
    return 0;
}
