// Prompt services: message boxes (and, in the same way, later prompts such as file and folder choosers,
// sound and help; see Services.h). The program shows real message boxes; tests install scripted ones that
// record what was asked.
#pragma once

#include "platform/Services.h"
#include "platform/WinTypes.h"

#include <memory>
#include <string>

struct MessageBoxRequest {
    HWND owner = NULL_HWND;
    std::string text;
    std::string caption;
    UINT type = MB_OK;  // buttons (MB_TYPEMASK), icon (MB_ICONMASK), default button (MB_DEFMASK), modality
};

class IMessageBoxService {
public:
    virtual ~IMessageBoxService() = default;
    // Always called on the GUI thread. Returns the id of the button pressed (IDOK, IDYES, ...).
    virtual int Show(const MessageBoxRequest& request) = 0;
};

template <> struct DefaultService<IMessageBoxService> {
    static std::shared_ptr<IMessageBoxService> Make();  // real boxes on the screen
};

// Installs a service and returns the one it replaces. A null service restores the default.
std::shared_ptr<IMessageBoxService> SetMessageBoxService(std::shared_ptr<IMessageBoxService> service);

// Shows a box through the installed service. Callable from any thread: a worker's box is shown
// on the GUI thread while the worker waits for the answer. 0 when no box can be shown.
// The request keeps the owner as asked; the real box is shown over the window the operator can use: the owner,
// or the innermost modal window when a modal window blocks the owner or no owner is given (README.md).
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);
// The caption is the application's name. A box asked for without an icon gets the usual one:
// an exclamation mark for MB_OK and MB_OKCANCEL, a question mark for MB_YESNO and MB_YESNOCANCEL.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(const std::string& text, UINT type = MB_OK, UINT helpId = 0);
