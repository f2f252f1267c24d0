/*
 * Fetches a recording from a unit over FTP into a local file with an unused name, and picks the
 * graph's Y range from a recording's peak. The fetch builds the local path, logs in with the
 * stored site's user and password, changes to the unit's log folder and copies the file, logging
 * each failure. The range choice keeps its state in two members between recordings, so it depends
 * on the order of the calls.
 */
#include "audio/GenAudioMange.h"

#include "baselib/log_core.h"
#include "baselib/profile_folders.h"
#include "comm/OmcGroups.h"
#include "platform/Ftp.h"

#include <cstring>
#include <filesystem>

namespace {

constexpr const char* kUnitLogFolder = "//ata0/Log";

// The field may fill its array without a terminating zero, so the length is bounded by the array
// size.
std::string SiteText(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

}  // namespace

std::string AudioLocalPath(const std::string& folder, const std::string& prefix, std::time_t now)
{
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%d_%b_%Y_%H-%M-%S", &local);
    // The prefix holds names from the OMC or the unit: cleaned, it stays one file name inside the folder.
    std::string base = folder + "/" + CleanProfileFolderName(prefix) + "_" + stamp;
    std::string path = base + ".wav";
    std::error_code error;
    // A failing existence test counts as "not there" and ends the search; it also stops after
    // "_9999".
    for (int n = 2; std::filesystem::exists(path, error) && n < 10000; ++n)
        path = base + "_" + std::to_string(n) + ".wav";
    return path;
}

BOOL GenAudioMange::FTPGetAudioFile(const std::string& remoteName, std::string& localPath, const std::string& folder,
                                    const std::string& prefix, const std::string& unitIp)
{
    // Set before connecting, so the caller gets a path even when the result is FALSE and no file
    // was fetched.
    localPath = AudioLocalPath(folder, prefix, std::time(nullptr));
    FtpSiteInfo site = GetGUFtpSite();
    FtpLogin login;
    login.host = unitIp;
    login.port = INTERNET_DEFAULT_FTP_PORT;
    login.user = SiteText(site.userName, sizeof site.userName);
    login.password = SiteText(site.password, sizeof site.password);
    login.agent = "KTRN_Calibration";

    std::unique_ptr<IFtpConnection> connection;
    std::string errorText;
    RunFtpCall([&] { connection = FtpConnect(login, errorText); });
    if (!connection) {
        log_error("InternetException!  %.1024s", errorText.c_str());
        return FALSE;
    }
    log_message(4, "Before GetFile: file_nameFrom %s, file_nameTo %s from IP - %s", remoteName.c_str(),
                localPath.c_str(), unitIp.c_str());
    BOOL result = FALSE;
    BOOL changed = FALSE;
    RunFtpCall([&] { changed = connection->SetCurrentDirectory(kUnitLogFolder); });
    if (!changed) {
        log_error("Failed to set %s directory on %s", kUnitLogFolder, unitIp.c_str());
    } else {
        RunFtpCall([&] { result = connection->GetFile(remoteName, localPath, FtpTransferControl{}); });
        if (!result)
            log_error("Failed to get fileNameFrom %s, to file_nameTo %s from %s, . Returned with error %d",
                      remoteName.c_str(), localPath.c_str(), unitIp.c_str(),
                      static_cast<int>(connection->GetLastError()));
    }
    connection.reset();
    log_message(4, "FtpConnection was closed");
    return result;
}

void GenAudioMange::SelectYScale(int peak)
{
    // A peak above the largest range keeps this last index.
    int index = kYRangeCount - 1;
    for (int i = 0; i < kYRangeCount; ++i) {
        if (kYRanges[i] >= peak) {
            index = i;
            break;
        }
    }
    // With range 4 current, a peak of 2000 asks for index 1: five such calls only count, the sixth
    // switches. A recording that needs the current range or a larger one sets the count back to 0.
    if (index < m_nCurrentYRange && m_nDownCount < kDownCountLimit) {
        ++m_nDownCount;
        return;
    }
    m_nCurrentYRange = index;
    m_nDownCount = 0;
}
