#include "config/ConfigFile.h"

#include "baselib/log_core.h"
#include "platform/Format.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace
{

bool WriteBlock(std::FILE* file, const void* block, std::size_t size, std::size_t& byteCount, const char* name)
{
    std::size_t written = std::fwrite(block, 1, size, file);
    byteCount += written;
    if (written != size) {
        log_error("WriteDBConfigAndTRCConfigToFile: fwrite failed for %s (%zu of %zu bytes)", name, written, size);
        return false;
    }
    return true;
}

bool SeekTo(std::FILE* file, long offset, int whence, const char* failureText)
{
    if (std::fseek(file, offset, whence) != 0) {
        log_error("%s", failureText);
        return false;
    }
    return true;
}

// Reads until size bytes were read or the file ends; returns what was read.
std::size_t ReadUpTo(std::FILE* file, void* block, std::size_t size)
{
    return std::fread(block, 1, size, file);
}

void RemoveQuietly(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace

std::string GetConfigFileName(const std::string& folder, int unitIdHost, const std::string& unitIpText)
{
    std::filesystem::path path(folder);
    path /= Format("%d-%s.cfg", unitIdHost, unitIpText.c_str());
    return path.string();
}

bool WriteDBConfigAndTRCConfigToFile(std::FILE* file, const DBConfigUpdate& record, const RadioDBConfigData& radio,
                                     const sGuRadioBtnsDescr& buttons, std::size_t& byteCount)
{
    byteCount = 0;
    if (!WriteBlock(file, &record, sizeof record, byteCount, "DBConfigUpdate"))
        return false;
    if (!SeekTo(file, 0, SEEK_END, "WriteDBConfigAndTRCConfigToFile: Fseek failed after DBConfigUpdate"))
        return false;
    if (!WriteBlock(file, &radio, sizeof radio, byteCount, "RadioDBConfigData"))
        return false;
    if (!SeekTo(file, static_cast<long>(CONFIG_FILE_SIZE_NO_BUTTONS), SEEK_SET,
                "WriteDBConfigAndTRCConfigToFile: Fseek failed after sResourceDbTrcTones"))
        return false;
    if (!WriteBlock(file, &buttons, sizeof buttons, byteCount, "sGuRadioBtnsDescr"))
        return false;
    if (!SeekTo(file, static_cast<long>(CONFIG_FILE_SIZE_COMPLETE), SEEK_SET,
                "WriteDBConfigAndTRCConfigToFile: Fseek failed after sGuRadioBtnsDescr"))
        return false;
    // The writes are buffered: a full disk may show only now.
    if (std::fflush(file) != 0) {
        log_error("WriteDBConfigAndTRCConfigToFile: fflush failed (%s)", std::strerror(errno));
        return false;
    }
    return true;
}

bool ReadDBConfigAndTRCConfigFromFile(std::FILE* file, DBConfigUpdate& record, RadioDBConfigData& radio,
                                      sGuRadioBtnsDescr& buttons, std::size_t& byteCount)
{
    // The blocks are read into a buffer of their own and handed out only when the file is accepted.
    std::vector<BYTE> data(CONFIG_FILE_SIZE_COMPLETE, 0);
    BYTE* recordPart = data.data();
    BYTE* radioPart = recordPart + CONFIG_FILE_SIZE_RECORD_ONLY;
    BYTE* buttonsPart = recordPart + CONFIG_FILE_SIZE_NO_BUTTONS;

    byteCount = ReadUpTo(file, recordPart, sizeof(DBConfigUpdate));
    if (byteCount < sizeof(DBConfigUpdate)) {
        log_error("ReadDBConfigAndTRCConfigFromFile: fread failed after DBConfigUpdate");
        return false;
    }

    std::size_t radioRead = ReadUpTo(file, radioPart, sizeof(RadioDBConfigData));
    byteCount = CONFIG_FILE_SIZE_RECORD_ONLY + radioRead;

    if (radioRead == sizeof(RadioDBConfigData)) {
        std::size_t buttonsRead = ReadUpTo(file, buttonsPart, sizeof(sGuRadioBtnsDescr));
        byteCount += buttonsRead;
        if (buttonsRead != sizeof(sGuRadioBtnsDescr) && buttonsRead != 0) {
            log_error("ReadDBConfigAndTRCConfigFromFile: fread failed after sGuRadioBtnsDescr");
            return false;
        }
        std::memcpy(&record, recordPart, sizeof record);
        std::memcpy(&radio, radioPart, sizeof radio);
        if (buttonsRead == 0)
            PrepareNewRadioButtonsStruct(record, radio, buttons);
        else
            std::memcpy(&buttons, buttonsPart, sizeof buttons);
        return true;
    }
    if (radioRead == TRC_TONE_RECORDS_SIZE) {
        std::memcpy(&record, recordPart, sizeof record);
        std::memcpy(&radio, radioPart, TRC_TONE_RECORDS_SIZE);
        return true;
    }
    if (radioRead == 0) {
        std::memcpy(&record, recordPart, sizeof record);
        return true;
    }
    log_error("ReadDBConfigAndTRCConfigFromFile: fread failed after RadioDBConfigData");
    return false;
}

bool SaveConfigFile(const std::string& path, const DBConfigUpdate& record, const RadioDBConfigData& radio,
                    const sGuRadioBtnsDescr& buttons)
{
    std::string tempPath = path + ".XXXXXX";
    int fd = mkstemp(tempPath.data()); // owner-only: the record holds the sites' pre-shared keys
    if (fd < 0) {
        log_error("SaveConfigFile: can't create a file beside %s (%s)", path.c_str(), std::strerror(errno));
        return false;
    }
    FilePtr file(fdopen(fd, "w+b"));
    if (!file) {
        close(fd);
        RemoveQuietly(tempPath);
        log_error("SaveConfigFile: can't open %s (%s)", tempPath.c_str(), std::strerror(errno));
        return false;
    }

    std::size_t byteCount = 0;
    bool written = WriteDBConfigAndTRCConfigToFile(file.get(), record, radio, buttons, byteCount) &&
                   byteCount == CONFIG_FILE_SIZE_COMPLETE && fsync(fileno(file.get())) == 0;
    bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed) {
        RemoveQuietly(tempPath);
        log_error("SaveConfigFile: writing %s failed, the file is left as it was", path.c_str());
        return false;
    }
    if (std::rename(tempPath.c_str(), path.c_str()) != 0) {
        log_error("SaveConfigFile: can't replace %s (%s)", path.c_str(), std::strerror(errno));
        RemoveQuietly(tempPath);
        return false;
    }
    return true;
}

FilePtr OpenConfigFile(const std::string& path)
{
    return FilePtr(std::fopen(path.c_str(), "rb"));
}
