// Shared by the tests of the database files and of the profile manager: a temporary folder tree standing for the
// profile and installation folders, a recording message-box service, a capture of log lines and of the messages
// sent to the main window.
#pragma once

#include "support/LogCapture.h"
#include "support/UpwardServiceDoubles.h"

#include "baselib/config_helpers.h"
#include "baselib/install_folders.h"
#include "baselib/log_core.h"
#include "database/DataFileNotices.h"
#include "database/TerritoryFiles.h"
#include "database/TerritoryRecords.h"
#include "platform/AtomicFile.h"
#include "platform/Prompts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace filetest {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, just as an empty file does, so a test that
// must tell the two apart has to check for the file itself. Binary mode keeps the bytes as they
// are stored.
inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes missing parent folders first, because opening a stream does not create them, and replaces
// what the file held before. The stream closes on return, so the bytes can be read back at once.
inline void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string Fixture(const std::string& name)
{
    return ReadFile(fs::path(KORLA_FIXTURES_DIR) / "dbfiles" / name);
}

// Only the permission bits are kept: a regular file whose st_mode is 0100600 gives 0600. A path
// that stat cannot read gives 0.
inline unsigned FileMode(const fs::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

// Records every box and answers with a set button.
class RecordingBoxes : public IMessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_requests.push_back(request);
        return m_answer;
    }
    void Answer(int button) { m_answer = button; }
    std::vector<MessageBoxRequest> Requests()
    {
        // The copy is made under the lock, so a caller can walk the result while further boxes are
        // being recorded.
        std::lock_guard<std::mutex> lock(m_lock);
        return m_requests;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_requests.clear();
    }

private:
    std::mutex m_lock;
    std::vector<MessageBoxRequest> m_requests;
    int m_answer = IDOK;
};

// Messages sent to the main window, with a copy of their data.
struct Notice {
    UINT message;
    // Empty when the message carried a null pointer or is not one of those whose size the handler
    // in SetUp knows.
    std::vector<BYTE> data;
};

// A profile folder P and an installation folder I below a fresh temporary folder, plugged in as the roots.
class ProfileFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "korla-files-XXXXXX").string();
        // mkdtemp writes the folder's final name over the X characters, so it needs a writable
        // buffer that ends in a zero byte.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(::mkdtemp(buffer.data()), nullptr);
        root = buffer.data();
        profile = root / "profile";
        install = root / "install";
        fs::create_directories(profile);
        fs::create_directories(install);
        std::string p = profile.string();
        std::string i = install.string();
        // The readers hold copies of the two paths, because they are called after the local
        // strings of SetUp are gone.
        SetProfileFolderReader([p] { return p; });
        SetInstallFolderReader([i] { return i; });
        boxes = std::make_shared<RecordingBoxes>();
        previousBoxes = SetMessageBoxService(boxes);
        capture.emplace();
        notices.clear();
        auto mainWindow = std::make_shared<ScriptedMainWindowState>();
        // The wParam is taken as a pointer to the message's data, and the bytes are copied during
        // the call, so a test can look at them after the sender has released its buffer.
        mainWindow->dataFileNotice = [this](UINT message, WPARAM wParam, LPARAM) {
            Notice notice{message, {}};
            const BYTE* data = reinterpret_cast<const BYTE*>(wParam);
            // The size follows from the message alone: four doubles make 32 bytes for the map
            // area, and an unlisted message has size 0, so it is recorded without data.
            std::size_t size = message == WM_FILES_STATE_DATA             ? kStateDataMessageSize
                               : message == WM_FILES_MAP_AREA             ? sizeof(double) * 4
                               : message == WM_FILES_TERRITORY_PREFERENCE ? 8
                                                                          : 0;
            if (data != nullptr)
                notice.data.assign(data, data + size);
            notices.push_back(notice);
            return LRESULT(0);
        };
        ServiceSlot<IMainWindowState>::Install(mainWindow);
        set_map_left_upper_latitude(36.5);
        set_map_left_upper_longitude(-106.625);
        set_map_right_lower_latitude(25.875);
        set_map_right_lower_longitude(-93.5);
    }

    // The window handler holds a pointer to this fixture, so the window has to be taken out of its
    // slot before the fixture is destroyed.
    void TearDown() override
    {
        SetAtomicFileFaultHook(nullptr);
        ServiceSlot<IMainWindowState>::Install(nullptr);
        SetMessageBoxService(previousBoxes);
        SetProfileFolderReader(nullptr);
        SetInstallFolderReader(nullptr);
        capture.reset();
        ResetLogCore();
        // With an error code, a folder that cannot be removed does not end the test with an
        // exception.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Boxes shown so far as "caption|text".
    std::vector<std::string> BoxTexts()
    {
        std::vector<std::string> texts;
        for (const MessageBoxRequest& r : boxes->Requests())
            texts.push_back(r.caption + "|" + r.text);
        return texts;
    }

    // Optional so that capturing starts in SetUp and ends in TearDown, before the log core is
    // reset, instead of lasting as long as the fixture object.
    std::optional<LogCapture> capture;
    fs::path root;
    fs::path profile;
    fs::path install;
    std::shared_ptr<RecordingBoxes> boxes;
    // What SetMessageBoxService returned in SetUp, put back by TearDown.
    std::shared_ptr<IMessageBoxService> previousBoxes;
    std::vector<Notice> notices;
};

}  // namespace filetest
