/*
 * Fetches stored password hashes from the registry, makes new ones and checks typed passwords with
 * libsodium. A caller passes the text from GetPasswordHash to VerifyPassword, which also refuses
 * the "-" placeholder because it is no valid hash text.
 */
#include "config/InstallationPasswords.h"

#include "baselib/log_core.h"
#include "platform/Registry.h"

#include <sodium.h>

namespace {

// Stands for a missing hash: no password verifies against it.
constexpr const char* kNoPasswordHash = "-";

}  // namespace

const char* CInstallationPasswords::ValueName(Password which)
{
    return which == Password::ProtectedChange ? "ProtectedChangePasswordHash" : "AdvancedSettingsPasswordHash";
}

std::string CInstallationPasswords::GetPasswordHash(Password which)
{
    std::string hash;
    if (!RegistryReadString(kRegistryKey, ValueName(which), hash) || hash.empty()) {
        log_error("Installation password %s is not set: no password will be accepted", ValueName(which));
        return kNoPasswordHash;
    }
    return hash;
}

bool CInstallationPasswords::HashPassword(const std::string& password, std::string& hash)
{
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure.
    if (sodium_init() < 0)
        return false;
    char text[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(text, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return false;
    hash = text;
    return true;
}

bool CInstallationPasswords::VerifyPassword(const std::string& hash, const std::string& password)
{
    // crypto_pwhash_STRBYTES counts the terminating zero, so a text of that length or longer
    // cannot be a hash.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES || sodium_init() < 0)
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}
