// CDC: a drawing context in the shape the system's drawing code expects, drawing with the toolkit.
// Coordinates are client coordinates of the window (or pixels of a memory context's bitmap), moved by
// SetWindowOrg / SetViewportOrg. Rectangles exclude their right and bottom edges; LineTo excludes its end.
//
//   CPaintDC   in a WM_PAINT handler: draws the part of the window being painted.
//   CClientDC  anywhere: inside the window's paint it draws into that paint; outside it draws into the
//              window's backing picture and asks for an update, whose paint shows it.
//   CDC::CreateCompatibleDC  a memory context: select a CBitmap into it, draw, BitBlt it elsewhere.
#pragma once

#include "platform/Gdi.h"
#include "platform/GdiObjects.h"
#include "platform/Geometry.h"

#include <memory>
#include <string>

class CWnd;
struct DCImpl;

class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    static CDC* FromHandle(HDC dc) { return dc; }
    HDC GetSafeHdc() { return m_impl ? this : nullptr; }

    // A memory context with a 1 x 1 monochrome bitmap selected. reference only tells the kind of device.
    BOOL CreateCompatibleDC(CDC* reference);
    BOOL DeleteDC();
    BOOL IsPrinting() const { return FALSE; }

    // Objects. Each returns the object selected before (a stock object at first).
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    int SelectObject(CRgn* region);  // as SelectClipRgn
    CGdiObject* SelectStockObject(int index);
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;

    // Attributes.
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT point) { return SetWindowOrg(point.x, point.y); }
    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT point) { return SetViewportOrg(point.x, point.y); }

    // State: SaveDC returns the new level; RestoreDC(-1) goes back one level, RestoreDC(n) to level n.
    int SaveDC();
    BOOL RestoreDC(int savedLevel);

    // Clipping (region results: NULLREGION, SIMPLEREGION, COMPLEXREGION, RGN_ERROR).
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(const RECT* rect)
    {
        return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom);
    }
    int ExcludeClipRect(int left, int top, int right, int bottom);
    int ExcludeClipRect(const RECT* rect) { return ExcludeClipRect(rect->left, rect->top, rect->right, rect->bottom); }
    int SelectClipRgn(CRgn* region);  // null removes the clipping
    int GetClipBox(RECT* rect) const;

    // Lines and shapes.
    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT point) { return MoveTo(point.x, point.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT point) { return LineTo(point.x, point.y); }
    BOOL Polyline(const POINT* points, int count);
    BOOL Polygon(const POINT* points, int count);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(const RECT* rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Ellipse(const RECT* rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
    void FillRect(const RECT* rect, CBrush* brush);
    // Fills with color; like the framework's, it leaves color as the background colour.
    void FillSolidRect(const RECT* rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FrameRect(const RECT* rect, CBrush* brush);
    void DrawFocusRect(const RECT* rect);
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
    void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
    BOOL DrawEdge(RECT* rect, UINT edge, UINT flags);
    BOOL DrawFrameControl(RECT* rect, UINT type, UINT state);
    COLORREF SetPixel(int x, int y, COLORREF color);
    // The colour at a point of a memory context or a window's backing picture; CLR_INVALID elsewhere.
    COLORREF GetPixel(int x, int y) const;

    // Text.
    int DrawText(const std::string& text, RECT* rect, UINT format);
    int DrawText(const char* text, int count, RECT* rect, UINT format);
    BOOL TextOut(int x, int y, const std::string& text);
    BOOL TextOut(int x, int y, const char* text, int count);
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, const std::string& text, const int* widths = nullptr);
    CSize GetTextExtent(const std::string& text) const;
    CSize GetTextExtent(const char* text, int count) const;
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const;

    // Bit-block transfers from another context (a memory context or a window's backing picture).
    // Between colour and monochrome: a colour source pixel equal to the source's background colour becomes
    // white, every other black; a monochrome source's white takes this context's background colour and its
    // black the text colour.
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth, int srcHeight,
                    DWORD rop);
    BOOL PatBlt(int x, int y, int width, int height, DWORD rop);

    // Platform.
    DCImpl* Impl() const { return m_impl.get(); }

protected:
    explicit CDC(std::unique_ptr<DCImpl> impl);
    void SetImpl(std::unique_ptr<DCImpl> impl);

private:
    std::unique_ptr<DCImpl> m_impl;
};

// The paint of a window, inside its WM_PAINT handler.
class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;

    PAINTSTRUCT m_ps;

private:
    HWND m_hwnd;
};

// The client area of a window.
class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    HWND m_hwnd;
};

// The platform's windows have no non-client area of their own: the same as a client DC.
class CWindowDC : public CClientDC {
public:
    explicit CWindowDC(CWnd* wnd) : CClientDC(wnd) {}
};
