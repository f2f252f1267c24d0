// The all-users settings file: every line the parser accepts leaves each entry inside its range.
#include "FuzzSupport.h"

#include "comm/IniParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::InitOnce();
    static const std::string folder = fuzz::WorkPath("AllUserProfile");
    fuzz::WriteBytes(folder + "/" + INI_FILE_NAME, std::string(reinterpret_cast<const char*>(data), size));
    IniParser parser;
    parser.SetAllUserProfileDir(folder);
    parser.ParseIniFile();
    for (int i = 0; i < INI_VAR_COUNT; ++i) {
        IniVariable var = parser.GetVariable(static_cast<IniVar>(i));
        if (var.typeTag == INI_TYPE_TEXT && std::string(var.value.text).size() >= INI_TEXT_SIZE)
            fuzz::Fail("a text value without its end");
    }
    parser.GetIniErrorText();
    return 0;
}
