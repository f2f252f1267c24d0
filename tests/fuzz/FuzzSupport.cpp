/*
 * Gives fuzz targets a private temporary folder, process-wide setup, file helpers and a way to
 * pack several files into one input. The folder is made on the first WorkFolder call and WorkPath
 * builds on it, so InitOnce already creates it when it sets the registry path. SplitParts reads
 * back the layout JoinParts writes, given the same part count.
 */
#include "FuzzSupport.h"

#include "baselib/log_core.h"
#include "platform/Prompts.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace fuzz {

namespace {

class SilentBoxes : public IMessageBoxService {
public:
    int Show(const MessageBoxRequest&) override { return IDOK; }
};

struct WorkFolderHolder {
    std::string path;
    WorkFolderHolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "korla-fuzz-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        // mkdtemp overwrites the X characters in place, so it needs a writable, null-terminated
        // copy.
        name.push_back('\0');
        if (::mkdtemp(name.data()) == nullptr)
            Fail("cannot make the work folder");
        path = name.data();
    }
    ~WorkFolderHolder()
    {
        // With an error_code a failed removal does not throw, which in a destructor would
        // terminate the process.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

const std::string& WorkFolder()
{
    static WorkFolderHolder holder;
    return holder.path;
}

std::string WorkPath(const std::string& name)
{
    return WorkFolder() + "/" + name;
}

void InitOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    ::setenv("VELDRAN_REGISTRY", WorkPath("registry.ini").c_str(), 1);
    SetMessageBoxService(std::make_shared<SilentBoxes>());
    ResetLogCore();
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void RemovePath(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::vector<std::string> SplitParts(const uint8_t* data, std::size_t size, std::size_t count)
{
    std::vector<std::string> parts(count);
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (i + 1 == count) {
            parts[i].assign(reinterpret_cast<const char*>(data) + at, size - at);
            break;
        }
        // Too short for a length: this part and all later ones stay empty.
        if (size - at < 2)
            break;
        std::size_t length = data[at] | (static_cast<std::size_t>(data[at + 1]) << 8);
        at += 2;
        // With count 2, the bytes 05 00 41 42 give "AB" and an empty last part.
        if (length > size - at)
            length = size - at;
        parts[i].assign(reinterpret_cast<const char*>(data) + at, length);
        at += length;
    }
    return parts;
}

std::string JoinParts(const std::vector<std::string>& parts)
{
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i + 1 < parts.size()) {
            // Longer parts are cut to what two bytes can state, so the next part starts where
            // SplitParts looks; 300 is stored as 2C 01.
            std::size_t length = parts[i].size() < 0xFFFF ? parts[i].size() : 0xFFFF;
            joined.push_back(static_cast<char>(length & 0xFF));
            joined.push_back(static_cast<char>(length >> 8));
            joined.append(parts[i], 0, length);
        } else {
            joined += parts[i];
        }
    }
    return joined;
}

void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    // abort runs no static destructors, so the work folder stays on disk.
    std::abort();
}

}  // namespace fuzz
