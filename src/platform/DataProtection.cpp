/*
 * Encrypts secrets with libsodium's secretbox under a per-user key file and writes them as
 * URL-safe base64. Protecting loads the key, creating it when missing, and packs a random nonce,
 * the authentication code and the encrypted bytes into one text; unprotecting checks and unpacks
 * that text before it loads the key. The key is read from disk on each call and held in a
 * KeyHolder, which wipes it on return. The reason a key was refused is kept per thread, so it must
 * be fetched on the same thread before the next call.
 */
#include "platform/DataProtection.h"
#include "platform/Registry.h"

#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kKeyFileName[] = "user.key";
constexpr int kBase64Variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Why the key of this thread's last protect or unprotect could not be used; empty when it could.
thread_local std::string t_keyError;

// Cuts the message at 511 characters, so a very long path shortens it. A format that uses fewer
// numbers ignores the rest.
std::string Text(const char* format, const std::string& path, unsigned long a = 0, unsigned long b = 0)
{
    char text[512];
    std::snprintf(text, sizeof text, format, path.c_str(), a, b);
    return text;
}

// Wipes the key from memory when it goes out of scope.
struct KeyHolder {
    Key key{};
    ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

std::filesystem::path KeyFolder()
{
    return std::filesystem::path(UserConfigDir());
}

// A single read may return fewer bytes than asked, so it loops until size is reached. An
// interrupted call is repeated; end of file before that counts as failure.
bool ReadAll(int fd, unsigned char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Like ReadAll, goes on after a partial write and repeats an interrupted one.
bool WriteAll(int fd, const unsigned char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The key file must be a regular file of exactly the key's size; anything else is refused, never replaced,
// so that a damaged key never silently takes the place of the one older values were protected with.
enum class ReadResult { Ok, Missing, Bad };

// A key that another user owns, or that other users may read or change, protects nothing: it is refused too.
ReadResult ReadKeyFile(const std::filesystem::path& path, Key& key)
{
    // O_NOFOLLOW makes a symbolic link at the final name fail to open, which gives Bad rather than
    // Missing, so no key is created over it. The later checks use the open descriptor and so
    // describe the very file that is read.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return ReadResult::Missing;
        t_keyError =
            Text("the key file %s cannot be opened (error %lu)", path.string(), static_cast<unsigned long>(errno));
        return ReadResult::Bad;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(key.size());
    if (!ok) {
        t_keyError = Text("the key file %s is not a regular file of %lu bytes", path.string(), key.size());
    } else if (st.st_uid != geteuid()) {
        ok = false;
        t_keyError = Text("the key file %s belongs to user %lu, not to the current user %lu; it is not used",
                          path.string(), st.st_uid, geteuid());
    } else if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ok = false;
        t_keyError = Text("the key file %s may be read or changed by other users (mode %04lo); it is not used until "
                          "its mode is 0600",
                          path.string(), st.st_mode & 07777);
    } else if (!ReadAll(fd, key.data(), key.size())) {
        ok = false;
        t_keyError = Text("the key file %s cannot be read", path.string());
    }
    close(fd);
    return ok ? ReadResult::Ok : ReadResult::Bad;
}

// Writes a new random key beside the final name and links it into place, so that a reader never sees a
// half-written key and two programs starting together agree on one key.
bool CreateKeyFile(const std::filesystem::path& path)
{
    // In the same folder as the final name, because a hard link cannot cross file systems.
    std::string temp = path.string() + ".XXXXXX";
    int fd = mkstemp(temp.data());  // created 0600
    if (fd < 0)
        return false;
    KeyHolder fresh;
    randombytes_buf(fresh.key.data(), fresh.key.size());
    // The bytes are flushed to disk before the file gets its final name, so that the name does not
    // appear ahead of its content.
    bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, fresh.key.data(), fresh.key.size()) && fsync(fd) == 0;
    // close stands first in the expression so that the descriptor is closed even when an earlier
    // step failed.
    ok = close(fd) == 0 && ok;
    // link, unlike rename, never replaces an existing file. EEXIST means another program made its
    // key first; that counts as success, and the caller reads that key.
    if (ok && link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST)
        ok = false;
    // Removes only the temporary name; after a successful link the data stays under the final one.
    unlink(temp.c_str());
    return ok;
}

bool LoadOrCreateUserKey(Key& key)
{
    t_keyError.clear();
    // sodium_init gives 1 when the library is already running, so only a negative result is a
    // failure.
    if (sodium_init() < 0) {
        t_keyError = "the encryption library cannot start";
        return false;
    }
    std::filesystem::path folder = KeyFolder();
    if (folder.empty()) {
        t_keyError = "there is no folder for the key file";
        return false;
    }
    std::error_code ec;
    // Only a folder created here is set to 0700; one that exists keeps its permissions.
    if (!std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (!std::filesystem::is_directory(folder, ec))
            return false;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                     ec);
        if (ec)
            return false;
    }
    std::filesystem::path path = folder / kKeyFileName;
    ReadResult result = ReadKeyFile(path, key);
    if (result == ReadResult::Missing) {
        // The key is read back from the file instead of taken from memory, since the file may hold
        // the key of another program that was faster.
        if (CreateKeyFile(path))
            result = ReadKeyFile(path, key);
        else
            t_keyError = Text("the key file %s cannot be created", path.string());
    }
    return result == ReadResult::Ok;
}

}  // namespace

std::filesystem::path UserKeyFilePath()
{
    std::filesystem::path folder = KeyFolder();
    return folder.empty() ? folder : folder / kKeyFileName;
}

std::string GetDataProtectionKeyError()
{
    return t_keyError;
}

BOOL ProtectData(const std::string& secret, std::string& protectedText)
{
    protectedText.clear();
    KeyHolder holder;
    if (!LoadOrCreateUserKey(holder.key))
        return FALSE;

    // Layout: a 24-byte nonce, then the 16-byte code and the encrypted bytes. A 5-byte secret
    // makes 45 bytes, which become 60 base64 characters.
    std::vector<unsigned char> blob(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size());
    unsigned char* nonce = blob.data();
    // A nonce must not repeat under one key. Being random, it also makes the same secret give a
    // different text each time.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(blob.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nonce,
                          holder.key.data());

    std::string text(sodium_base64_ENCODED_LEN(blob.size(), kBase64Variant), '\0');
    sodium_bin2base64(text.data(), text.size(), blob.data(), blob.size(), kBase64Variant);
    // The encoded length includes a terminating null, which is cut off here.
    text.resize(std::char_traits<char>::length(text.c_str()));
    protectedText = std::move(text);
    return TRUE;
}

BOOL UnprotectData(const std::string& protectedText, std::string& secret)
{
    secret.clear();
    t_keyError.clear();
    if (protectedText.empty() || sodium_init() < 0)
        return FALSE;

    // Base64 never decodes to more bytes than it has characters, so the text's size is enough.
    std::vector<unsigned char> blob(protectedText.size());
    std::size_t blobSize = 0;
    const char* end = nullptr;
    if (sodium_base642bin(blob.data(), blob.size(), protectedText.data(), protectedText.size(), nullptr, &blobSize,
                          &end, kBase64Variant) != 0 ||
        end != protectedText.data() + protectedText.size())
        return FALSE;
    // Keeps the subtractions below from wrapping around. Exactly 40 bytes is allowed and stands
    // for an empty secret.
    if (blobSize < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return FALSE;

    KeyHolder holder;
    if (!LoadOrCreateUserKey(holder.key))
        return FALSE;
    std::vector<unsigned char> plain(blobSize - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES);
    // Fails when the code does not match, from a changed text or a different key. The key error
    // stays empty then, since the key itself could be loaded.
    if (crypto_secretbox_open_easy(plain.data(), blob.data() + crypto_secretbox_NONCEBYTES,
                                   blobSize - crypto_secretbox_NONCEBYTES, blob.data(), holder.key.data()) != 0)
        return FALSE;
    secret.assign(reinterpret_cast<const char*>(plain.data()), plain.size());
    // Wipes the working copy; the copy in secret is left for the caller to handle.
    sodium_memzero(plain.data(), plain.size());
    return TRUE;
}
