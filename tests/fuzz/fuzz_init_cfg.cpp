// Lines of the start-up configuration file, each read into the file slots.
#include "FuzzSupport.h"

#include "baselib/config_helpers.h"

#include <cstring>

// Splits the input at newlines and passes each line, without its newline, to ParseInitCfgLine,
// with one zeroed files block collecting the results.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::InitOnce();
    std::string text(reinterpret_cast<const char*>(data), size);
    sRoutingTblFiles files;
    std::memset(&files, 0, sizeof files);
    std::size_t start = 0;
    // Equality is included, so empty input still gives one empty line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        ParseInitCfgLine(line.c_str(), files);
        start = end + 1;
    }
    PrintRoutingTblFileNames(files);
    return 0;
}
