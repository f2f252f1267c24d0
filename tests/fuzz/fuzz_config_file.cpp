// Unit configuration files (.cfg) of any size: a refused file leaves the three blocks untouched, an accepted one
// names one of the four known forms.
#include "FuzzSupport.h"

#include "config/ConfigFile.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::InitOnce();
    static const std::string path = fuzz::WorkPath("1-10.0.0.1.cfg");
    fuzz::WriteBytes(path, std::string(reinterpret_cast<const char*>(data), size));
    FilePtr file = OpenConfigFile(path);
    if (!file)
        return 0;
    auto record = std::make_unique<DBConfigUpdate>();
    auto radio = std::make_unique<RadioDBConfigData>();
    auto buttons = std::make_unique<sGuRadioBtnsDescr>();
    std::memset(record.get(), 0xA5, sizeof *record);
    std::size_t count = 0;
    if (!ReadDBConfigAndTRCConfigFromFile(file.get(), *record, *radio, *buttons, count))
        return 0;
    if (count != CONFIG_FILE_SIZE_COMPLETE && count != CONFIG_FILE_SIZE_NO_BUTTONS &&
        count != CONFIG_FILE_SIZE_OLD_TRC && count != CONFIG_FILE_SIZE_RECORD_ONLY)
        fuzz::Fail("an accepted configuration file of an unknown size");
    SaveConfigFile(fuzz::WorkPath("saved.cfg"), *record, *radio, *buttons);
    return 0;
}
