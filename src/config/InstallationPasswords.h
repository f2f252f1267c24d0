// CInstallationPasswords: the passwords of the installation that protect changes (the protected fields of the
// system-parameters sheet, the Advanced pages of the settings sheet). The program holds no password: the set-up
// writes a salted hash of each (an Argon2id hash text in the standard "$argon2id$v=19$m=...,t=...,p=1$salt$hash"
// form) into the registry, under HKEY_LOCAL_MACHINE\SOFTWARE\VELDRAN_TRESK\Configuration:
//   ProtectedChangePasswordHash   the password of protected system-parameters changes
//   AdvancedSettingsPasswordHash  the password of the settings sheet's Advanced pages
// A typed password is checked against the hash, never compared as text. Without a hash in the registry no typed
// password passes.
#pragma once

#include <string>

class CInstallationPasswords {
public:
    enum class Password { ProtectedChange, AdvancedSettings };

    static constexpr const char* kRegistryKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Configuration";
    static const char* ValueName(Password which);

    // The stored hash of the password. Without one (or with an empty one) a hash that no password matches, and
    // the absence is logged: the check still asks for a password and refuses every answer.
    static std::string GetPasswordHash(Password which);

    // A fresh salted hash of the password; false when it could not be made.
    static bool HashPassword(const std::string& password, std::string& hash);
    // True when the password matches the hash.
    static bool VerifyPassword(const std::string& hash, const std::string& password);
};
