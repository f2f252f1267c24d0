/*
 * Maps numeric window handles to CWnd objects and Qt widgets, and widgets back to handles. One
 * mutex guards both maps, which are filled and erased together. Registration ties the entry to the
 * widget's destroyed signal, so the handle goes out of use with the widget and later look-ups find
 * nothing.
 */
#include "platform/detail/WindowHandles.h"

#include "platform/App.h"
#include "platform/Dialog.h"
#include "platform/Messages.h"
#include "platform/WindowTimers.h"
#include "platform/Wnd.h"
#include "platform/detail/EventBridge.h"

#include <QPointer>
#include <QWidget>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct WindowEntry {
    CWnd* wnd = nullptr;
    // Becomes null when the widget dies, so a look-up does not return a dangling widget.
    QPointer<QWidget> widget;
    const QWidget* widgetKey = nullptr;  // the widget's address, to untag it also while it is being destroyed
};

std::mutex g_tableLock;
std::unordered_map<HWND, WindowEntry> g_table;
// The handle each registered widget is tagged with: asked for on every message that finds its window from a
// widget (a parent's look-up among them), so a hash look-up rather than a named property.
std::unordered_map<const QWidget*, HWND> g_handleOfWidget;
HWND g_nextHandle = 0x100;

// Call with g_tableLock held. The first handle is 0x101; after wrapping past the maximum it skips
// 0 and any number still in use.
HWND NewHandleLocked()
{
    do {
        ++g_nextHandle;
        if (g_nextHandle == NULL_HWND)
            g_nextHandle = 0x100;
    } while (g_table.count(g_nextHandle) != 0);
    return g_nextHandle;
}

}  // namespace

HWND RegisterWindowHandle(CWnd* wnd, QWidget* widget)
{
    if (widget == nullptr)
        return NULL_HWND;
    HWND hwnd = NULL_HWND;
    {
        std::lock_guard<std::mutex> guard(g_tableLock);
        hwnd = NewHandleLocked();
        g_table[hwnd] = WindowEntry{wnd, widget, widget};
        g_handleOfWidget[widget] = hwnd;
    }
    NoteMainWindowHandle(wnd, hwnd);
    // Captures the handle rather than the CWnd, which RebindWindowHandle may replace before the
    // widget dies.
    QObject::connect(widget, &QObject::destroyed, [hwnd]() { UnregisterWindowHandle(hwnd); });
    InstallEventBridge(widget);
    return hwnd;
}

void RebindWindowHandle(HWND hwnd, CWnd* wnd)
{
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto it = g_table.find(hwnd);
    if (it != g_table.end())
        it->second.wnd = wnd;
    NoteMainWindowHandle(wnd, hwnd);
}

void UnregisterWindowHandle(HWND hwnd)
{
    WindowEntry entry;
    {
        std::lock_guard<std::mutex> guard(g_tableLock);
        auto it = g_table.find(hwnd);
        if (it == g_table.end())
            return;
        // Copied out so that the clean-up below runs without the lock: the mutex is not recursive,
        // and a look-up made from there would deadlock. Erasing first also makes a repeated call
        // return early.
        entry = it->second;
        g_table.erase(it);
        g_handleOfWidget.erase(entry.widgetKey);
    }
    ReleaseSendsToWindow(hwnd);
    ForgetMainWindowHandle(hwnd);
    EndModalLoopOfWindow(hwnd);
    KillAllWindowTimers(hwnd);
    // Detaches only if the object still holds this handle; it may have taken another since.
    if (entry.wnd != nullptr && entry.wnd->m_hWnd == hwnd)
        entry.wnd->DetachHandle();
}

CWnd* LookupWindow(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto it = g_table.find(hwnd);
    return it == g_table.end() ? nullptr : it->second.wnd;
}

QWidget* LookupWidget(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto it = g_table.find(hwnd);
    return it == g_table.end() ? nullptr : it->second.widget.data();
}

bool WindowHandleExists(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(g_tableLock);
    return g_table.count(hwnd) != 0;
}

HWND HandleOfWidget(const QWidget* widget)
{
    if (widget == nullptr)
        return NULL_HWND;
    std::lock_guard<std::mutex> guard(g_tableLock);
    auto found = g_handleOfWidget.find(widget);
    return found == g_handleOfWidget.end() ? NULL_HWND : found->second;
}

// Skips ancestors without a handle, such as plain layout containers, and returns the nearest
// registered one.
HWND ParentHandleOfWidget(const QWidget* widget)
{
    for (const QWidget* w = widget ? widget->parentWidget() : nullptr; w != nullptr; w = w->parentWidget()) {
        HWND hwnd = HandleOfWidget(w);
        if (hwnd != NULL_HWND)
            return hwnd;
    }
    return NULL_HWND;
}

// Collects handles first, since destroying a window changes g_table during the walk.
void DestroyRemainingWindows()
{
    std::vector<HWND> topLevel;
    {
        std::lock_guard<std::mutex> guard(g_tableLock);
        for (const auto& [hwnd, entry] : g_table)
            if (entry.widget && entry.widget->isWindow())
                topLevel.push_back(hwnd);
    }
    for (HWND hwnd : topLevel) {
        // Looked up afresh for each handle because destroying an earlier window may have removed
        // this one.
        if (CWnd* wnd = LookupWindow(hwnd))
            wnd->DestroyWindow();
        else if (QWidget* widget = LookupWidget(hwnd))
            delete widget;
    }
}
