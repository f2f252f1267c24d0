// A simulated FTP server serving a folder of the test, set up as the OMC's and the units' FTP site, with scripted
// boxes and a log capture; helpers to write and read files byte for byte.
#pragma once

#include "comm/OmcGroups.h"
#include "peers/FtpTestFiles.h"
#include "peers/SimulatedFtp.h"
#include "peers/SimulatedOmc.h"
#include "support/LogCapture.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace ftptest {

namespace fs = std::filesystem;

// Gives a test a simulated FTP server of its own and the helpers to compare folder trees. SetUp
// makes a server folder and a local folder, starts the server on the first, installs an FTP
// service made for it and enters the same credentials for both sites. The test then works on the
// two folders and reads the results through FolderContents, SameFiles and HasBox. TearDown first
// searches the log and the boxes for the password, then takes the pieces down before the folders
// go.
inline constexpr const char* kUser = "ktrn";
inline constexpr const char* kPassword = "omc-Secret9";

using peers::RandomBytes;
using peers::ReadAll;
using peers::WriteAll;

// Every file below folder, by path relative to it, with its bytes.
inline std::map<std::string, std::string> FolderContents(const fs::path& folder)
{
    // A folder that cannot be opened gives an empty map instead of an exception, so a missing
    // folder compares equal to an empty one.
    std::map<std::string, std::string> contents;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file())
            contents[fs::relative(entry.path(), folder).string()] = ReadAll(entry.path());
    return contents;
}

// Equal file sets, reported by name and size only (file contents are binary).
inline ::testing::AssertionResult SameFiles(const std::map<std::string, std::string>& actual,
                                            const std::map<std::string, std::string>& expected)
{
    // Names and bytes are both compared here; two files of equal size but different content fail,
    // though the message shows the same sizes for both.
    if (actual == expected)
        return ::testing::AssertionSuccess();
    auto describe = [](const std::map<std::string, std::string>& files) {
        std::string text;
        for (const auto& [name, bytes] : files)
            text += " " + name + "(" + std::to_string(bytes.size()) + ")";
        return text;
    };
    return ::testing::AssertionFailure() << "files:" << describe(actual) << "\n expected:" << describe(expected);
}

class FtpSiteFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The process id keeps test processes running side by side out of each other's folders.
        base = fs::path(KORLA_TEST_OUTPUT_DIR) / "ftp-sysload" / (name + "-" + std::to_string(getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "server");
        fs::create_directories(base / "local");
        server = std::make_unique<peers::SimulatedFtp>(peers::LoopbackAddressFor("FtpSysload" + name), base / "server",
                                                       kUser, kPassword);
        ASSERT_TRUE(server->Listening());
        service = std::make_unique<ScopedService<IFtpService>>(peers::MakeFtpServiceFor(*server));
        SetFtpSiteCredentials(server->Address(), kUser, kPassword, FTP_SITE_OMC);
        SetFtpSiteCredentials(server->Address(), kUser, kPassword, FTP_SITE_GU);
        boxes = std::make_unique<ScriptedMessageBoxes>(IDOK);
    }
    void TearDown() override
    {
        for (const std::string& line : log.Lines())
            EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
        for (const RecordedMessageBox& box : boxes->Requests())
            EXPECT_EQ(box.request.text.find(kPassword), std::string::npos) << box.request.text;
        // The service was made for this server, so it is released and the credentials are cleared
        // before the server stops; the folder it serves goes last.
        boxes.reset();
        service.reset();
        SetFtpSiteCredentials(0, "", "", FTP_SITE_OMC);
        SetFtpSiteCredentials(0, "", "", FTP_SITE_GU);
        server->Stop();
        fs::remove_all(base);
    }

    bool HasBox(const std::string& text) const
    {
        // The whole text must match, line breaks included; a part of it is not enough.
        for (const RecordedMessageBox& box : boxes->Requests())
            if (box.request.text == text)
                return true;
        return false;
    }

    fs::path base;
    // A plain member, so capturing begins before SetUp and covers the start of the server as well.
    LogCapture log;
    std::unique_ptr<peers::SimulatedFtp> server;
    std::unique_ptr<ScopedService<IFtpService>> service;
    std::unique_ptr<ScriptedMessageBoxes> boxes;
};

}  // namespace ftptest
