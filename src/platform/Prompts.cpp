/*
 * Turns a platform-style request for a message box into a Qt box, and the button pressed back into
 * a platform id. MessageBox packs its arguments into a request, takes the installed service from
 * its slot and runs Show on the GUI thread, waiting for the answer. AfxMessageBox picks an icon
 * and the caption, then goes the same way. Buttons, icon, default button and modality travel
 * together as bit groups of one type value, which the default service takes apart.
 */
#include "platform/Prompts.h"

#include "platform/App.h"
#include "platform/Messages.h"
#include "platform/Wnd.h"
#include "platform/detail/ModalOwner.h"
#include "platform/detail/WindowHandles.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <utility>
#include <vector>

namespace {

struct BoxButton {
    QMessageBox::StandardButton button;
    int id;
};

// The order of each list counts: the default-button number in the type is an index into it. An
// unknown button set falls back to a lone OK.
std::vector<BoxButton> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QMessageBox::Icon IconOf(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The window the box is shown over: the owner asked for while the operator can reach it, else the window the
// operator is in (the innermost modal window), else the main window.
QWidget* OwnerWindow(HWND owner)
{
    // An owner that is a control inside a window is replaced by its top-level window; with no
    // window to use the box gets no parent.
    QWidget* widget = ModalOwnerWidget(LookupWidget(owner));
    return widget != nullptr ? widget->window() : nullptr;
}

// Real message boxes, modal over their owner and above it.
class QtMessageBoxService : public IMessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override
    {
        std::vector<BoxButton> buttons = ButtonsOf(request.type);
        QWidget* owner = OwnerWindow(request.owner);
        QMessageBox box(owner);
        box.setIcon(IconOf(request.type));
        box.setWindowTitle(QString::fromStdString(request.caption));
        // Qt would otherwise guess the format and could read tags in the text as markup.
        box.setTextFormat(Qt::PlainText);
        box.setText(QString::fromStdString(request.text));
        QMessageBox::StandardButtons standard;
        for (const BoxButton& b : buttons)
            standard |= b.button;
        box.setStandardButtons(standard);
        // MB_DEFBUTTON2 (0x100) gives index 1, so MB_YESNO starts on No. An index beyond the list,
        // such as the third button of two, falls back to the first.
        size_t defaultIndex = ((request.type & MB_DEFMASK) >> 8);
        box.setDefaultButton(buttons[defaultIndex < buttons.size() ? defaultIndex : 0].button);
        // Escape and closing the box answer as Cancel, or as OK when that is the sole button.
        for (const BoxButton& b : buttons)
            if (b.id == IDCANCEL || (buttons.size() == 1 && b.id == IDOK))
                box.setEscapeButton(b.button);
        // Modal to its owner chain, as boxes are on the original platform; a task-modal box blocks every window.
        box.setWindowModality((request.type & MB_TASKMODAL) ? Qt::ApplicationModal : Qt::WindowModal);
        // After the modality: the box sets its window flags anew when its modality changes.
        if ((request.type & (MB_SYSTEMMODAL | MB_TOPMOST)) || OwnerChainStaysOnTop(owner))
            box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        for (const BoxButton& b : buttons)
            if (clicked != nullptr && clicked == box.button(b.button))
                return b.id;
        // Reached when none of the listed buttons was clicked. Callers can therefore get IDCANCEL
        // even from a set that has no Cancel button.
        return buttons.size() == 1 ? IDOK : IDCANCEL;
    }
};

}  // namespace

std::shared_ptr<IMessageBoxService> DefaultService<IMessageBoxService>::Make()
{
    return std::make_shared<QtMessageBoxService>();
}

std::shared_ptr<IMessageBoxService> SetMessageBoxService(std::shared_ptr<IMessageBoxService> service)
{
    return ServiceSlot<IMessageBoxService>::Install(std::move(service));
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    MessageBoxRequest request{owner, text ? text : "", caption ? caption : "Error", type};
    // This reference keeps the service alive while its box is open, even if another one is
    // installed meanwhile.
    std::shared_ptr<IMessageBoxService> service = ServiceSlot<IMessageBoxService>::Get();
    int answer = 0;
    // Capturing by reference works because the call returns after Show has finished.
    if (!RunOnGuiThread([&]() { answer = service->Show(request); }))
        return 0;
    return answer;
}

int AfxMessageBox(const char* text, UINT type, UINT)
{
    // An icon the caller chose is kept. MB_YESNO alone (0x04) becomes 0x24; retry sets stay
    // without an icon.
    if ((type & MB_ICONMASK) == 0) {
        switch (type & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL:
            type |= MB_ICONEXCLAMATION;
            break;
        case MB_YESNO:
        case MB_YESNOCANCEL:
            type |= MB_ICONQUESTION;
            break;
        default:
            break;
        }
    }
    return MessageBox(NULL_HWND, text, AfxGetAppName(), type);
}

int AfxMessageBox(const std::string& text, UINT type, UINT helpId)
{
    return AfxMessageBox(text.c_str(), type, helpId);
}
