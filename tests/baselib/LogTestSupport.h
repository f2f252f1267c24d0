// Helpers of the base-library tests: a temporary folder, a recording message-box service, a capture of the lines
// relayed to the logger window, and a fixture that returns the log core to its start state around each test.
#pragma once

#include "baselib/log_core.h"
#include "platform/Prompts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "korla-base-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr)
            m_path = buffer.data();
    }
    ~TempDir()
    {
        std::error_code error;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a log file, up to a first zero byte if it had one (a line never holds one).
inline std::string ReadLogText(const std::filesystem::path& path)
{
    std::string text = ReadWholeFile(path);
    return text.substr(0, text.find('\0'));
}

inline void WriteWholeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Splits at CR LF; the empty piece after a final CR LF is dropped.
inline std::vector<std::string> SplitCrLf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            if (start < text.size())
                lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

inline std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

class RecordingMessageBoxService : public IMessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_requests.push_back(request);
        return m_answer;
    }
    std::vector<MessageBoxRequest> Requests()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }
    void SetAnswer(int answer) { m_answer = answer; }

private:
    std::mutex m_lock;
    std::vector<MessageBoxRequest> m_requests;
    int m_answer = IDOK;
};

// Collects the lines the log core relays to the logger window.
class RelayCapture {
public:
    static void Install()
    {
        Clear();
        SetLoggerWindowRelay([] { return true; }, &Post);
    }
    static void Clear()
    {
        std::lock_guard<std::mutex> guard(Lock());
        Lines().clear();
    }
    static std::vector<std::string> Taken()
    {
        std::lock_guard<std::mutex> guard(Lock());
        return Lines();
    }
    static bool Contains(const std::string& piece)
    {
        for (const std::string& line : Taken())
            if (line.find(piece) != std::string::npos)
                return true;
        return false;
    }
    static int LastLength()
    {
        std::lock_guard<std::mutex> guard(Lock());
        return LengthStore();
    }

private:
    static void Post(const char* text, int length)
    {
        std::lock_guard<std::mutex> guard(Lock());
        Lines().push_back(text);
        LengthStore() = length;
    }
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static int& LengthStore()
    {
        static int length = 0;
        return length;
    }
};

// Starts each test with the log core in its start state, the relay captured and boxes recorded.
class LogCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLogCore();
        RelayCapture::Install();
        m_boxes = std::make_shared<RecordingMessageBoxService>();
        m_previousBoxes = SetMessageBoxService(m_boxes);
    }
    void TearDown() override
    {
        ResetLogCore();
        SetMessageBoxService(m_previousBoxes);
    }

    std::shared_ptr<RecordingMessageBoxService> m_boxes;
    std::shared_ptr<IMessageBoxService> m_previousBoxes;
};
