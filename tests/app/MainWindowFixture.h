// Test support for the main window: temporary profile and installation folders, scripted boxes, a recording sound
// service and program launcher, and the window made modeless (its template and OnInitDialog as in the program).
#pragma once

#include "app/AdminpnlDlg.h"
#include "baselib/install_folders.h"
#include "comm/OmcMainWindow.h"
#include "database/RoutingTblIterator.h"
#include "platform/ProcessLauncher.h"
#include "platform/Sound.h"
#include "support/DialogDriver.h"
#include "support/ScriptedMessageBoxes.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mainwindowtest {

class RecordingSound : public ISoundService {
public:
    BOOL Play(const std::string& path, UINT) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_played.push_back(path);
        return TRUE;
    }
    std::vector<std::string> Played() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_played;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_played;
};

class RecordingLauncher : public IProgramLauncherService {
public:
    bool Launch(const LaunchRequest& request) override
    {
        program = request.program;
        arguments = request.arguments;
        ++starts;
        return true;
    }
    // A watched program ends at once with the outcome set.
    bool LaunchWatched(const LaunchRequest& request, LaunchDone done) override
    {
        Launch(request);
        if (done)
            done(outcome);
        return true;
    }
    std::string program;
    std::vector<std::string> arguments;
    int starts = 0;
    LaunchOutcome outcome;
};

std::string TestName();

// Scripts the next connect dialog: the OMC address (network order), the login name and password, then OK.
void ScriptConnectDialog(std::uint32_t omcNet, const char* name, const char* password);

class MainWindowFixture : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // Makes the window object (its objects, no window yet). withProfile false: the profile folder is not known.
    void MakeWindow(bool withProfile = true);
    // Makes its window: the template, OnInitDialog, the bars and the unit links of the unit table.
    void OpenWindow();
    // Runs the shutdown routine (answering its questions with Yes) and destroys the window.
    void CloseWindow();
    CRoutingTblIterator& Db() { return *GetRoutingTblIterator(); }
    // Clicks the row of the named resource in the real unit tree, as the operator selects it; the tree is filled from
    // the database first when it does not show the row yet. False when it shows no such row.
    bool ClickTreeResource(const std::string& name);
    // Adds a unit with the id (host order) and address (network order) to the unit table.
    void AddUnit(WORD id, DWORD ipNet);
    // Logs in as alice through the Login command, the connect dialog answered with the OMC's address; waits until
    // the OMC's login reply was handled.
    void LogIn(std::uint32_t omcNet);
    UINT MenuState(UINT id);
    LRESULT Command(UINT id);
    HWND Hwnd() { return window->GetSafeHwnd(); }

    std::filesystem::path root;
    std::filesystem::path profileDir;
    std::filesystem::path installDir;
    std::unique_ptr<ScriptedMessageBoxes> boxes;
    std::shared_ptr<RecordingSound> sound = std::make_shared<RecordingSound>();
    std::shared_ptr<ISoundService> programSound;  // the player the program installed
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    std::unique_ptr<CAdminpnlDlg> window;

protected:
    // The window object MakeWindow makes: this program's main window.
    virtual std::unique_ptr<CAdminpnlDlg> NewWindow() { return std::make_unique<CAdminpnlDlg>(); }
};

// A main window whose unit links are quick: reply waits take a tenth of their time and a lost unit is reconnected
// after 300 ms. The test's simulated peers are let go (ReleasePeers) after the window has shut down, then the unit
// views' state is reset.
class QuickUnitLinksFixture : public MainWindowFixture {
public:
    void SetUp() override;
    void TearDown() override;

protected:
    virtual void ReleasePeers() {}
    // The territory the units of these tests stand in: region 1 "North Region", county 11 "Lake County", PSAP 101
    // "Harbour" at the place given.
    void AddHarbourTerritory(double latitude = 0, double longitude = 0);
    // Add Gateway Unit with the address typed into the add-unit dialog.
    void AddByAddress(DWORD ipNet);
};

}  // namespace mainwindowtest
