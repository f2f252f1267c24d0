// Gateway-unit configuration files "<folder>/<unit id>-<unit IP>.cfg": the configuration record, the
// radio block and the programmable-buttons block, one after the other, as stored in memory.
// Older files hold fewer blocks and are still read.
#pragma once

#include "config/GuRadioBtnsDescr.h"
#include "config/RadioDBConfigData.h"
#include "database/DBConfigUpdate.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

// File sizes: the complete form and the older forms that are read.
constexpr std::size_t CONFIG_FILE_SIZE_COMPLETE = 11279;
constexpr std::size_t CONFIG_FILE_SIZE_NO_BUTTONS = 8525;  // buttons rebuilt from the older data
constexpr std::size_t CONFIG_FILE_SIZE_OLD_TRC = 7233;     // radio block holds only the tone records
constexpr std::size_t CONFIG_FILE_SIZE_RECORD_ONLY = 3969;

static_assert(CONFIG_FILE_SIZE_RECORD_ONLY == sizeof(DBConfigUpdate));
static_assert(CONFIG_FILE_SIZE_OLD_TRC == CONFIG_FILE_SIZE_RECORD_ONLY + TRC_TONE_RECORDS_SIZE);
static_assert(CONFIG_FILE_SIZE_NO_BUTTONS == CONFIG_FILE_SIZE_RECORD_ONLY + sizeof(RadioDBConfigData));
static_assert(CONFIG_FILE_SIZE_COMPLETE == CONFIG_FILE_SIZE_NO_BUTTONS + sizeof(sGuRadioBtnsDescr));

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// "<folder>/<unit id>-<unit IP>.cfg" with the unit id in host order and the unit's dotted IP.
std::string GetConfigFileName(const std::string& folder, int unitIdHost, const std::string& unitIpText);

// Writes the three blocks at offsets 0, 3969 and 8525 of an open file. False when a write is short,
// a seek fails or the data cannot be flushed. byteCount is the sum of what the three writes wrote.
bool WriteDBConfigAndTRCConfigToFile(std::FILE* file, const DBConfigUpdate& record, const RadioDBConfigData& radio,
                                     const sGuRadioBtnsDescr& buttons, std::size_t& byteCount);

// Reads a configuration file of any accepted form from an open file. byteCount tells the form
// (CONFIG_FILE_SIZE_...). A file of 8525 bytes gets its buttons block rebuilt; a file of 7233 bytes
// fills only the tone records of the radio block and leaves the buttons block untouched; a file of
// 3969 bytes fills only the record. A damaged or short file is refused and leaves all three outputs
// untouched.
bool ReadDBConfigAndTRCConfigFromFile(std::FILE* file, DBConfigUpdate& record, RadioDBConfigData& radio,
                                      sGuRadioBtnsDescr& buttons, std::size_t& byteCount);

// Saves a complete configuration file. The blocks go to a new file beside the target (owner-only),
// which replaces the target only when everything was written: a failed save leaves the previous
// file as it was. False when the file cannot be created or written.
bool SaveConfigFile(const std::string& path, const DBConfigUpdate& record, const RadioDBConfigData& radio,
                    const sGuRadioBtnsDescr& buttons);

// Opens a configuration file for reading; null when it cannot be opened.
FilePtr OpenConfigFile(const std::string& path);
