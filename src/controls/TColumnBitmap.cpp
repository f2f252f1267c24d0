/*
 * Draws one image of a bitmap strip with its white pixels left transparent. The constructor takes
 * the pixels from a cache keyed by resource id, so objects with the same id share them. Draw cuts
 * the image out with GetImageRect, derives a one-bit mask from it and combines both with the
 * target using raster operations.
 */
#include "controls/TColumnBitmap.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {

// The pixels of each bitmap resource loaded so far (GUI thread). A tree holds one bitmap per row; they share
// the pixels of their resource instead of decoding it again.
BOOL LoadSharedBitmap(CBitmap& bitmap, UINT bitmapId)
{
    static std::unordered_map<UINT, std::shared_ptr<BitmapData>> loaded;
    auto found = loaded.find(bitmapId);
    if (found != loaded.end()) {
        bitmap.SetData(found->second);
        return TRUE;
    }
    // A failed load is not remembered, so the next object with this id tries again.
    if (!bitmap.LoadBitmap(bitmapId))
        return FALSE;
    loaded.emplace(bitmapId, bitmap.Data());
    return TRUE;
}

}  // namespace

CTColumnBitmap::CTColumnBitmap(UINT bitmapId, int imageWidth, int imageHeight, int stripRow) : m_nBitmapId(bitmapId)
{
    m_bLoaded = LoadSharedBitmap(m_bitmap, bitmapId);
    if (m_bLoaded) {
        m_nImageWidth = imageWidth;
        m_nImageHeight = imageHeight;
        m_nStripRow = stripRow;
    }
}

CTColumnBitmap::~CTColumnBitmap()
{
    m_bitmap.DeleteObject();
}

// With 18 x 18 images and strip row 1, image 2 is the rectangle (36, 18, 54, 36).
CRect CTColumnBitmap::GetImageRect(int image) const
{
    int left = image * m_nImageWidth;
    int top = m_nStripRow * m_nImageHeight;
    return CRect(left, top, left + m_nImageWidth, top + m_nImageHeight);
}

void CTColumnBitmap::Draw(int image, CDC* dc, int x, int y, int maxWidth)
{
    if (dc == nullptr)
        return;
    CDC strip;
    CDC colour;
    CDC mask;
    if (!strip.CreateCompatibleDC(dc) || !colour.CreateCompatibleDC(dc) || !mask.CreateCompatibleDC(dc))
        return;
    CRect source = GetImageRect(image);
    int width = std::min(source.Width(), maxWidth);
    int height = source.Height();
    // Also ends the call for a bitmap that did not load, whose sizes are 0, and for a cell with no
    // room left.
    if (width <= 0 || height <= 0)
        return;

    CBitmap colourBitmap;
    CBitmap maskBitmap;
    // Made compatible with dc, not with the memory DC, which starts with a monochrome bitmap and
    // would yield another one.
    colourBitmap.CreateCompatibleBitmap(dc, width, height);
    maskBitmap.CreateBitmap(width, height, 1, 1, nullptr);
    CBitmap* oldStrip = strip.SelectObject(&m_bitmap);
    CBitmap* oldColour = colour.SelectObject(&colourBitmap);
    CBitmap* oldMask = mask.SelectObject(&maskBitmap);

    colour.BitBlt(0, 0, width, height, &strip, source.left, source.top, SRCCOPY);
    // Mask: white where the image is transparent, black elsewhere.
    colour.SetBkColor(kTransparentColour);
    // Copying colour to monochrome turns pixels of the source's background colour white and all
    // others black.
    mask.BitBlt(0, 0, width, height, &colour, 0, 0, SRCCOPY);
    // The image with its transparent pixels black.
    colour.SetBkColor(RGB(0, 0, 0));
    colour.SetTextColor(RGB(255, 255, 255));
    // Copying monochrome to colour paints black bits in the text colour and white bits in the
    // background colour. The colours set above therefore invert the mask: image pixels are ANDed
    // with white and stay, transparent ones become black.
    colour.BitBlt(0, 0, width, height, &mask, 0, 0, SRCAND);

    COLORREF oldBack = dc->SetBkColor(RGB(255, 255, 255));
    COLORREF oldText = dc->SetTextColor(RGB(0, 0, 0));
    // The AND blackens the target under the image and the OR fills it in. A target pixel (10, 20,
    // 30) under a transparent one is ANDed with white and ORed with black, so it stays as it was.
    dc->BitBlt(x, y, width, height, &mask, 0, 0, SRCAND);
    dc->BitBlt(x, y, width, height, &colour, 0, 0, SRCPAINT);
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldText);

    // The bitmaps must leave the DCs before they are destroyed, and m_bitmap must be free for the
    // next Draw.
    strip.SelectObject(oldStrip);
    colour.SelectObject(oldColour);
    mask.SelectObject(oldMask);
}
