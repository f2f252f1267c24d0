// Shared helpers of the application tests: a main window that records what it is posted, Debian's python3 run
// with a script (an independent reader of the files the program writes), a temporary installation (registry file
// with its folders) and a scripted file chooser.
#pragma once

#include "comm/OmcMainWindow.h"
#include "platform/FileDialog.h"
#include "platform/Registry.h"
#include "platform/Wnd.h"
#include "support/PlainWindow.h"
#include "support/RunPython.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// Toolkit key codes for PressKey (the tests do not see the toolkit's headers).
constexpr int kKeyReturn = 0x01000004;
constexpr int kKeyHome = 0x01000010;
constexpr int kKeyEnd = 0x01000011;
constexpr int kKeyUp = 0x01000013;
constexpr int kKeyDown = 0x01000015;

// Which installation values a TempInstallation writes.
struct InstallationValues {
    bool profile = true;
    bool icons = true;
    bool install = true;
};

// A fresh registry file in a temporary folder, pointed at by VELDRAN_REGISTRY for the test's life, with the
// installation values that are asked for (each names a folder below the root, which is made).
class TempInstallation {
public:
    explicit TempInstallation(InstallationValues values = InstallationValues{})
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = std::filesystem::temp_directory_path() /
                 ("korla-app-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        const char* saved = std::getenv("VELDRAN_REGISTRY");
        m_hadRegistry = saved != nullptr;
        if (saved != nullptr)
            m_savedRegistry = saved;
        std::ofstream ini(m_root / "registry.ini");
        if (values.profile)
            ini << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Profile]\nProfileDir=" << Folder("Profile") << "\n\n";
        if (values.icons)
            ini << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Icons]\nIconsDir=" << Folder("Icons") << "\n\n";
        if (values.install)
            ini << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDRAN_TRESK\\Configuration]\nInstallDir=" << Folder("Install")
                << "\n";
        ini.close();
        setenv("VELDRAN_REGISTRY", (m_root / "registry.ini").c_str(), 1);
        RegistryReload();
    }

    ~TempInstallation()
    {
        if (m_hadRegistry)
            setenv("VELDRAN_REGISTRY", m_savedRegistry.c_str(), 1);
        else
            unsetenv("VELDRAN_REGISTRY");
        RegistryReload();
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }

    TempInstallation(const TempInstallation&) = delete;
    TempInstallation& operator=(const TempInstallation&) = delete;

    const std::filesystem::path& Root() const { return m_root; }
    std::string RegistryFile() const { return (m_root / "registry.ini").string(); }
    std::string ProfileDir() const { return (m_root / "Profile").string(); }
    std::string InstallDir() const { return (m_root / "Install").string(); }

    void WriteProfileFile(const std::string& name, const std::string& content) const
    {
        std::ofstream out(m_root / "Profile" / name, std::ios::binary);
        out << content;
    }
    std::string ReadProfileFile(const std::string& name) const { return ReadFile(m_root / "Profile" / name); }

    static std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

private:
    std::string Folder(const char* name) const
    {
        std::filesystem::create_directories(m_root / name);
        return (m_root / name).string();
    }

    std::filesystem::path m_root;
    bool m_hadRegistry = false;
    std::string m_savedRegistry;
};

// Answers file choosers with the queued paths (IDCANCEL when none is left) and records what was asked.
class ScriptedFileDialogs : public IFileDialogService {
public:
    FileDialogAnswer Show(const FileDialogRequest& request) override
    {
        requests.push_back(request);
        FileDialogAnswer answer;
        if (!answers.empty()) {
            answer.result = IDOK;
            answer.path = answers.front();
            answers.erase(answers.begin());
        }
        return answer;
    }

    std::vector<std::string> answers;
    std::vector<FileDialogRequest> requests;
};

namespace apptest {

// The main window: records the commands posted to it.
class CommandWindow : public CWnd {
public:
    CommandWindow()
    {
        AttachPlainWidget(*this);
        SetOmcMainWindow(GetSafeHwnd());
    }
    ~CommandWindow() override { SetOmcMainWindow(NULL_HWND); }
    std::vector<WPARAM> commands;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            commands.push_back(wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The application tests call it as apptest::RunPython.
using ::RunPython;

}  // namespace apptest
