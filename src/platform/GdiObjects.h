// Drawing objects: pens, brushes, fonts, bitmaps and regions. Each holds a description (and a bitmap its
// pixels); a drawing context copies what it needs when one is selected, so an object may go while selected
// (a bitmap's pixels stay with the contexts that use them).
#pragma once

#include "platform/Gdi.h"
#include "platform/Geometry.h"

#include <memory>
#include <string>

struct BitmapData;
struct RegionData;

class CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // Non-null once the object was created (and until DeleteObject).
    const void* GetSafeHandle() const { return m_created ? this : nullptr; }
    virtual BOOL DeleteObject();

protected:
    bool m_created = false;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    BOOL CreatePen(int style, int width, COLORREF color);

    int m_style = PS_SOLID;
    int m_width = 1;
    COLORREF m_color = 0;
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    BOOL CreateSolidBrush(COLORREF color);
    BOOL CreateStockNullBrush();

    UINT m_style = BS_SOLID;
    COLORREF m_color = 0;
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONT* logFont);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, const char* faceName);
    // pointSize in tenths of a point, at the screen's LOGPIXELSY.
    BOOL CreatePointFont(int pointSize, const char* faceName, CDC* dc = nullptr);
    int GetLogFont(LOGFONT* logFont) const;

    LOGFONT m_logFont;
};

class CBitmap : public CGdiObject {
public:
    CBitmap();
    ~CBitmap() override;

    // The bitmap resource id (a PNG of the program's resources); FALSE when there is none.
    BOOL LoadBitmap(UINT resourceId);
    // bitsPerPixel 1 makes a monochrome bitmap (black 0, white 1); bits (rows of 16-bit aligned bytes for
    // monochrome, 32-bit BGRX pixels otherwise) may be null: all black.
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    // A bitmap of the context's kind: monochrome for a memory context that holds a monochrome bitmap
    // (also its first, 1 x 1 one), colour otherwise. Colour bitmaps start black.
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    int GetBitmap(BITMAP* info) const;
    CSize GetSize() const;
    BOOL DeleteObject() override;

    // Platform: the pixels.
    const std::shared_ptr<BitmapData>& Data() const { return m_data; }
    void SetData(std::shared_ptr<BitmapData> data);

private:
    std::shared_ptr<BitmapData> m_data;
};

class CRgn : public CGdiObject {
public:
    CRgn();
    ~CRgn() override;

    BOOL CreateRectRgn(int left, int top, int right, int bottom);

    const std::shared_ptr<RegionData>& Data() const { return m_data; }

private:
    std::shared_ptr<RegionData> m_data;
};

// An icon resource by id (null when the program has none); the same id gives the same handle.
HICON LoadIconResource(UINT resourceId);

// The system's own icons (LoadIcon with no module): drawn from the toolkit's standard message icons, 32 x 32.
constexpr UINT IDI_APPLICATION = 32512;
constexpr UINT IDI_HAND = 32513;
constexpr UINT IDI_QUESTION = 32514;
constexpr UINT IDI_EXCLAMATION = 32515;
constexpr UINT IDI_ASTERISK = 32516;
constexpr UINT IDI_ERROR = IDI_HAND;
constexpr UINT IDI_WARNING = IDI_EXCLAMATION;
constexpr UINT IDI_INFORMATION = IDI_ASTERISK;
// Null for an id that is not a system icon; the same id gives the same handle.
HICON LoadStandardIcon(UINT iconId);
