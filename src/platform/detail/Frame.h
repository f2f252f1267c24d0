// Frames: a top-level window that carries a menu bar, toolbars or status bars. The first bar moves the
// window's controls into a client widget of their own, which the bars surround; the client widget is what
// client coordinates (GetClientRect, ClientToScreen, control positions) refer to, so they do not move with
// the bars. A window without bars is its own client area. Used by the window and dialog code and by the
// bars; the system's code never needs it.
#pragma once

#include <QSize>

class QWidget;

enum class FrameSlot {
    MenuBar,  // above everything
    Top,      // under the menu bar, in the order added
    Bottom,   // under the client area, in the order added
};

// The widget that holds window's controls: its client widget when it carries bars, else window itself.
QWidget* ClientAreaOf(const QWidget* window);

// Whether widget is a bar in a window's frame (the frame places it; moving it by hand is ignored).
bool IsFrameBar(const QWidget* widget);

// Puts bar into window's frame, keeping the client area's size (the window grows by the bar).
void AddFrameBar(QWidget* window, QWidget* bar, FrameSlot slot);
// Takes bar out of the frame (the window shrinks by it); the bar is not deleted.
void RemoveFrameBar(QWidget* window, QWidget* bar);

// Kept by a bar while its contents change its height: the frame's client area keeps its size.
class KeepClientSize {
public:
    explicit KeepClientSize(QWidget* bar);
    ~KeepClientSize();
    KeepClientSize(const KeepClientSize&) = delete;
    KeepClientSize& operator=(const KeepClientSize&) = delete;

private:
    QWidget* m_window = nullptr;
    QSize m_size;
};

// Gives window a client area of size; a window of fixed size stays fixed (at its new size).
void SetClientSize(QWidget* window, const QSize& size);
