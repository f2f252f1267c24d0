// The user's changeable settings file and the record the settings sheet hands over. The input holds the file and
// a record: a file read, saved and read again gives the same record, and so does a record applied, saved and read.
#include "FuzzSupport.h"

#include "comm/IniParser.h"

#include <cstring>

namespace {

ChangeableSettings ReadBack(const std::string& path)
{
    IniParser parser;
    parser.SetMainWindowSender([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
    if (parser.ParseChangeableIniFile(path) != 0)
        fuzz::Fail("a saved changeable file cannot be read");
    return parser.MakeChangeableSettings();
}

void CheckSavedReadsBack(IniParser& parser, const char* what)
{
    static const std::string saved = fuzz::WorkPath("saved.ini");
    ChangeableSettings before = parser.MakeChangeableSettings();
    if (parser.WriteChangeableIniFile(saved) != 0)
        return;
    ChangeableSettings after = ReadBack(saved);
    if (std::memcmp(&before, &after, sizeof before) != 0)
        fuzz::Fail(what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::InitOnce();
    std::vector<std::string> parts = fuzz::SplitParts(data, size, 2);
    static const std::string path = fuzz::WorkPath(CHANGEABLE_INI_FILE_NAME);
    fuzz::WriteBytes(path, parts[0]);
    {
        IniParser parser;
        parser.SetMainWindowSender([](UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
        parser.ParseChangeableIniFile(path);
        CheckSavedReadsBack(parser, "a changeable file read and saved reads back changed");
    }
    if (parts[1].size() >= sizeof(ChangeableSettings)) {
        ChangeableSettings record;
        std::memcpy(&record, parts[1].data(), sizeof record);
        IniParser parser;
        parser.ApplyChangeableSettings(record);
        CheckSavedReadsBack(parser, "an applied record saved reads back changed");
    }
    return 0;
}
