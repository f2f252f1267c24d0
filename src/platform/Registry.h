// A small file-backed registry: the same key paths and value names as the system's registry, kept in an INI
// file whose location is $VELDRAN_REGISTRY or <user config folder>/korla-ct/registry.ini. Sections are key paths
// ("HKEY_LOCAL_MACHINE\SOFTWARE\VELDRAN_TRESK\Profile"), values are "name=text" or "name=dword:0x00004e20".
// A text that a plain line would not give back unchanged (a line break or another control character, blanks at
// either end, a start of "dword:" or "text:") is written "name=text:" with '%', control characters and blanks as
// %XX, so every text reads back as written and never as a value or key of its own. Key paths holding a control
// character and value names holding '=' or a control character (or that a line would trim or take for a section or
// comment) are refused: the writers return false, the Reg* calls ERROR_INVALID_PARAMETER. The file is replaced
// whole through a unique owner-only temporary file (CAtomicFile).
// The application-profile values live in the same file under "AppProfile\<section>".
#pragma once

#include "platform/WinTypes.h"

#include <string>

// Result codes.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_DWORD = 4;

// An open key is its full path; the predefined roots are keys with their root name as path.
struct RegKey {
    std::string path;
};
using HKEY = const RegKey*;
extern const RegKey* const HKEY_LOCAL_MACHINE;
extern const RegKey* const HKEY_CURRENT_USER;

// Where the registry file lives and the folder around it (the user's configuration folder of the program).
std::string RegistryFilePath();
std::string UserConfigDir();

// Drops what was read so the next access reads the file again (for a changed $VELDRAN_REGISTRY).
void RegistryReload();

// Win32-shaped access. Opened keys are released with RegCloseKey.
LONG RegOpenKeyEx(HKEY root, const char* subKey, DWORD options, DWORD access, HKEY* result);
LONG RegCreateKeyEx(HKEY root, const char* subKey, HKEY* result);
LONG RegCloseKey(HKEY key);
LONG RegQueryValueEx(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size);
LONG RegSetValueEx(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size);

// Plain helpers on full key paths.
bool RegistryReadString(const std::string& keyPath, const std::string& name, std::string& value);
bool RegistryReadDword(const std::string& keyPath, const std::string& name, DWORD& value);
bool RegistryWriteString(const std::string& keyPath, const std::string& name, const std::string& value);
bool RegistryWriteDword(const std::string& keyPath, const std::string& name, DWORD value);

// Application-profile values.
std::string AppGetProfileString(const std::string& section, const std::string& entry, const std::string& def = "");
UINT AppGetProfileInt(const std::string& section, const std::string& entry, int def);
bool AppWriteProfileString(const std::string& section, const std::string& entry, const std::string& value);
bool AppWriteProfileInt(const std::string& section, const std::string& entry, int value);
