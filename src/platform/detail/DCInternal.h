// Internal to the platform layer: the toolkit side of drawing contexts, bitmaps, regions and window
// backing pictures. The system's code never includes this header.
#pragma once

#include "platform/DC.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <memory>

class QPaintDevice;

struct BitmapData {
    QImage image;  // Format_RGB32; a monochrome bitmap holds only black and white
    bool mono = false;
};

struct RegionData {
    QRegion region;
};

inline QColor ToQColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline COLORREF FromQColor(const QColor& c)
{
    return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}
inline QRect ToQRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}
inline RECT FromQRect(const QRect& r)
{
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

QFont FontFromLogFont(const LOGFONT& logFont);
LOGFONT LogFontFromFont(const QFont& font);

// Where a drawing context of a window draws: a window's picture (kept alive while a context uses it, so a
// context that outlives its window draws into nothing that matters), or the widget being painted.
struct WindowDrawTarget {
    std::shared_ptr<QImage> picture;
    QPointer<QWidget> widget;
    QPoint offset;  // client coordinates minus device coordinates
    QRegion clip;   // in client coordinates; empty: no clipping
    bool erase = false;
    bool insidePaint = false;

    QPaintDevice* Device() const { return picture ? static_cast<QPaintDevice*>(picture.get()) : widget.data(); }
};

// Inside the window's WM_PAINT (or its WM_ERASEBKGND): where that paint draws. False outside.
bool CurrentPaintTarget(HWND hwnd, WindowDrawTarget& target);
// Outside a paint: the window's backing picture for drawing now, made when needed. False without a window.
bool BackingDrawTarget(HWND hwnd, WindowDrawTarget& target);
// After drawing into the backing picture: the window shows it at its next paint.
void BackingPictureChanged(HWND hwnd);

// Makes a drawing context for a target (paint, erase or backing picture).
std::unique_ptr<DCImpl> MakeWindowDCImpl(const WindowDrawTarget& target);
std::unique_ptr<CDC> OpenWindowDC(const WindowDrawTarget& target);
// Ends every drawing context's painter on device, so that another painter may start (they start again
// when they next draw).
void SuspendPaintersOn(const QPaintDevice* device);

// The pixels of an icon resource.
const QImage& IconImage(HICON icon);
// The pixels of a bitmap or icon resource by id (a null image when the program has none).
QImage LoadResourceImage(UINT resourceId);
// Draws an image (with its transparency) at a point of the context.
bool DrawImageOnDC(CDC* dc, QPoint at, const QImage& image);
