// The folder chooser (the shell's folder browser), shown through a replaceable service like the file choosers. The
// caller may preselect a folder and may judge each folder the operator selects: the chooser's OK is offered only for
// folders the judge accepts. Tests install a scripted chooser that records what was asked.
#pragma once

#include "platform/Services.h"
#include "platform/WinTypes.h"

#include <functional>
#include <memory>
#include <string>

struct FolderDialogRequest {
    HWND owner = NULL_HWND;
    std::string title;
    std::string preselected;  // empty: none
    // Called on the GUI thread for each selected folder; null accepts every folder.
    std::function<bool(const std::string& folder)> acceptable;
};

struct FolderDialogAnswer {
    int result = IDCANCEL;  // IDOK or IDCANCEL
    std::string folder;
};

class IFolderDialogService {
public:
    virtual ~IFolderDialogService() = default;
    // Called on the GUI thread.
    virtual FolderDialogAnswer Show(const FolderDialogRequest& request) = 0;
};

template <> struct DefaultService<IFolderDialogService> {
    static std::shared_ptr<IFolderDialogService> Make();
};

// Shows the chooser through the installed service.
FolderDialogAnswer BrowseForFolderDialog(const FolderDialogRequest& request);
