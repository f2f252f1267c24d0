/*
 * Keeps text and number values in memory and mirrors them to one INI file. The first access, and
 * the first after RegistryReload, parses the file into g_store; later reads are answered from
 * memory, while a write changes the store and then rewrites the whole file. The Reg* calls turn a
 * handle into its key path, the Registry* helpers take the path directly, and the profile helpers
 * add a prefix and go through those. Code that reads or writes values holds g_lock and calls
 * LoadLocked before it uses the other *Locked helpers.
 */
#include "platform/Registry.h"

#include "platform/AtomicFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The roots have static storage and are not in g_openKeys, which is why RegCloseKey answers for
// them separately.
const RegKey g_localMachine{"HKEY_LOCAL_MACHINE"};
const RegKey g_currentUser{"HKEY_CURRENT_USER"};
// Profile sections sit beside the HKEY roots: section "Window" becomes the key path
// "AppProfile\Window".
const char* const kAppProfileRoot = "AppProfile\\";

// The type decides which of text and number counts. The loader and the writers store only REG_SZ
// and REG_DWORD, so code here may treat whatever is not REG_DWORD as text.
struct Value {
    DWORD type = REG_SZ;
    std::string text;
    DWORD number = 0;
};

// Key paths compare without regard to case, as the system's registry does.
struct NoCaseLess {
    // Assigning to "size" when "Size" exists changes that entry's value but keeps the spelling
    // stored first.
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

using Section = std::map<std::string, Value, NoCaseLess>;
using Store = std::map<std::string, Section, NoCaseLess>;

// Guards g_loaded, g_store and g_openKeys. It is not recursive, so code that holds it must use the
// *Locked helpers and not a public function that locks again.
std::mutex g_lock;
bool g_loaded = false;
Store g_store;

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    // Without this return a text of blanks only would reach substr with npos as its start, which
    // throws.
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Text values are written as they are when a plain "name=text" line reads them back unchanged. Others (a line break
// or another control character, blanks at either end, a text starting with "dword:" or "text:") are written as
// "text:" followed by the text with '%', control characters and blanks as %XX.
constexpr const char* kDwordPrefix = "dword:";
constexpr const char* kTextPrefix = "text:";

bool HasControlCharacter(const std::string& text)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass for
    // control characters.
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

// A '%' alone needs no escape: "50%" is written plainly, because the loader decodes only what
// follows "text:".
bool NeedsEscape(const std::string& text)
{
    return HasControlCharacter(text) || Trim(text) != text || text.rfind(kDwordPrefix, 0) == 0 ||
           text.rfind(kTextPrefix, 0) == 0;
}

// Once one character forces the escape, all blanks and '%' are encoded too: " a b" becomes
// "text:%20a%20b", and "dword:5" becomes "text:dword:5", which loads as text again.
std::string StoredText(const std::string& text)
{
    if (!NeedsEscape(text))
        return text;
    std::string stored = kTextPrefix;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '%') {
            // Room for '%', two digits and the terminating NUL.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            stored += escaped;
        } else {
            stored += c;
        }
    }
    return stored;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The text of a "text:" value; a '%' not followed by two hex digits stands for itself.
std::string DecodeText(const std::string& stored)
{
    std::string text;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // Both digits must lie inside the string, so a "%4" at the very end is copied as it
        // stands.
        if (stored[i] == '%' && i + 2 < stored.size()) {
            int high = HexDigit(stored[i + 1]);
            int low = HexDigit(stored[i + 2]);
            if (high >= 0 && low >= 0) {
                text += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        text += stored[i];
    }
    return text;
}

// Fills the store from the file unless that has been done already. The caller holds g_lock.
void LoadLocked()
{
    if (g_loaded)
        return;
    // Set before reading, so a file that is missing or cannot be opened counts as an empty store
    // and is not tried again until RegistryReload.
    g_loaded = true;
    g_store.clear();
    std::ifstream in(RegistryFilePath());
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            // Creates the key even when no values follow, so a key without values survives a save
            // and a load. A repeated header adds to the same section.
            g_store[section];
            continue;
        }
        size_t eq = line.find('=');
        // A value needs a key to belong to, so lines before the first header are skipped.
        if (eq == std::string::npos || section.empty())
            continue;
        // The first '=' splits the line, so "a=b=c" is the name "a" with the text "b=c". The name
        // is trimmed but the text is not: "a= b" gives " b".
        std::string name = Trim(line.substr(0, eq));
        std::string raw = line.substr(eq + 1);
        Value value;
        if (raw.rfind(kDwordPrefix, 0) == 0) {
            value.type = REG_DWORD;
            // Base 0 lets strtoul read the prefix: "0x10" is 16, "10" is 10 and "010" is 8. Text
            // that is not a number gives 0.
            value.number = static_cast<DWORD>(std::strtoul(raw.c_str() + std::strlen(kDwordPrefix), nullptr, 0));
        } else if (raw.rfind(kTextPrefix, 0) == 0) {
            value.text = DecodeText(raw.substr(std::strlen(kTextPrefix)));
        } else {
            value.text = raw;
        }
        // When a name occurs twice under one key, the later line wins.
        g_store[section][name] = value;
    }
}

// Writes the whole store, including keys without values. The caller holds g_lock and must have
// called LoadLocked, or the file would lose what was never read.
bool SaveLocked()
{
    std::filesystem::path file(RegistryFilePath());
    // The error code keeps create_directories from throwing; if the folder is still missing, the
    // file write below reports the failure.
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    std::ostringstream out;
    for (const auto& [section, values] : g_store) {
        out << '[' << section << "]\n";
        for (const auto& [name, value] : values) {
            if (value.type == REG_DWORD) {
                char buf[32];
                std::snprintf(buf, sizeof buf, "dword:0x%08x", value.number);
                out << name << '=' << buf << '\n';
            } else {
                out << name << '=' << StoredText(value.text) << '\n';
            }
        }
        out << '\n';
    }
    // A unique temporary file, owner-only from its creation, synced and renamed over the old file.
    return WriteFileAtomically(file.string(), out.str(), 0600);
}

// A null or empty subKey names the root itself, and the separator is added only between two
// non-empty parts.
std::string JoinKey(HKEY root, const char* subKey)
{
    std::string path = root ? root->path : std::string();
    if (subKey != nullptr && *subKey != '\0') {
        if (!path.empty())
            path += '\\';
        path += subKey;
    }
    return path;
}

// Looks up without creating anything. The pointer leads into g_store, so it may be used only while
// g_lock is held and before the store changes.
const Value* FindLocked(const std::string& keyPath, const std::string& name)
{
    auto s = g_store.find(keyPath);
    if (s == g_store.end())
        return nullptr;
    auto v = s->second.find(name);
    return v == s->second.end() ? nullptr : &v->second;
}

// A key path or value name that the file can hold: one line, no '=' in a name, nothing the loader would trim or take
// for a section or a comment. Anything else is refused, so a name can never plant a key or value of its own.
bool IsStorableKeyPath(const std::string& keyPath)
{
    // LoadLocked skips values under an empty section name, so an empty path could not be read
    // back.
    return !keyPath.empty() && !HasControlCharacter(keyPath) && Trim(keyPath) == keyPath;
}

bool IsStorableName(const std::string& name)
{
    if (name.find('=') != std::string::npos || HasControlCharacter(name) || Trim(name) != name)
        return false;
    // An empty name is allowed: it is written as "=text" and the loader reads it back as an empty
    // name.
    return name.empty() || (name[0] != '[' && name[0] != ';' && name[0] != '#');
}

// The store keeps the previous value when the file cannot be written, so memory and file agree.
bool WriteLocked(const std::string& keyPath, const std::string& name, const Value& value)
{
    // The Registry* writers rely on this check; RegSetValueEx makes it beforehand to return its
    // own error code.
    if (!IsStorableKeyPath(keyPath) || !IsStorableName(name))
        return false;
    Section& section = g_store[keyPath];
    auto previous = section.find(name);
    // A copy is needed because the assignment below overwrites the value the iterator refers to.
    // Null means the name was not there, so undoing the write erases it.
    std::unique_ptr<Value> kept = previous != section.end() ? std::make_unique<Value>(previous->second) : nullptr;
    section[name] = value;
    if (SaveLocked())
        return true;
    if (kept)
        section[name] = *kept;
    else
        section.erase(name);
    return false;
}

// A text value as given: up to the first NUL or the given size. Line breaks are kept; the file escapes them.
std::string TextOf(const BYTE* data, DWORD size)
{
    return std::string(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
}

// Keys handed out by RegOpenKeyEx/RegCreateKeyEx; freed by RegCloseKey.
std::map<const RegKey*, std::unique_ptr<RegKey>> g_openKeys;

}  // namespace

const RegKey* const HKEY_LOCAL_MACHINE = &g_localMachine;
const RegKey* const HKEY_CURRENT_USER = &g_currentUser;

std::string RegistryFilePath()
{
    // An empty variable counts as unset, here and in UserConfigDir.
    const char* env = std::getenv("VELDRAN_REGISTRY");
    if (env != nullptr && *env != '\0')
        return env;
    return UserConfigDir() + "/registry.ini";
}

std::string UserConfigDir()
{
    // When the variable names the registry file, its folder serves as the configuration folder; a
    // bare file name such as "test.ini" gives ".".
    const char* env = std::getenv("VELDRAN_REGISTRY");
    if (env != nullptr && *env != '\0') {
        std::filesystem::path p(env);
        return p.has_parent_path() ? p.parent_path().string() : std::string(".");
    }
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && *xdg != '\0')
        return std::string(xdg) + "/korla-ct";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.config/korla-ct";
}

// Handles stay usable after a reload, since they hold only a path that is looked up again on each
// call.
void RegistryReload()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_loaded = false;
    g_store.clear();
}

// Succeeds only for a key that has its own section: with just "[HKEY_CURRENT_USER\A\B]" in the
// file, opening "A" gives ERROR_FILE_NOT_FOUND.
LONG RegOpenKeyEx(HKEY root, const char* subKey, DWORD, DWORD, HKEY* result)
{
    if (root == nullptr || result == nullptr)
        return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> guard(g_lock);
    LoadLocked();
    std::string path = JoinKey(root, subKey);
    if (g_store.find(path) == g_store.end())
        return ERROR_FILE_NOT_FOUND;
    auto key = std::make_unique<RegKey>(RegKey{path});
    *result = key.get();
    // The map owns the key from here on and frees it in RegCloseKey. std::move is only a cast, so
    // key.get() still yields the address for the index.
    g_openKeys[key.get()] = std::move(key);
    return ERROR_SUCCESS;
}

// Opens the key, creating it first if needed. Only a new key causes the file to be written.
LONG RegCreateKeyEx(HKEY root, const char* subKey, HKEY* result)
{
    if (root == nullptr || result == nullptr)
        return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> guard(g_lock);
    LoadLocked();
    std::string path = JoinKey(root, subKey);
    if (!IsStorableKeyPath(path))
        return ERROR_INVALID_PARAMETER;
    if (g_store.find(path) == g_store.end()) {
        g_store[path];
        if (!SaveLocked())
            return ERROR_ACCESS_DENIED;
    }
    auto key = std::make_unique<RegKey>(RegKey{path});
    *result = key.get();
    g_openKeys[key.get()] = std::move(key);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER)
        return ERROR_SUCCESS;
    // The handle is compared by address and not dereferenced, so null or an unknown handle yields
    // ERROR_INVALID_HANDLE.
    return g_openKeys.erase(key) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Callers can ask for the size first: with data null, *size receives the bytes needed. With a
// buffer, *size holds its capacity on entry and the bytes copied on return.
LONG RegQueryValueEx(HKEY key, const char* name, DWORD* type, BYTE* data, DWORD* size)
{
    if (key == nullptr)
        return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> guard(g_lock);
    LoadLocked();
    const Value* value = FindLocked(key->path, name ? name : "");
    if (value == nullptr)
        return ERROR_FILE_NOT_FOUND;
    if (type != nullptr)
        *type = value->type;
    if (size == nullptr)
        return data == nullptr ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    // Text counts its terminating NUL, so "abc" needs 4 bytes.
    DWORD needed = value->type == REG_DWORD ? sizeof(DWORD) : static_cast<DWORD>(value->text.size() + 1);
    if (data == nullptr) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    // Nothing is copied in part; the caller learns the needed size and can try again with a larger
    // buffer.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (value->type == REG_DWORD)
        std::memcpy(data, &value->number, sizeof(DWORD));
    else
        std::memcpy(data, value->text.c_str(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

// Creates the key's section if it does not exist. An unstorable path or name gives
// ERROR_INVALID_PARAMETER, a failed file write ERROR_ACCESS_DENIED.
LONG RegSetValueEx(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size)
{
    if (key == nullptr || data == nullptr)
        return ERROR_INVALID_HANDLE;
    Value value;
    value.type = type;
    if (type == REG_DWORD) {
        if (size < sizeof(DWORD))
            return ERROR_INVALID_HANDLE;
        std::memcpy(&value.number, data, sizeof(DWORD));
    } else {
        // Types other than REG_DWORD are stored as REG_SZ, and a later query reports them so.
        value.type = REG_SZ;
        value.text = TextOf(data, size);
    }
    std::string valueName = name ? name : "";
    if (!IsStorableKeyPath(key->path) || !IsStorableName(valueName))
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(g_lock);
    LoadLocked();
    return WriteLocked(key->path, valueName, value) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// Types are not converted: a number stored under the name gives false, and value is then left as
// it was.
bool RegistryReadString(const std::string& keyPath, const std::string& name, std::string& value)
{
    std::lock_guard<std::mutex> guard(g_lock);
    LoadLocked();
    const Value* v = FindLocked(keyPath, name);
    if (v == nullptr || v->type != REG_SZ)
        return false;
    value = v->text;
    return true;
}

bool RegistryReadDword(const std::string& keyPath, const std::string& name, DWORD& value)
{
    std::lock_guard<std::mutex> guard(g_lock);
    LoadLocked();
    const Value* v = FindLocked(keyPath, name);
    if (v == nullptr || v->type != REG_DWORD)
        return false;
    value = v->number;
    return true;
}

bool RegistryWriteString(const std::string& keyPath, const std::string& name, const std::string& value)
{
    std::lock_guard<std::mutex> guard(g_lock);
    LoadLocked();
    return WriteLocked(keyPath, name, Value{REG_SZ, value, 0});
}

bool RegistryWriteDword(const std::string& keyPath, const std::string& name, DWORD value)
{
    std::lock_guard<std::mutex> guard(g_lock);
    LoadLocked();
    return WriteLocked(keyPath, name, Value{REG_DWORD, std::string(), value});
}

// The default stands in for a missing or non-text entry; a stored empty text is returned as empty.
std::string AppGetProfileString(const std::string& section, const std::string& entry, const std::string& def)
{
    std::string value;
    return RegistryReadString(kAppProfileRoot + section, entry, value) ? value : def;
}

// A negative default comes back wrapped to unsigned, so the caller casts the result to int to get
// -1 again.
UINT AppGetProfileInt(const std::string& section, const std::string& entry, int def)
{
    DWORD value = 0;
    return RegistryReadDword(kAppProfileRoot + section, entry, value) ? value : static_cast<UINT>(def);
}

bool AppWriteProfileString(const std::string& section, const std::string& entry, const std::string& value)
{
    return RegistryWriteString(kAppProfileRoot + section, entry, value);
}

// A negative number is stored by its bits: -1 is written as dword:0xffffffff.
bool AppWriteProfileInt(const std::string& section, const std::string& entry, int value)
{
    return RegistryWriteDword(kAppProfileRoot + section, entry, static_cast<DWORD>(value));
}
