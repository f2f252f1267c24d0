// Message maps: a static table of handlers per window class, chained to the base class's table.
//
//   class CMyDlg : public CDialog {
//       ...
//       DECLARE_MESSAGE_MAP()
//   };
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//       ON_WM_TIMER()
//       ON_BN_CLICKED(1001, OnStart)
//       ON_MESSAGE(WM_USER + 5, OnUnitReply)
//   END_MESSAGE_MAP()
//
// Handlers are named bare (OnStart, not &CMyDlg::OnStart). Each entry holds a captureless function that
// casts the window to the class that declared the table, so a handler of the wrong type does not compile.
#pragma once

#include "platform/WinTypes.h"

class CWnd;

enum class MessageEntryKind : BYTE {
    End,             // closes a table
    Window,          // a window message by id (WM_TIMER, WM_USER + n, ...)
    Registered,      // a message id held in a variable filled by RegisterWindowMessage
    Command,         // WM_COMMAND by notification code and control id range
    Notify,          // WM_NOTIFY by notification code and control id range
    ReflectCommand,  // a control's own WM_COMMAND notification, reflected back to it by its parent
    ReflectNotify,   // a control's own WM_NOTIFY notification, reflected back to it by its parent
};

// Runs one handler; result receives what the window procedure returns.
using MessageHandlerFn = void (*)(CWnd* wnd, WPARAM wParam, LPARAM lParam, UINT id, LRESULT* result);

struct MessageMapEntry {
    MessageEntryKind kind;
    UINT message;  // Window: the message id
    UINT code;     // Command and Notify: the notification code
    UINT firstId;  // Command and Notify: the control ids handled
    UINT lastId;
    const UINT* registered;  // Registered: where the registered id is kept
    MessageHandlerFn handler;
};

struct MessageMap {
    const MessageMap* (*base)();  // the base class's table, or null at the root
    const MessageMapEntry* entries;
};

// Finds the first entry, from the most derived table down, that handles the message.
const MessageMapEntry* FindMessageEntry(const MessageMap* map, UINT message);
const MessageMapEntry* FindCommandEntry(const MessageMap* map, MessageEntryKind kind, UINT code, UINT id);

#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const MessageMap* GetThisMessageMap();                                                                      \
    const MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const MessageMap* theClass::GetMessageMap() const                                                                  \
    {                                                                                                                  \
        return GetThisMessageMap();                                                                                    \
    }                                                                                                                  \
    const MessageMap* theClass::GetThisMessageMap()                                                                    \
    {                                                                                                                  \
        using ThisClass = theClass;                                                                                    \
        using TheBaseClass = baseClass;                                                                                \
        static const MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                                                              \
    {                                                                                                                  \
        MessageEntryKind::End, 0, 0, 0, 0, nullptr, nullptr                                                            \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static const MessageMap map = {&TheBaseClass::GetThisMessageMap, entries};                                         \
    return &map;                                                                                                       \
    }

// Entry builders. The handler body sees: self (ThisClass*), wParam, lParam, id and result.
#define KORLA_MAP_ENTRY(kind, message, code, firstId, lastId, registered, ...)                                         \
    {kind,                                                                                                             \
     static_cast<UINT>(message),                                                                                       \
     static_cast<UINT>(code),                                                                                          \
     static_cast<UINT>(firstId),                                                                                       \
     static_cast<UINT>(lastId),                                                                                        \
     registered,                                                                                                       \
     [](CWnd* korlaWnd, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam, [[maybe_unused]] UINT id,      \
        [[maybe_unused]] LRESULT* result) {                                                                            \
         [[maybe_unused]] ThisClass* self = static_cast<ThisClass*>(korlaWnd);                                         \
         __VA_ARGS__;                                                                                                  \
     }},

#define KORLA_WINDOW_ENTRY(message, ...)                                                                               \
    KORLA_MAP_ENTRY(MessageEntryKind::Window, message, 0, 0, 0, nullptr, __VA_ARGS__)

// Window messages.
#define ON_WM_TIMER() KORLA_WINDOW_ENTRY(WM_TIMER, self->OnTimer(static_cast<UINT_PTR>(wParam)))
#define ON_WM_DESTROY() KORLA_WINDOW_ENTRY(WM_DESTROY, self->OnDestroy())
#define ON_WM_CLOSE() KORLA_WINDOW_ENTRY(WM_CLOSE, self->OnClose())
#define ON_WM_SIZE()                                                                                                   \
    KORLA_WINDOW_ENTRY(WM_SIZE, self->OnSize(static_cast<UINT>(wParam), static_cast<int>(LOWORD(lParam)),              \
                                             static_cast<int>(HIWORD(lParam))))
#define ON_WM_SHOWWINDOW()                                                                                             \
    KORLA_WINDOW_ENTRY(WM_SHOWWINDOW, self->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)))

// LRESULT fn(WPARAM, LPARAM)
#define ON_MESSAGE(message, memberFxn) KORLA_WINDOW_ENTRY(message, *result = self->memberFxn(wParam, lParam))
#define ON_REGISTERED_MESSAGE(messageVariable, memberFxn)                                                              \
    KORLA_MAP_ENTRY(MessageEntryKind::Registered, 0, 0, 0, 0, &(messageVariable),                                      \
                    *result = self->memberFxn(wParam, lParam))

// WM_COMMAND: void fn()
#define ON_CONTROL(notifyCode, controlId, memberFxn)                                                                   \
    KORLA_MAP_ENTRY(MessageEntryKind::Command, WM_COMMAND, notifyCode, controlId, controlId, nullptr, self->memberFxn())
#define ON_COMMAND(commandId, memberFxn) ON_CONTROL(CN_COMMAND, commandId, memberFxn)
#define ON_BN_CLICKED(controlId, memberFxn) ON_CONTROL(BN_CLICKED, controlId, memberFxn)
#define ON_BN_DOUBLECLICKED(controlId, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, controlId, memberFxn)
#define ON_EN_CHANGE(controlId, memberFxn) ON_CONTROL(EN_CHANGE, controlId, memberFxn)
#define ON_EN_UPDATE(controlId, memberFxn) ON_CONTROL(EN_UPDATE, controlId, memberFxn)
#define ON_EN_SETFOCUS(controlId, memberFxn) ON_CONTROL(EN_SETFOCUS, controlId, memberFxn)
#define ON_EN_KILLFOCUS(controlId, memberFxn) ON_CONTROL(EN_KILLFOCUS, controlId, memberFxn)
#define ON_CBN_SELCHANGE(controlId, memberFxn) ON_CONTROL(CBN_SELCHANGE, controlId, memberFxn)
#define ON_CBN_EDITCHANGE(controlId, memberFxn) ON_CONTROL(CBN_EDITCHANGE, controlId, memberFxn)
#define ON_CBN_DROPDOWN(controlId, memberFxn) ON_CONTROL(CBN_DROPDOWN, controlId, memberFxn)
#define ON_CBN_CLOSEUP(controlId, memberFxn) ON_CONTROL(CBN_CLOSEUP, controlId, memberFxn)
#define ON_CBN_KILLFOCUS(controlId, memberFxn) ON_CONTROL(CBN_KILLFOCUS, controlId, memberFxn)
#define ON_LBN_SELCHANGE(controlId, memberFxn) ON_CONTROL(LBN_SELCHANGE, controlId, memberFxn)
#define ON_LBN_DBLCLK(controlId, memberFxn) ON_CONTROL(LBN_DBLCLK, controlId, memberFxn)

// WM_COMMAND over a range of ids: void fn(UINT id)
#define ON_COMMAND_RANGE(firstId, lastId, memberFxn)                                                                   \
    KORLA_MAP_ENTRY(MessageEntryKind::Command, WM_COMMAND, CN_COMMAND, firstId, lastId, nullptr, self->memberFxn(id))
#define ON_CONTROL_RANGE(notifyCode, firstId, lastId, memberFxn)                                                       \
    KORLA_MAP_ENTRY(MessageEntryKind::Command, WM_COMMAND, notifyCode, firstId, lastId, nullptr, self->memberFxn(id))

// WM_NOTIFY: void fn(NMHDR*, LRESULT*)
#define ON_NOTIFY(notifyCode, controlId, memberFxn)                                                                    \
    KORLA_MAP_ENTRY(MessageEntryKind::Notify, WM_NOTIFY, notifyCode, controlId, controlId, nullptr,                    \
                    self->memberFxn(reinterpret_cast<NMHDR*>(lParam), result))
// WM_NOTIFY over a range of ids: void fn(UINT id, NMHDR*, LRESULT*)
#define ON_NOTIFY_RANGE(notifyCode, firstId, lastId, memberFxn)                                                        \
    KORLA_MAP_ENTRY(MessageEntryKind::Notify, WM_NOTIFY, notifyCode, firstId, lastId, nullptr,                         \
                    self->memberFxn(id, reinterpret_cast<NMHDR*>(lParam), result))

// Reflected notifications: a control handles its own notification before its parent sees it.
// The plain forms take the notification from the parent; the _EX forms return TRUE to take it and FALSE to
// let the parent handle it too. (The platform passes the handler a BOOL* in wParam for the answer.)
#define KORLA_REFLECT_ENTRY(kind, message, code, ...)                                                                  \
    KORLA_MAP_ENTRY(kind, message, code, 0, 0xFFFFFFFFU, nullptr, *reinterpret_cast<BOOL*>(wParam) = (__VA_ARGS__))
// void fn(NMHDR*, LRESULT*)
#define ON_NOTIFY_REFLECT(notifyCode, memberFxn)                                                                       \
    KORLA_REFLECT_ENTRY(MessageEntryKind::ReflectNotify, WM_NOTIFY, notifyCode,                                        \
                        (self->memberFxn(reinterpret_cast<NMHDR*>(lParam), result), TRUE))
// BOOL fn(NMHDR*, LRESULT*)
#define ON_NOTIFY_REFLECT_EX(notifyCode, memberFxn)                                                                    \
    KORLA_REFLECT_ENTRY(MessageEntryKind::ReflectNotify, WM_NOTIFY, notifyCode,                                        \
                        self->memberFxn(reinterpret_cast<NMHDR*>(lParam), result))
// void fn()
#define ON_CONTROL_REFLECT(notifyCode, memberFxn)                                                                      \
    KORLA_REFLECT_ENTRY(MessageEntryKind::ReflectCommand, WM_COMMAND, notifyCode, (self->memberFxn(), TRUE))
// BOOL fn()
#define ON_CONTROL_REFLECT_EX(notifyCode, memberFxn)                                                                   \
    KORLA_REFLECT_ENTRY(MessageEntryKind::ReflectCommand, WM_COMMAND, notifyCode, self->memberFxn())
