// Test support for the road tests of a unit's recordings: a simulated unit at a loopback address of its own and a
// real FTP server at the same address, which the program's FTP service reaches.
#pragma once

#include "MainWindowFixture.h"

#include "comm/OmcGroups.h"
#include "peers/FtpServerLauncher.h"
#include "peers/SimulatedUnit.h"
#include "platform/Services.h"

#include <filesystem>
#include <memory>
#include <string>

namespace mainwindowtest {

class UnitFtpFixture : public MainWindowFixture {
protected:
    // The unit at the address named after the test, its FTP server (user "ktrn", a password made for the run) with
    // the unit's log folder, and the program's FTP service pointed at it. Called from SetUp.
    void StartUnitWithFtp(const std::string& addressName)
    {
        unitNet = peers::LoopbackAddressFor(addressName);
        unit = std::make_unique<peers::SimulatedUnit>(unitNet);
        ASSERT_TRUE(unit->Listening());
        password = peers::MakeTestPassword();
        ftp = std::make_unique<peers::FtpServerLauncher>(unitNet, root / "unit-ftp", "ktrn", password);
        ASSERT_TRUE(ftp->Running()) << ftp->Failure();
        service = std::make_unique<ScopedService<IFtpService>>(peers::MakeFtpServiceFor(*ftp));
        std::filesystem::create_directories(LogFolder());
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        SetFtpSiteCredentials(0, "", "", FTP_SITE_GU);
        service.reset();
        ftp.reset();
        unit.reset();
    }

    // Where the unit keeps its recordings.
    std::filesystem::path LogFolder() const { return ftp->Root() / "ata0" / "Log"; }
    // The unit's FTP site as the program knows it.
    void GiveUnitFtpSite() { SetFtpSiteCredentials(unitNet, "ktrn", password.c_str(), FTP_SITE_GU); }

    std::uint32_t unitNet = 0;
    std::string password;
    std::unique_ptr<peers::SimulatedUnit> unit;
    std::unique_ptr<peers::FtpServerLauncher> ftp;
    std::unique_ptr<ScopedService<IFtpService>> service;
};

}  // namespace mainwindowtest
