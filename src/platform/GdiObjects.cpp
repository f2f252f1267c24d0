/*
 * Implements the drawing objects, the system colours and the icon images on top of Qt. The create
 * functions fill in a description and set m_created, and they refuse while that flag is set, so
 * DeleteObject has to come before an object is created again. Both font creators end in
 * CreateFontIndirect, and loaded or built bitmaps go through SetData, which shares the pixels by
 * pointer. Bitmaps and icons read their PNG through LoadResourceImage. Icon handles point into
 * caches that live as long as the program, and CWnd keeps such a handle in a property of its
 * widget.
 */
#include "platform/GdiObjects.h"

#include "platform/detail/DCInternal.h"

#include "platform/Wnd.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <cstring>
#include <map>

// What an HICON points to. The two loaders store the image as ARGB32, which keeps its
// transparency.
struct IconResource {
    QImage image;
};

// Clears only the flag; style, colour and font fields keep their old values until the next create
// call. A second call returns FALSE.
BOOL CGdiObject::DeleteObject()
{
    BOOL wasCreated = m_created ? TRUE : FALSE;
    m_created = false;
    return wasCreated;
}

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    // The range test stands for a list of the valid styles, so it relies on their constants
    // running without gaps from PS_SOLID to PS_INSIDEFRAME.
    if (m_created || style < PS_SOLID || style > PS_INSIDEFRAME)
        return FALSE;
    m_style = style;
    m_width = width;
    m_color = color;
    m_created = true;
    return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    if (m_created)
        return FALSE;
    m_style = BS_SOLID;
    m_color = color;
    m_created = true;
    return TRUE;
}

// Leaves m_color as it was: users of the brush have to look at m_style first.
BOOL CBrush::CreateStockNullBrush()
{
    if (m_created)
        return FALSE;
    m_style = BS_NULL;
    m_created = true;
    return TRUE;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* logFont)
{
    if (m_created || logFont == nullptr)
        return FALSE;
    m_logFont = *logFont;
    // A caller's name may fill the whole array without a terminator, and FontFromLogFont reads it
    // as a C string.
    m_logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
    m_created = true;
    return TRUE;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, const char* faceName)
{
    LOGFONT logFont;
    logFont.lfHeight = height;
    logFont.lfWidth = width;
    logFont.lfEscapement = escapement;
    logFont.lfOrientation = orientation;
    logFont.lfWeight = weight;
    logFont.lfItalic = italic;
    logFont.lfUnderline = underline;
    logFont.lfStrikeOut = strikeOut;
    logFont.lfCharSet = charSet;
    logFont.lfOutPrecision = outPrecision;
    logFont.lfClipPrecision = clipPrecision;
    logFont.lfQuality = quality;
    logFont.lfPitchAndFamily = pitchAndFamily;
    // strncpy writes no terminator for a name of LF_FACESIZE - 1 characters or more;
    // CreateFontIndirect adds it.
    if (faceName != nullptr)
        std::strncpy(logFont.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&logFont);
}

BOOL CFont::CreatePointFont(int pointSize, const char* faceName, CDC*)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    LOGFONT logFont;
    // Tenths of a point to pixels: 720 tenths make an inch, so 120 at 96 dpi gives 16. The 0.5
    // rounds to nearest, and the minus sign marks a character height rather than a cell height.
    logFont.lfHeight = -static_cast<LONG>(pointSize * dpi / 720.0 + 0.5);
    if (faceName != nullptr)
        std::strncpy(logFont.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&logFont);
}

int CFont::GetLogFont(LOGFONT* logFont) const
{
    if (!m_created || logFont == nullptr)
        return 0;
    *logFont = m_logFont;
    return static_cast<int>(sizeof(LOGFONT));
}

// Starts from the application's font, so whatever the description leaves open (an empty name,
// height 0, weight 0) keeps the application's setting. Width, escapement, orientation and
// character set are not used.
QFont FontFromLogFont(const LOGFONT& logFont)
{
    QFont font = QGuiApplication::font();
    if (logFont.lfFaceName[0] != '\0')
        font.setFamily(QString::fromLocal8Bit(logFont.lfFaceName));
    // The low four bits hold the pitch and the high four the family. The hint guides Qt's
    // substitute when the named family is not installed.
    if ((logFont.lfPitchAndFamily & 0x0F) == FIXED_PITCH || (logFont.lfPitchAndFamily & 0xF0) == FF_MODERN)
        font.setStyleHint(QFont::Monospace);
    else if ((logFont.lfPitchAndFamily & 0xF0) == FF_ROMAN)
        font.setStyleHint(QFont::Serif);
    // A negative height is already the character height, which is what Qt's pixel size means.
    if (logFont.lfHeight < 0) {
        font.setPixelSize(static_cast<int>(-logFont.lfHeight));
    } else if (logFont.lfHeight > 0) {
        // A cell height: the largest character height whose line fits in it.
        int pixels = static_cast<int>(logFont.lfHeight);
        font.setPixelSize(pixels);
        // The metrics object describes the font as it was when constructed, so each step builds a
        // new one. The loop stops at 1 because a pixel size must be positive.
        while (pixels > 1 && QFontMetrics(font).height() > logFont.lfHeight)
            font.setPixelSize(--pixels);
    }
    if (logFont.lfWeight > 0)
        font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(logFont.lfWeight, 100, 900)));
    font.setItalic(logFont.lfItalic != 0);
    font.setUnderline(logFont.lfUnderline != 0);
    font.setStrikeOut(logFont.lfStrikeOut != 0);
    return font;
}

// Takes the size from QFontInfo because a font set in points has no pixel size of its own (QFont
// reports -1). Stored negative, it goes back through FontFromLogFont as the same pixel size.
LOGFONT LogFontFromFont(const QFont& font)
{
    LOGFONT logFont;
    logFont.lfHeight = -static_cast<LONG>(QFontInfo(font).pixelSize());
    logFont.lfWeight = static_cast<LONG>(font.weight());
    logFont.lfItalic = font.italic() ? 1 : 0;
    logFont.lfUnderline = font.underline() ? 1 : 0;
    logFont.lfStrikeOut = font.strikeOut() ? 1 : 0;
    std::strncpy(logFont.lfFaceName, font.family().toLocal8Bit().constData(), LF_FACESIZE - 1);
    return logFont;
}

CBitmap::CBitmap() = default;
CBitmap::~CBitmap() = default;

// Does not test m_created: new data replaces the old, and null data turns the bitmap into one not
// created. Others who share the old data keep it.
void CBitmap::SetData(std::shared_ptr<BitmapData> data)
{
    m_data = std::move(data);
    m_created = m_data != nullptr;
}

BOOL CBitmap::LoadBitmap(UINT resourceId)
{
    if (m_created)
        return FALSE;
    QImage image = LoadResourceImage(resourceId);
    if (image.isNull())
        return FALSE;
    auto data = std::make_shared<BitmapData>();
    // The same pixel format as CreateBitmap uses; any alpha in the PNG is dropped.
    data->image = image.convertToFormat(QImage::Format_RGB32);
    SetData(std::move(data));
    return TRUE;
}

// Monochrome bitmaps are also kept as 32-bit pixels, with the mono flag telling them apart. The
// caller's buffer must cover all rows, since its size is not known here.
BOOL CBitmap::CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits)
{
    if (m_created || width <= 0 || height <= 0)
        return FALSE;
    auto data = std::make_shared<BitmapData>();
    data->mono = bitsPerPixel == 1;
    data->image = QImage(width, height, QImage::Format_RGB32);
    data->image.fill(Qt::black);
    if (bits != nullptr) {
        const auto* bytes = static_cast<const BYTE*>(bits);
        // Bytes in a monochrome row, rounded up to 16 bits: a width of 10 takes 2 bytes, a width
        // of 17 takes 4.
        int monoStride = ((width + 15) / 16) * 2;
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<QRgb*>(data->image.scanLine(y));
            for (int x = 0; x < width; ++x) {
                if (data->mono) {
                    // The leftmost pixel is the highest bit: x = 10 is bit 5 of the row's second
                    // byte.
                    bool set = (bytes[y * monoStride + x / 8] >> (7 - x % 8)) & 1;
                    line[x] = set ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
                } else {
                    // Rows of 4-byte pixels need no padding, so y * width + x finds the pixel. The
                    // cast makes the product size_t, beyond the range of int. The fourth byte is
                    // ignored.
                    const BYTE* px = bytes + (static_cast<size_t>(y) * width + x) * 4;
                    line[x] = qRgb(px[2], px[1], px[0]);
                }
            }
        }
    }
    SetData(std::move(data));
    return TRUE;
}

// With no context, or one without bitmap data, the result is a colour bitmap. Size checks are left
// to CreateBitmap.
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    bool mono = false;
    if (dc != nullptr && dc->GetCurrentBitmap() != nullptr && dc->GetCurrentBitmap()->Data())
        mono = dc->GetCurrentBitmap()->Data()->mono;
    return CreateBitmap(width, height, 1, mono ? 1 : 32, nullptr);
}

int CBitmap::GetBitmap(BITMAP* info) const
{
    if (!m_data || info == nullptr)
        return 0;
    *info = BITMAP{};
    info->bmWidth = m_data->image.width();
    info->bmHeight = m_data->image.height();
    info->bmBitsPixel = m_data->mono ? 1 : 32;
    // The row size of the layout CreateBitmap reads, not of the 32-bit image behind a monochrome
    // bitmap: 17 pixels give 4 bytes monochrome and 68 in colour.
    info->bmWidthBytes = m_data->mono ? ((info->bmWidth + 15) / 16) * 2 : info->bmWidth * 4;
    return static_cast<int>(sizeof(BITMAP));
}

CSize CBitmap::GetSize() const
{
    return m_data ? CSize(m_data->image.width(), m_data->image.height()) : CSize();
}

BOOL CBitmap::DeleteObject()
{
    m_data.reset();  // contexts that still hold the bitmap keep its pixels until they let it go
    return CGdiObject::DeleteObject();
}

CRgn::CRgn() = default;
CRgn::~CRgn() = default;

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    if (m_created)
        return FALSE;
    m_data = std::make_shared<RegionData>();
    // The corners may come in any order: (10, 20, 4, 5) gives origin (4, 5) and size 6 x 15. Equal
    // edges make an empty region, and the call still succeeds.
    m_data->region = QRegion(QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                                   QSize(std::abs(right - left), std::abs(bottom - top))));
    m_created = true;
    return TRUE;
}

// A fixed palette that does not follow the desktop's theme. An unknown index gives 0, which cannot
// be told from a real black.
COLORREF GetSysColor(int index)
{
    switch (index) {
    case COLOR_SCROLLBAR:
        return RGB(200, 200, 200);
    case COLOR_BACKGROUND:
        return RGB(0, 0, 0);
    case COLOR_ACTIVECAPTION:
        return RGB(153, 180, 209);
    case COLOR_INACTIVECAPTION:
        return RGB(191, 205, 219);
    case COLOR_MENU:
        return RGB(240, 240, 240);
    case COLOR_WINDOW:
        return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME:
        return RGB(100, 100, 100);
    case COLOR_MENUTEXT:
    case COLOR_WINDOWTEXT:
    case COLOR_CAPTIONTEXT:
    case COLOR_BTNTEXT:
    case COLOR_INFOTEXT:
        return RGB(0, 0, 0);
    case COLOR_ACTIVEBORDER:
        return RGB(180, 180, 180);
    case COLOR_INACTIVEBORDER:
        return RGB(244, 247, 252);
    case COLOR_APPWORKSPACE:
        return RGB(171, 171, 171);
    case COLOR_HIGHLIGHT:
        return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_BTNHIGHLIGHT:
        return RGB(255, 255, 255);
    case COLOR_BTNFACE:
        return RGB(240, 240, 240);
    case COLOR_BTNSHADOW:
        return RGB(160, 160, 160);
    case COLOR_GRAYTEXT:
        return RGB(109, 109, 109);
    case COLOR_INACTIVECAPTIONTEXT:
        return RGB(67, 78, 84);
    case COLOR_3DDKSHADOW:
        return RGB(105, 105, 105);
    case COLOR_3DLIGHT:
        return RGB(227, 227, 227);
    case COLOR_INFOBK:
        return RGB(255, 255, 225);
    default:
        return 0;
    }
}

// The images are compiled into this static library; a static library's resources register only when asked.
static void RegisterImageResources()
{
    // The static's initializer runs on the first call only. Q_INIT_RESOURCE cannot be used inside
    // a namespace, so this function has to stay at file scope.
    static const bool registered = [] {
        Q_INIT_RESOURCE(korla_images);
        return true;
    }();
    (void)registered;
}

// Id 128 reads ":/images/128.png". A missing or unreadable image comes back null, which both
// callers test with isNull.
QImage LoadResourceImage(UINT resourceId)
{
    RegisterImageResources();
    return QImage(QStringLiteral(":/images/%1.png").arg(resourceId));
}

HICON LoadIconResource(UINT resourceId)
{
    // Handles are addresses of map values, and a std::map does not move its values when others are
    // added. A container that moves them would break handles already given out.
    static std::map<UINT, IconResource> icons;  // GUI thread; kept for the whole program
    auto it = icons.find(resourceId);
    if (it == icons.end()) {
        QImage image = LoadResourceImage(resourceId);
        if (image.isNull())
            return nullptr;
        it = icons.emplace(resourceId, IconResource{image.convertToFormat(QImage::Format_ARGB32)}).first;
    }
    return &it->second;
}

HICON LoadStandardIcon(UINT iconId)
{
    // Separate from the cache of LoadIconResource, so equal ids of the two kinds do not collide.
    static std::map<UINT, IconResource> icons;  // GUI thread; kept for the whole program
    auto it = icons.find(iconId);
    if (it != icons.end())
        return &it->second;
    QStyle::StandardPixmap pixmap = QStyle::SP_MessageBoxInformation;
    switch (iconId) {
    case IDI_APPLICATION:
        pixmap = QStyle::SP_DesktopIcon;
        break;
    case IDI_HAND:
        pixmap = QStyle::SP_MessageBoxCritical;
        break;
    case IDI_QUESTION:
        pixmap = QStyle::SP_MessageBoxQuestion;
        break;
    case IDI_EXCLAMATION:
        pixmap = QStyle::SP_MessageBoxWarning;
        break;
    case IDI_ASTERISK:
        pixmap = QStyle::SP_MessageBoxInformation;
        break;
    default:
        return nullptr;
    }
    QImage image = QApplication::style()->standardIcon(pixmap).pixmap(32, 32).toImage();
    it = icons.emplace(iconId, IconResource{image.convertToFormat(QImage::Format_ARGB32)}).first;
    return &it->second;
}

// The handle must not be null. The reference stays good because cached icons are not erased.
const QImage& IconImage(HICON icon)
{
    return icon->image;
}

namespace {
const char* IconProperty(BOOL bigIcon)
{
    return bigIcon ? "korlaBigIcon" : "korlaSmallIcon";
}
}  // namespace

// The old handle is read before the property is overwritten, so the caller can put it back later.
// A null icon is stored as 0 and removes that size. Setting the small icon while a big one exists
// stores it but leaves the big one showing.
HICON CWnd::SetIcon(HICON icon, BOOL bigIcon)
{
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return nullptr;
    HICON previous = GetIcon(bigIcon);
    widget->setProperty(IconProperty(bigIcon), QVariant::fromValue(reinterpret_cast<quintptr>(icon)));
    // The toolkit keeps one icon per window: the big one, or the small one while there is no big one.
    HICON shown = GetIcon(TRUE) != nullptr ? GetIcon(TRUE) : GetIcon(FALSE);
    widget->setWindowIcon(shown != nullptr ? QIcon(QPixmap::fromImage(shown->image)) : QIcon());
    return previous;
}

// A property that was never set reads as 0, hence a null handle.
HICON CWnd::GetIcon(BOOL bigIcon) const
{
    QWidget* widget = GetWidget();
    if (widget == nullptr)
        return nullptr;
    return reinterpret_cast<HICON>(widget->property(IconProperty(bigIcon)).value<quintptr>());
}
