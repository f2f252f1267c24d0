// A fresh installation as the set-up script makes it, the program's real main window, and the simulated OMC that
// drops the link: the program reconnects on its own within the reconnect interval, with its sound and no box, also
// when the sounds folder has gone since.
#include "MainWindowFixture.h"

#include "app/ConnectToDlg.h"
#include "comm/LoginData.h"
#include "comm/OmcConnection.h"
#include "peers/SimulatedOmc.h"
#include "platform/Registry.h"

#include <cstdlib>
#include <optional>

namespace mainwindowtest {
namespace {

const std::string kEndOfData("\x03\x16\x03\x00\x00\x00\x00\x00", 8);

std::size_t LoginCount(const peers::SimulatedOmc& omc)
{
    std::size_t count = 0;
    for (const peers::ReceivedFrame& frame : omc.Frames())
        count += frame.Group() == 12 && frame.Id() == 0 ? 1 : 0;
    return count;
}

class OmcReconnectRoadTest : public MainWindowFixture {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        const char* saved = std::getenv("VELDRAN_REGISTRY");
        savedRegistry = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
        home = root / "home";
        std::filesystem::create_directories(home);
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        if (savedRegistry)
            setenv("VELDRAN_REGISTRY", savedRegistry->c_str(), 1);
        else
            unsetenv("VELDRAN_REGISTRY");
        RegistryReload();
    }

    // The set-up script with a home of its own, as on a machine where korla-ct never ran.
    void RunSetUp()
    {
        std::string command = "env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u VELDRAN_REGISTRY HOME='" + home.string() +
                              "' '" KORLA_SETUP_SCRIPT "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        registry = home / ".config" / "korla-ct" / "registry.ini";
        ASSERT_TRUE(std::filesystem::exists(registry));
        setenv("VELDRAN_REGISTRY", registry.c_str(), 1);
        RegistryReload();
    }

    // Logs in as alice through the connect dialog and ends the OMC's data: connected, reconnect loop on.
    void LogIn(peers::SimulatedOmc& omc)
    {
        InstallConnectToOMCDialog();
        ScriptConnectDialog(omc.Address(), "alice", "secret");
        Command(cmd::Login);
        ASSERT_TRUE(omc.WaitForFrame(12, 0));
        ASSERT_TRUE(PumpUntil([] { return GetLoggedInUserData().userType == 6; }));
        ASSERT_TRUE(omc.SendRaw(peers::Frame(kEndOfData)));
        ASSERT_TRUE(PumpUntil([&] { return window->GetStatusText(PANE_OMC) == "User alice connected to OMC"; }));
        RemoveConnectToOMCDialog();
    }

    // The OMC drops the link; within the reconnect interval (and a margin for a loaded machine) the program logs
    // in again by itself, and the end of the OMC's data connects it again.
    void DropAndExpectReconnect(peers::SimulatedOmc& omc, int connections)
    {
        const std::size_t logins = LoginCount(omc);
        omc.CloseConnection();
        ASSERT_TRUE(PumpUntil([&] { return window->GetStatusText(PANE_OMC) == "Trying to reconnect to OMC . . ."; }));
        ASSERT_TRUE(PumpUntil([&] { return omc.Connections() >= connections && LoginCount(omc) > logins; },
                              static_cast<int>(OMC_RECONNECT_MS) + 5000));
        ASSERT_TRUE(omc.SendRaw(peers::Frame(kEndOfData)));
        EXPECT_TRUE(PumpUntil([&] { return window->GetStatusText(PANE_OMC) == "User alice connected to OMC"; }));
        EXPECT_EQ(GetOMCConnectionState(), OMC_STATE_CONNECTED);
    }

    std::optional<std::string> savedRegistry;
    std::filesystem::path home;
    std::filesystem::path registry;
};

TEST_F(OmcReconnectRoadTest, AFreshInstallationReconnectsToTheOmcByItselfWithItsSoundAndNoBox)
{
    RunSetUp();
    SetInstallFolderReader(nullptr);
    const std::filesystem::path install = home / ".local" / "share" / "korla-ct" / "Install";
    ASSERT_EQ(ReadInstallFolder(), install.string());
    EXPECT_TRUE(std::filesystem::is_directory(install / "Sounds"));

    peers::SimulatedOmc omc(peers::LoopbackAddressFor(TestName()));
    ASSERT_TRUE(omc.Listening());
    MakeWindow();
    SetProfileFolderReader(nullptr);
    OpenWindow();
    LogIn(omc);
    boxes->Clear();

    DropAndExpectReconnect(omc, 2);
    EXPECT_EQ(boxes->Count(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return !sound->Played().empty(); }));
    EXPECT_EQ(sound->Played().front(), (install / "Sounds" / "Ding.wav").string());

    // The sounds folder gone: the next drop is logged, and the program reconnects all the same.
    std::filesystem::remove_all(install / "Sounds");
    DropAndExpectReconnect(omc, 3);
    EXPECT_EQ(boxes->Count(), 0u);
    SetACPLoop(0);
}

}  // namespace
}  // namespace mainwindowtest
