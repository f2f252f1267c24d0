#include "platform/DataProtection.h"
#include "platform/Registry.h"

#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kKeyFileName[] = "user.key";
constexpr int kBase64Variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// Wipes the key from memory when it goes out of scope.
struct KeyHolder {
    Key key{};
    ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

std::filesystem::path KeyFolder()
{
    return std::filesystem::path(UserConfigDir());
}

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

ReadResult ReadKeyFile(const std::filesystem::path& path, Key& key)
{
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadResult::Missing : ReadResult::Bad;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(key.size()) &&
              ReadAll(fd, key.data(), key.size());
    close(fd);
    return ok ? ReadResult::Ok : ReadResult::Bad;
}

// Writes a new random key beside the final name and links it into place, so that a reader never sees a
// half-written key and two programs starting together agree on one key.
bool CreateKeyFile(const std::filesystem::path& path)
{
    std::string temp = path.string() + ".XXXXXX";
    int fd = mkstemp(temp.data());  // created 0600
    if (fd < 0)
        return false;
    KeyHolder fresh;
    randombytes_buf(fresh.key.data(), fresh.key.size());
    bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, fresh.key.data(), fresh.key.size()) &&
              fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST)
        ok = false;
    unlink(temp.c_str());
    return ok;
}

bool LoadOrCreateUserKey(Key& key)
{
    if (sodium_init() < 0)
        return false;
    std::filesystem::path folder = KeyFolder();
    if (folder.empty())
        return false;
    std::error_code ec;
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
    if (result == ReadResult::Missing && CreateKeyFile(path))
        result = ReadKeyFile(path, key);
    return result == ReadResult::Ok;
}

}  // namespace

std::filesystem::path UserKeyFilePath()
{
    std::filesystem::path folder = KeyFolder();
    return folder.empty() ? folder : folder / kKeyFileName;
}

BOOL ProtectData(const std::string& secret, std::string& protectedText)
{
    protectedText.clear();
    KeyHolder holder;
    if (!LoadOrCreateUserKey(holder.key))
        return FALSE;

    std::vector<unsigned char> blob(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size());
    unsigned char* nonce = blob.data();
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(blob.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nonce,
                          holder.key.data());

    std::string text(sodium_base64_ENCODED_LEN(blob.size(), kBase64Variant), '\0');
    sodium_bin2base64(text.data(), text.size(), blob.data(), blob.size(), kBase64Variant);
    text.resize(std::char_traits<char>::length(text.c_str()));
    protectedText = std::move(text);
    return TRUE;
}

BOOL UnprotectData(const std::string& protectedText, std::string& secret)
{
    secret.clear();
    if (protectedText.empty() || sodium_init() < 0)
        return FALSE;

    std::vector<unsigned char> blob(protectedText.size());
    std::size_t blobSize = 0;
    const char* end = nullptr;
    if (sodium_base642bin(blob.data(), blob.size(), protectedText.data(), protectedText.size(), nullptr, &blobSize,
                          &end, kBase64Variant) != 0 ||
        end != protectedText.data() + protectedText.size())
        return FALSE;
    if (blobSize < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return FALSE;

    KeyHolder holder;
    if (!LoadOrCreateUserKey(holder.key))
        return FALSE;
    std::vector<unsigned char> plain(blobSize - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES);
    if (crypto_secretbox_open_easy(plain.data(), blob.data() + crypto_secretbox_NONCEBYTES,
                                   blobSize - crypto_secretbox_NONCEBYTES, blob.data(), holder.key.data()) != 0)
        return FALSE;
    secret.assign(reinterpret_cast<const char*>(plain.data()), plain.size());
    sodium_memzero(plain.data(), plain.size());
    return TRUE;
}
