// Per-user data protection: a secret is encrypted under a key that only the current user can read,
// so that a protected value stored in a shared file is useless to anyone else.
//
// The key is a random 32-byte file, user.key, created owner-only (0600) on first use in the folder of the
// registry file: the folder of $VELDRAN_REGISTRY when it is set, else ${XDG_CONFIG_HOME:-$HOME/.config}/korla-ct
// (created 0700 when missing). A key file that is not the current user's own, or that other users may read or
// change (any group or other permission bit), is refused: nothing is protected or unprotected with it, and
// GetDataProtectionKeyError tells why.
#pragma once

#include "platform/WinTypes.h"

#include <filesystem>
#include <string>

// Encrypts a secret for the current user. The protected text holds only letters, digits, '-' and '_'
// (never '=' or blanks), so it can stand as a value in a key=value text file. FALSE when no key is available.
BOOL ProtectData(const std::string& secret, std::string& protectedText);

// Reverses ProtectData. FALSE for a text that is not well formed, was changed, or was protected under
// another user's key; the secret is then left empty.
BOOL UnprotectData(const std::string& protectedText, std::string& secret);

// Why the key could not be used by the calling thread's last ProtectData or UnprotectData (the key file is
// another user's, open to other users, damaged, or cannot be made); empty when the key was not the problem.
std::string GetDataProtectionKeyError();

// Where the current user's key file lives (it need not exist yet). Empty when no folder can be named.
std::filesystem::path UserKeyFilePath();
