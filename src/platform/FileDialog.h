// CFileDialog: the open and save file choosers, shown through a replaceable service. The program shows the real
// chooser; tests install a scripted one that records what was asked and answers it.
#pragma once

#include "platform/Services.h"
#include "platform/WinTypes.h"

#include <memory>
#include <string>

class CWnd;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHAREAWARE = 0x00004000;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

struct FileDialogRequest {
    HWND owner = NULL_HWND;
    bool open = false;       // an open chooser, else a save chooser
    std::string defaultExt;  // without the dot
    std::string fileName;    // the proposed file (a path)
    std::string filter;      // "Text (*.txt)|*.txt|All (*.*)|*.*||"
    DWORD flags = 0;
};

struct FileDialogAnswer {
    int result = IDCANCEL;  // IDOK or IDCANCEL
    std::string path;       // the chosen file, with the default extension added when it had none
};

class IFileDialogService {
public:
    virtual ~IFileDialogService() = default;
    // Called on the GUI thread.
    virtual FileDialogAnswer Show(const FileDialogRequest& request) = 0;
};

template <> struct DefaultService<IFileDialogService> {
    static std::shared_ptr<IFileDialogService> Make();
};

// Installs a service and returns the one it replaces. A null service restores the default.
std::shared_ptr<IFileDialogService> SetFileDialogService(std::shared_ptr<IFileDialogService> service);

// A filter "Name (*.x)|*.x|Other|*.y||" as the real chooser lists it, entries apart by ";;": each name with its
// patterns in parentheses, unless the name shows them already ("Name (*.x);;Other (*.y)").
std::string ChooserFilterText(const std::string& filter);

class CFileDialog {
public:
    CFileDialog(BOOL openFileDialog, const char* defaultExt = nullptr, const char* fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                CWnd* parent = nullptr);

    INT_PTR DoModal();
    std::string GetPathName() const { return m_path; }

private:
    FileDialogRequest m_request;
    std::string m_path;
};
