// An address-list file (the OMC and FTP address lists in the profile folder) as the connect dialogs read it: each
// line, cut to the reader's line length, is split into an address and a comment. Both land in buffers of exactly the
// parser's size, so a write past either is caught; both come back terminated and within that size.
#include "FuzzSupport.h"

#include "app/ConnectToDlg.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::InitOnce();
    std::string content(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, std::min<std::size_t>(end - start, ADDRESS_LIST_LINE_CHARS));
        auto address = std::make_unique<char[]>(ADDRESS_LIST_TEXT_SIZE);
        auto comment = std::make_unique<char[]>(ADDRESS_LIST_TEXT_SIZE);
        if (ParseAddressListLine(line.c_str(), address.get(), comment.get())) {
            if (::strnlen(address.get(), ADDRESS_LIST_TEXT_SIZE) >= ADDRESS_LIST_TEXT_SIZE ||
                ::strnlen(comment.get(), ADDRESS_LIST_TEXT_SIZE) >= ADDRESS_LIST_TEXT_SIZE || address[0] == '\0')
                std::abort();
        }
        start = end + 1;
    }
    return 0;
}
