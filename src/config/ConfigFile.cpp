/*
 * Stores the three blocks of a unit's configuration as one byte image and reads them back. Saving
 * runs through SaveConfigFile, which has WriteDBConfigAndTRCConfigToFile fill a stream in memory,
 * checks its size and passes the bytes to WriteFileAtomically. For reading, OpenConfigFile
 * supplies the handle and ReadDBConfigAndTRCConfigFromFile tells the form of the file from the
 * point where its data ends. Both directions copy the structs byte for byte, so the byte order of
 * the fields is the caller's concern.
 */
#include "config/ConfigFile.h"

#include "platform/AtomicFile.h"

#include "baselib/log_core.h"
#include "platform/Format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// A short write still adds its bytes to byteCount, so after a failure the count shows how far the
// output got.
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

}  // namespace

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
    // The stream must be empty and at its start on entry: only then is its end at 3969, where the
    // radio block belongs. Older, longer content would push that block behind it.
    if (!SeekTo(file, 0, SEEK_END, "WriteDBConfigAndTRCConfigToFile: Fseek failed after DBConfigUpdate"))
        return false;
    if (!WriteBlock(file, &radio, sizeof radio, byteCount, "RadioDBConfigData"))
        return false;
    if (!SeekTo(file, static_cast<long>(CONFIG_FILE_SIZE_NO_BUTTONS), SEEK_SET,
                "WriteDBConfigAndTRCConfigToFile: Fseek failed after sResourceDbTrcTones"))
        return false;
    if (!WriteBlock(file, &buttons, sizeof buttons, byteCount, "sGuRadioBtnsDescr"))
        return false;
    // The last write already ended here. The position matters for a memory stream, which reports
    // the smaller of its length and its position as its size.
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

    // The length of this read selects the form: 4556 bytes are a whole radio block, 3264 only the
    // tone records (3969 + 3264 = 7233), and 0 a file with the record alone.
    std::size_t radioRead = ReadUpTo(file, radioPart, sizeof(RadioDBConfigData));
    byteCount = CONFIG_FILE_SIZE_RECORD_ONLY + radioRead;

    if (radioRead == sizeof(RadioDBConfigData)) {
        std::size_t buttonsRead = ReadUpTo(file, buttonsPart, sizeof(sGuRadioBtnsDescr));
        byteCount += buttonsRead;
        // Buttons are accepted whole or not at all: 100 bytes of them make byteCount 8625, and the
        // file is refused before an output is touched.
        if (buttonsRead != sizeof(sGuRadioBtnsDescr) && buttonsRead != 0) {
            log_error("ReadDBConfigAndTRCConfigFromFile: fread failed after sGuRadioBtnsDescr");
            return false;
        }
        // Record and radio must be copied out first, because PrepareNewRadioButtonsStruct is
        // handed both of them. byteCount stays 8525 in that case, which tells the caller that the
        // buttons did not come from the file.
        std::memcpy(&record, recordPart, sizeof record);
        std::memcpy(&radio, radioPart, sizeof radio);
        if (buttonsRead == 0)
            PrepareNewRadioButtonsStruct(record, radio, buttons);
        else
            std::memcpy(&buttons, buttonsPart, sizeof buttons);
        return true;
    }
    // The tone records lie at the front of the radio block; the remaining 1292 bytes of the
    // caller's block keep their values.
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
    // The blocks are laid out in memory first, then the whole file replaces the old one in one step.
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&bytes, &size);
    if (memory == nullptr) {
        log_error("SaveConfigFile: no memory for %s", path.c_str());
        return false;
    }
    std::size_t byteCount = 0;
    bool laidOut = WriteDBConfigAndTRCConfigToFile(memory, record, radio, buttons, byteCount);
    // Closing comes before bytes and size are used, since open_memstream guarantees them only
    // after a flush or close. The buffer then belongs to this function, and it is copied and freed
    // even when the layout failed.
    bool closed = std::fclose(memory) == 0;
    std::string content = (bytes != nullptr) ? std::string(bytes, size) : std::string();
    std::free(bytes);
    if (!laidOut || !closed || byteCount != CONFIG_FILE_SIZE_COMPLETE || content.size() != CONFIG_FILE_SIZE_COMPLETE) {
        log_error("SaveConfigFile: writing %s failed, the file is left as it was", path.c_str());
        return false;
    }
    // Owner-only: the record holds the sites' pre-shared keys.
    if (!WriteFileAtomically(path, content, 0600)) {
        log_error("SaveConfigFile: writing %s failed, the file is left as it was", path.c_str());
        return false;
    }
    return true;
}

// A failed fopen gives an empty FilePtr, and unique_ptr does not call its deleter on null, so
// fclose is not reached.
FilePtr OpenConfigFile(const std::string& path)
{
    return FilePtr(std::fopen(path.c_str(), "rb"));
}
