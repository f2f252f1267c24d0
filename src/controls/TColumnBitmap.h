// CTColumnBitmap: a strip of equally sized images cut from one bitmap resource, drawn in front of the texts of
// a list's cells. Image n lies at x = n * width, y = strip row * height. White is drawn transparent.
#pragma once

#include "platform/DC.h"
#include "platform/GdiObjects.h"
#include "platform/Geometry.h"

class CTColumnBitmap {
public:
    static constexpr COLORREF kTransparentColour = RGB(255, 255, 255);

    // Loads the resource; width, height and row stay 0 when it does not load (nothing is drawn then).
    CTColumnBitmap(UINT bitmapId, int imageWidth, int imageHeight, int stripRow);
    CTColumnBitmap() = delete;
    virtual ~CTColumnBitmap();
    CTColumnBitmap(const CTColumnBitmap&) = delete;
    CTColumnBitmap& operator=(const CTColumnBitmap&) = delete;

    BOOL IsLoaded() const { return m_bLoaded; }
    int GetWidth() const { return m_nImageWidth; }
    int GetHeight() const { return m_nImageHeight; }
    UINT GetBitmapId() const { return m_nBitmapId; }
    CRect GetImageRect(int image) const;
    // Draws image at (x, y), at most maxWidth pixels wide, leaving the target under white pixels untouched.
    void Draw(int image, CDC* dc, int x, int y, int maxWidth);

private:
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    int m_nStripRow = 0;
    BOOL m_bLoaded = FALSE;
    CBitmap m_bitmap;
    UINT m_nBitmapId = 0;
};
