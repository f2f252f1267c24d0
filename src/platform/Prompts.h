// Prompt services: message boxes (and later file and folder choosers, sound, help).
// The program installs the real services; tests install scripted ones that record what was asked.
#pragma once

#include "platform/WinTypes.h"

#include <memory>
#include <string>

struct MessageBoxRequest {
    HWND owner = NULL_HWND;
    std::string text;
    std::string caption;
    UINT type = MB_OK;
};

class IMessageBoxService {
public:
    virtual ~IMessageBoxService() = default;
    // Always called on the GUI thread. Returns the id of the button pressed (IDOK, IDYES, ...).
    virtual int Show(const MessageBoxRequest& request) = 0;
};

// Installs a service and returns the one it replaces. A null service restores the default.
std::shared_ptr<IMessageBoxService> SetMessageBoxService(std::shared_ptr<IMessageBoxService> service);

// Shows a box through the installed service. Callable from any thread: a worker's box is shown
// on the GUI thread while the worker waits for the answer.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
