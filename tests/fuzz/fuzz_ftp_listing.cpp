// A server's LIST reply as the FTP session reads it: every entry it yields has a name without line ends, and the
// names the transfers accept as local file names never leave their folder (no separator, no "." or "..").
#include "FuzzSupport.h"

#include "platform/FtpListing.h"
#include "sysload/FTPTransfer.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::InitOnce();
    std::string listing(reinterpret_cast<const char*>(data), size);
    for (const FtpFileInfo& entry : ParseFtpListing(listing, 1797465600)) {
        if (entry.name.empty() || entry.name.find('\n') != std::string::npos || entry.name == "." || entry.name == "..")
            std::abort();
        if (IsSafeServerEntryName(entry.name) &&
            (entry.name.find('/') != std::string::npos || entry.name.find('\\') != std::string::npos))
            std::abort();
        FtpPatternMatches("*.cfg", entry.name);
    }
    return 0;
}
