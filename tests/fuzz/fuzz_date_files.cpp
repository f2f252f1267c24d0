// Date.dat (the user's download dates) and LastDownloadDate.dat (the territory dates) read into the signature; the
// input holds the two files in that order.
#include "FuzzSupport.h"

#include "comm/ProfileManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    fuzz::InitOnce();
    std::vector<std::string> parts = fuzz::SplitParts(data, size, 2);
    static const std::string root = fuzz::WorkPath("profile");
    fuzz::WriteBytes(root + "/fuzz/Date.dat", parts[0]);
    fuzz::WriteBytes(root + "/AllUserProfile/LastDownloadDate.dat", parts[1]);
    CProfileManager profiles;
    profiles.SetUserName("fuzz");
    profiles.GetSignatureFromFile(root, FALSE);
    profiles.PrintLastDownloadDates();
    PrintTime(profiles.GetSignature());
    return 0;
}
