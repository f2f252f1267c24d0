/*
 * Keeps a row of equal-sized ARGB pictures and draws them into a drawing context. Create has to
 * succeed first, since it makes the data that the other methods test for. Adding cuts a bitmap
 * strip into pictures whose pixels are fully opaque or fully transparent, or scales an icon to the
 * cell. Draw works on a copy of the stored picture: it tints it, lays it over the background
 * colour when one applies, and hands it to DrawImageOnDC. An index is a place in the vector, so
 * removing a picture renumbers those after it.
 */
#include "platform/ImageList.h"

#include "platform/detail/DCInternal.h"

#include <QPainter>
#include <vector>

struct ImageListData {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    COLORREF bkColor = CLR_NONE;
    std::vector<QImage> images;  // Format_ARGB32, transparent where the mask says so
};

CImageList::CImageList() = default;
CImageList::~CImageList() = default;

BOOL CImageList::Create(int cx, int cy, UINT flags, int, int)
{
    // A second Create on the same object is refused and leaves the first list as it was.
    if (m_data || cx <= 0 || cy <= 0)
        return FALSE;
    m_data = std::make_shared<ImageListData>();
    m_data->cx = cx;
    m_data->cy = cy;
    m_data->flags = flags;
    return TRUE;
}

BOOL CImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask)
{
    CBitmap strip;
    if (!strip.LoadBitmap(bitmapId) || !Create(cx, strip.GetSize().cy, ILC_COLOR32 | ILC_MASK, 0, grow))
        return FALSE;
    // Create has already made m_data by now, so a strip that yields no picture, for instance one
    // narrower than cx, drops it again and the object can be created anew.
    if (Add(&strip, mask) < 0) {
        m_data.reset();
        return FALSE;
    }
    return TRUE;
}

namespace {

// Cuts a strip into cx x cy images; transparent(x, y) tells which pixels of the strip are transparent.
template <typename Transparent> int AddStrip(ImageListData& data, const QImage& strip, Transparent transparent)
{
    if (strip.isNull() || strip.width() < data.cx)
        return -1;
    int first = static_cast<int>(data.images.size());
    bool masked = (data.flags & ILC_MASK) != 0;
    // A remainder narrower than cx is dropped: a 50-pixel strip with cx 16 gives images at 0, 16
    // and 32, and the last 2 pixels are ignored.
    for (int left = 0; left + data.cx <= strip.width(); left += data.cx) {
        QImage image(data.cx, data.cy, QImage::Format_ARGB32);
        // Starts transparent, so rows that a strip shorter than cy does not reach stay
        // see-through.
        image.fill(Qt::transparent);
        for (int y = 0; y < data.cy && y < strip.height(); ++y)
            for (int x = 0; x < data.cx; ++x)
                if (!masked || !transparent(left + x, y))
                    image.setPixel(x, y, strip.pixel(left + x, y) | 0xFF000000U);
        data.images.push_back(image);
    }
    return first;
}

}  // namespace

int CImageList::Add(CBitmap* bitmap, COLORREF mask)
{
    if (!m_data || bitmap == nullptr || !bitmap->Data())
        return -1;
    const QImage& strip = bitmap->Data()->image;
    QRgb maskRgb = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask));
    // The strip's pixel is given full alpha before the comparison, as maskRgb has it, so red,
    // green and blue alone decide.
    return AddStrip(*m_data, strip, [&](int x, int y) { return (strip.pixel(x, y) | 0xFF000000U) == maskRgb; });
}

int CImageList::Add(CBitmap* bitmap, CBitmap* mask)
{
    if (!m_data || bitmap == nullptr || !bitmap->Data())
        return -1;
    const QImage& strip = bitmap->Data()->image;
    const QImage* maskImage = mask && mask->Data() ? &mask->Data()->image : nullptr;
    return AddStrip(*m_data, strip, [&](int x, int y) {
        // Pixels beyond the mask's edge stay opaque, as does the whole strip without a mask.
        return maskImage != nullptr && maskImage->valid(x, y) && (maskImage->pixel(x, y) & 0xFFFFFF) == 0xFFFFFF;
    });
}

int CImageList::Add(HICON icon)
{
    if (!m_data || icon == nullptr)
        return -1;
    QImage image = IconImage(icon).scaled(m_data->cx, m_data->cy).convertToFormat(QImage::Format_ARGB32);
    m_data->images.push_back(image);
    return static_cast<int>(m_data->images.size()) - 1;
}

BOOL CImageList::Remove(int image)
{
    if (!m_data)
        return FALSE;
    if (image == -1) {
        m_data->images.clear();
        return TRUE;
    }
    if (image < 0 || image >= GetImageCount())
        return FALSE;
    m_data->images.erase(m_data->images.begin() + image);
    return TRUE;
}

int CImageList::GetImageCount() const
{
    return m_data ? static_cast<int>(m_data->images.size()) : 0;
}

BOOL CImageList::GetIconSize(int* cx, int* cy) const
{
    if (!m_data || cx == nullptr || cy == nullptr)
        return FALSE;
    *cx = m_data->cx;
    *cy = m_data->cy;
    return TRUE;
}

COLORREF CImageList::SetBkColor(COLORREF color)
{
    if (!m_data)
        return CLR_NONE;
    return std::exchange(m_data->bkColor, color);
}

COLORREF CImageList::GetBkColor() const
{
    return m_data ? m_data->bkColor : CLR_NONE;
}

BOOL CImageList::Draw(CDC* dc, int image, POINT point, UINT style)
{
    if (!m_data || dc == nullptr || image < 0 || image >= GetImageCount())
        return FALSE;
    QImage shown = m_data->images[static_cast<size_t>(image)];
    // SourceAtop tints only where the picture has pixels and keeps its alpha. With both blend bits
    // set, the 50 percent one wins.
    if (style & (ILD_BLEND25 | ILD_BLEND50)) {
        QPainter blend(&shown);
        blend.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        blend.setOpacity((style & ILD_BLEND50) ? 0.5 : 0.25);
        blend.fillRect(shown.rect(), ToQColor(GetSysColor(COLOR_HIGHLIGHT)));
    }
    if (!(style & ILD_TRANSPARENT) && m_data->bkColor != CLR_NONE) {
        QImage filled(shown.size(), QImage::Format_ARGB32);
        filled.fill(ToQColor(m_data->bkColor));
        QPainter under(&filled);
        under.drawImage(0, 0, shown);
        under.end();
        shown = filled;
    }
    return DrawImageOnDC(dc, QPoint(point.x, point.y), shown) ? TRUE : FALSE;
}
