/*
 * Carries out GDI-style drawing calls with QPainter. A CDC owns a DCImpl, which holds the selected
 * attributes in a DCState, a stack of saved states and one painter that is opened at the first
 * draw and stays open between calls. The target is a memory context's bitmap or a window's draw
 * target; Shift takes logical points to client points and Offset takes these to device pixels.
 * LiveContexts lists the contexts so that a painter opened on a device first ends others there.
 * The window contexts finish painting in their destructors before they report a changed picture.
 */
#include "platform/DC.h"

#include "platform/Wnd.h"
#include "platform/detail/DCInternal.h"
#include "platform/detail/WidgetBase.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// What SaveDC copies and RestoreDC puts back. Selecting a pen, brush or font copies its values
// here and drawing uses the copies; the object pointers are not owned and serve just to tell the
// caller what was selected before.
struct DCState {
    CPen* penObject = nullptr;
    CBrush* brushObject = nullptr;
    CFont* fontObject = nullptr;
    int penStyle = PS_SOLID;
    int penWidth = 1;
    COLORREF penColor = RGB(0, 0, 0);
    bool brushNull = false;
    COLORREF brushColor = RGB(255, 255, 255);
    QFont font;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    QPoint position;
    // A logical point lands at point + viewportOrg - windowOrg in client coordinates: with
    // windowOrg (10, 0) and viewportOrg (0, 5), the point (10, 10) lands at (0, 15).
    QPoint windowOrg;
    QPoint viewportOrg;
    bool hasClip = false;
    QRegion clip;  // device (client) coordinates
};

// One set of stock pens serves all contexts. Null for an index that names no pen, which
// SelectStockObject takes as the sign to try the next kind of object.
CPen* StockPen(int index)
{
    static CPen white(PS_SOLID, 1, RGB(255, 255, 255));
    static CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    static CPen none(PS_NULL, 1, RGB(0, 0, 0));
    switch (index) {
    case WHITE_PEN:
        return &white;
    case BLACK_PEN:
        return &black;
    case NULL_PEN:
        return &none;
    default:
        return nullptr;
    }
}

CBrush* StockBrush(int index)
{
    static CBrush white(RGB(255, 255, 255));
    static CBrush lightGray(RGB(192, 192, 192));
    static CBrush gray(RGB(128, 128, 128));
    static CBrush darkGray(RGB(64, 64, 64));
    static CBrush black(RGB(0, 0, 0));
    static CBrush none;
    // A static's initializer runs once, so the null brush is made on the first call and later
    // calls skip it.
    static bool noneMade = none.CreateStockNullBrush() != FALSE;
    (void)noneMade;
    switch (index) {
    case WHITE_BRUSH:
        return &white;
    case LTGRAY_BRUSH:
        return &lightGray;
    case GRAY_BRUSH:
        return &gray;
    case DKGRAY_BRUSH:
        return &darkGray;
    case BLACK_BRUSH:
        return &black;
    case NULL_BRUSH:
        return &none;
    default:
        return nullptr;
    }
}

// Every stock font is the application's font (fixed ones its fixed-pitch variant).
CFont* StockFont(int index)
{
    static CFont variable;
    static CFont fixed;
    // The fonts are made at the first request, from the application's font as it stands then; a
    // later change of that font does not reach them.
    if (!variable.GetSafeHandle()) {
        LOGFONT logFont = LogFontFromFont(QApplication::font());
        variable.CreateFontIndirect(&logFont);
        QFont fixedFont = QApplication::font();
        fixedFont.setStyleHint(QFont::Monospace);
        fixedFont.setFamily(QStringLiteral("Monospace"));
        LOGFONT fixedLog = LogFontFromFont(fixedFont);
        fixed.CreateFontIndirect(&fixedLog);
    }
    switch (index) {
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case DEFAULT_GUI_FONT:
        return &variable;
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        return &fixed;
    default:
        return nullptr;
    }
}

// The 1 x 1 monochrome bitmap every memory context starts with.
CBitmap* StockBitmap()
{
    static CBitmap bitmap;
    static bool made = bitmap.CreateBitmap(1, 1, 1, 1, nullptr) != FALSE;
    (void)made;
    return &bitmap;
}

// Every drawing context alive (never destroyed itself: contexts may still go at the program's end).
std::vector<DCImpl*>& LiveContexts()
{
    static auto* contexts = new std::vector<DCImpl*>();
    return *contexts;
}

QPainter::CompositionMode ModeOfRop(DWORD rop)
{
    switch (rop) {
    case SRCAND:
        return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT:
        return QPainter::RasterOp_SourceOrDestination;
    case SRCINVERT:
        return QPainter::RasterOp_SourceXorDestination;
    case SRCERASE:
        return QPainter::RasterOp_SourceAndNotDestination;
    case NOTSRCCOPY:
        return QPainter::RasterOp_NotSource;
    case NOTSRCERASE:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case MERGEPAINT:
        return QPainter::RasterOp_NotSourceOrDestination;
    // SRCCOPY ends up here. StretchBlt checks IsSourceRop first, and the other codes that function
    // accepts have their own case above.
    default:
        return QPainter::CompositionMode_Source;
    }
}

// Separates the operations that read a source from those StretchBlt hands to PatBlt. A new source
// operation has to be added both here and in ModeOfRop; missing there, it would be drawn as a
// plain copy.
bool IsSourceRop(DWORD rop)
{
    switch (rop) {
    case SRCCOPY:
    case SRCAND:
    case SRCPAINT:
    case SRCINVERT:
    case SRCERASE:
    case NOTSRCCOPY:
    case NOTSRCERASE:
    case MERGEPAINT:
        return true;
    default:
        return false;
    }
}

// Dash patterns of thin pens, in pixels on and off.
std::vector<int> DashPattern(int style)
{
    switch (style) {
    case PS_DASH:
        return {18, 6};
    case PS_DOT:
        return {3, 3};
    case PS_DASHDOT:
        return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
        return {9, 3, 3, 3, 3, 3};
    // An empty pattern makes DrawSegments put down every pixel, as for a solid pen.
    default:
        return {};
    }
}

// The pixels of a line from a to b without b, as the thin pens of the system's drawing put them.
void LinePixels(QPoint a, QPoint b, std::vector<QPoint>& pixels)
{
    // Bresenham's method: error holds how far the pixels have strayed from the true line and
    // decides which axis to step. From (0,0) to (3,1) it starts at 3 - 1 = 2 and yields (0,0),
    // (1,0), (2,1), then stops on reaching (3,1). Equal end points yield nothing.
    int dx = std::abs(b.x() - a.x());
    int dy = -std::abs(b.y() - a.y());
    int sx = a.x() < b.x() ? 1 : -1;
    int sy = a.y() < b.y() ? 1 : -1;
    int error = dx + dy;
    QPoint p = a;
    while (p != b) {
        pixels.push_back(p);
        int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            p.rx() += sx;
        }
        if (twice <= dx) {
            error += dx;
            p.ry() += sy;
        }
    }
}

// Accepts the corners in any order: left 10 and right 4 give left 4 and width 6. The right and
// bottom passed in lie just outside the area, as in a RECT, while QRect's right() and bottom() are
// the last pixels inside; the frame code below depends on that difference.
QRect NormalRect(int left, int top, int right, int bottom)
{
    return QRect(QPoint(std::min(left, right), std::min(top, bottom)),
                 QSize(std::abs(right - left), std::abs(bottom - top)));
}

QString TextForDrawing(const std::string& text, UINT format)
{
    return (format & DT_NOPREFIX) ? ToQString(text) : TextWithoutMnemonic(text);
}

}  // namespace

// The working half of a CDC. The memory flag decides which members count: bitmap and bitmapObject
// for a memory context, window for the other kind. LiveContexts holds the address of each
// instance, so one must not be copied or moved.
struct DCImpl {
    DCImpl() { LiveContexts().push_back(this); }
    ~DCImpl()
    {
        End();
        std::vector<DCImpl*>& live = LiveContexts();
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }
    DCImpl(const DCImpl&) = delete;
    DCImpl& operator=(const DCImpl&) = delete;

    QPaintDevice* Device() const { return memory ? static_cast<QPaintDevice*>(&bitmap->image) : window.Device(); }
    // Null for a window context whose target has no picture; GetPixel on it and StretchBlt from it
    // then fail.
    QImage* Image() const { return memory ? &bitmap->image : window.picture.get(); }
    bool IsMono() const { return memory && bitmap->mono; }
    // The client coordinates of the device's top-left pixel. Client minus offset gives the
    // device's own pixel; a bitmap starts at its origin, so its offset is zero.
    QPoint Offset() const { return memory ? QPoint() : window.offset; }
    // Logical to device (client) coordinates.
    QPoint Shift() const { return state.viewportOrg - state.windowOrg; }
    QRect ClientBounds() const
    {
        QPaintDevice* device = Device();
        return device ? QRect(Offset(), QSize(device->width(), device->height())) : QRect();
    }
    // The clipping in client coordinates; empty with hasClip false means none.
    bool EffectiveClip(QRegion& region) const
    {
        bool any = false;
        if (!window.clip.isEmpty()) {
            region = window.clip;
            any = true;
        }
        // The program's clip can narrow the window's clip but not widen it, whatever region is
        // selected.
        if (state.hasClip) {
            region = any ? region.intersected(state.clip) : state.clip;
            any = true;
        }
        return any;
    }

    QPainter* Painter()
    {
        QPaintDevice* device = Device();
        if (device == nullptr || device->width() <= 0)
            return nullptr;
        // A paint device takes one active painter at a time, so the others on it are ended before
        // this one begins. Their contexts lose nothing: the next draw comes through here again,
        // and Apply sets clip, origin and font from the state. Pens and brushes are set by the
        // drawing calls themselves.
        if (!painter.isActive()) {
            SuspendPaintersOn(device);
            if (!painter.begin(device))
                return nullptr;
            Apply();
        }
        return &painter;
    }
    void End()
    {
        if (painter.isActive())
            painter.end();
    }
    void Apply()
    {
        // With no open painter there is nothing to update; Painter calls this function when it
        // opens one.
        if (!painter.isActive())
            return;
        QPoint offset = Offset();
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The clip is in client coordinates and the painter maps it with the transform in force
        // when it is set. So the clip goes in under the offset alone, and the logical origin is
        // added afterwards. With offset (20, 30) and viewportOrg (5, 5), client (20, 30) and
        // logical (15, 25) both mean device pixel (0, 0).
        painter.setTransform(QTransform::fromTranslate(-offset.x(), -offset.y()));
        QRegion clip;
        if (EffectiveClip(clip))
            painter.setClipRegion(clip);
        else
            painter.setClipping(false);
        QPoint shift = Shift() - offset;
        painter.setTransform(QTransform::fromTranslate(shift.x(), shift.y()));
        painter.setFont(state.font);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    QFontMetrics Metrics() const
    {
        QPaintDevice* device = Device();
        return device ? QFontMetrics(state.font, device) : QFontMetrics(state.font);
    }

    // Thin-pen lines: pixel exact. Wide pens: the toolkit's round-capped lines.
    void DrawSegments(const std::vector<QPoint>& vertices, bool closed)
    {
        QPainter* p = Painter();
        if (p == nullptr || state.penStyle == PS_NULL || vertices.size() < 2)
            return;
        // Wide pens are drawn solid, whatever their dash style; the patterns below are for pens
        // one pixel wide.
        if (state.penWidth > 1) {
            p->setPen(QPen(ToQColor(state.penColor), state.penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPolygon polygon(static_cast<int>(vertices.size()));
            for (size_t i = 0; i < vertices.size(); ++i)
                polygon.setPoint(static_cast<int>(i), vertices[i]);
            if (closed)
                p->drawPolygon(polygon);
            else
                p->drawPolyline(polygon);
            return;
        }
        std::vector<QPoint> pixels;
        // Each segment leaves out its last pixel, which is the first of the next one, so a corner
        // is counted once. An open line therefore ends one pixel before its last vertex, while a
        // closed one comes back to its start without a gap.
        for (size_t i = 0; i + 1 < vertices.size(); ++i)
            LinePixels(vertices[i], vertices[i + 1], pixels);
        if (closed)
            LinePixels(vertices.back(), vertices.front(), pixels);
        std::vector<int> pattern = DashPattern(state.penStyle);
        QPolygon points;
        size_t stage = 0;
        // Even stages are drawn and odd ones skipped, with left counting down the current stage.
        // PS_DASHDOT {9, 6, 3, 6} draws pixels 0 to 8, skips 9 to 14, draws 15 to 17, skips 18 to
        // 23 and starts again at 24. The count runs on round corners, because the pixels of all
        // segments are in one list.
        int left = pattern.empty() ? 0 : pattern[0];
        for (const QPoint& pixel : pixels) {
            if (pattern.empty() || stage % 2 == 0)
                points << pixel;
            if (!pattern.empty() && --left == 0) {
                stage = (stage + 1) % pattern.size();
                left = pattern[stage];
            }
        }
        // A pen of width 0 is cosmetic in Qt: one pixel wide under any transform.
        p->setPen(QPen(ToQColor(state.penColor), 0));
        p->drawPoints(points);
    }

    void Fill(const QRect& rect, COLORREF color)
    {
        if (QPainter* p = Painter())
            p->fillRect(rect, ToQColor(color));
    }

    DCState state;
    std::vector<DCState> saved;
    bool memory = false;
    std::shared_ptr<BitmapData> bitmap;  // memory context: the selected bitmap
    CBitmap* bitmapObject = nullptr;
    WindowDrawTarget window;  // window context: where it draws
    QPainter painter;
};

// Ends the painters but keeps the contexts usable, as each opens a new one at its next draw.
// Needed before anything else paints on the same device.
void SuspendPaintersOn(const QPaintDevice* device)
{
    for (DCImpl* context : LiveContexts())
        if (context->painter.isActive() && context->painter.device() == device)
            context->painter.end();
}

std::unique_ptr<DCImpl> MakeWindowDCImpl(const WindowDrawTarget& target)
{
    auto impl = std::make_unique<DCImpl>();
    impl->window = target;
    impl->state.penObject = StockPen(BLACK_PEN);
    impl->state.brushObject = StockBrush(WHITE_BRUSH);
    impl->state.fontObject = StockFont(SYSTEM_FONT);
    // Text starts in the widget's own font, although the object that the first SelectObject
    // returns is the stock font.
    impl->state.font = target.widget ? target.widget->font() : QApplication::font();
    return impl;
}

namespace {

class TargetDC : public CDC {
public:
    explicit TargetDC(const WindowDrawTarget& target) : CDC(MakeWindowDCImpl(target)) {}
};

}  // namespace

std::unique_ptr<CDC> OpenWindowDC(const WindowDrawTarget& target)
{
    return std::make_unique<TargetDC>(target);
}

// --- CDC ---------------------------------------------------------------------------------------------

CDC::CDC() = default;
CDC::CDC(std::unique_ptr<DCImpl> impl) : m_impl(std::move(impl)) {}
CDC::~CDC() = default;

void CDC::SetImpl(std::unique_ptr<DCImpl> impl)
{
    m_impl = std::move(impl);
}

BOOL CDC::CreateCompatibleDC(CDC*)
{
    // A CDC that already has a context refuses a second one; DeleteDC has to come first.
    if (m_impl)
        return FALSE;
    auto impl = std::make_unique<DCImpl>();
    impl->memory = true;
    // Until a bitmap is selected, drawing goes to this one-pixel bitmap, which all new memory
    // contexts share.
    impl->bitmapObject = StockBitmap();
    impl->bitmap = StockBitmap()->Data();
    impl->state.penObject = StockPen(BLACK_PEN);
    impl->state.brushObject = StockBrush(WHITE_BRUSH);
    impl->state.fontObject = StockFont(SYSTEM_FONT);
    impl->state.font = QApplication::font();
    m_impl = std::move(impl);
    return TRUE;
}

BOOL CDC::DeleteDC()
{
    if (!m_impl)
        return FALSE;
    m_impl.reset();
    return TRUE;
}

CPen* CDC::SelectObject(CPen* pen)
{
    if (!m_impl || pen == nullptr)
        return nullptr;
    DCState& s = m_impl->state;
    CPen* previous = s.penObject;
    s.penObject = pen;
    s.penStyle = pen->m_style;
    // Width 0 counts as 1, which also sends the pen down the pixel-exact path of DrawSegments.
    s.penWidth = std::max(1, pen->m_width);
    s.penColor = pen->m_color;
    return previous;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    if (!m_impl || brush == nullptr)
        return nullptr;
    DCState& s = m_impl->state;
    CBrush* previous = s.brushObject;
    s.brushObject = brush;
    s.brushNull = brush->m_style == BS_NULL;
    s.brushColor = brush->m_color;
    return previous;
}

CFont* CDC::SelectObject(CFont* font)
{
    if (!m_impl || font == nullptr)
        return nullptr;
    DCState& s = m_impl->state;
    CFont* previous = s.fontObject;
    s.fontObject = font;
    s.font = FontFromLogFont(font->m_logFont);
    // The font must reach an open painter at once, since the text calls do not set it. Pen and
    // brush need no such step, as each drawing call sets its own colours.
    if (m_impl->painter.isActive())
        m_impl->painter.setFont(s.font);
    return previous;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    // Bitmaps can be selected into memory contexts alone; a window context answers null and stays
    // as it was.
    if (!m_impl || !m_impl->memory || bitmap == nullptr || !bitmap->Data())
        return nullptr;
    // The painter is open on the old image, so it has to end before that image is replaced. The
    // next draw opens one on the new bitmap.
    m_impl->End();
    CBitmap* previous = m_impl->bitmapObject;
    m_impl->bitmapObject = bitmap;
    m_impl->bitmap = bitmap->Data();
    return previous;
}

int CDC::SelectObject(CRgn* region)
{
    return SelectClipRgn(region);
}

CGdiObject* CDC::SelectStockObject(int index)
{
    // Trying the kinds in turn works because a stock index belongs to a single kind of object.
    if (CPen* pen = StockPen(index))
        return SelectObject(pen);
    if (CBrush* brush = StockBrush(index))
        return SelectObject(brush);
    if (CFont* font = StockFont(index))
        return SelectObject(font);
    return nullptr;
}

CFont* CDC::GetCurrentFont() const
{
    return m_impl ? m_impl->state.fontObject : nullptr;
}

CBitmap* CDC::GetCurrentBitmap() const
{
    return m_impl && m_impl->memory ? m_impl->bitmapObject : nullptr;
}

COLORREF CDC::SetTextColor(COLORREF color)
{
    if (!m_impl)
        return CLR_INVALID;
    return std::exchange(m_impl->state.textColor, color);
}

COLORREF CDC::GetTextColor() const
{
    return m_impl ? m_impl->state.textColor : CLR_INVALID;
}

COLORREF CDC::SetBkColor(COLORREF color)
{
    if (!m_impl)
        return CLR_INVALID;
    return std::exchange(m_impl->state.bkColor, color);
}

COLORREF CDC::GetBkColor() const
{
    return m_impl ? m_impl->state.bkColor : CLR_INVALID;
}

int CDC::SetBkMode(int mode)
{
    if (!m_impl || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    // 0 reports a mode that is neither TRANSPARENT nor OPAQUE and leaves the present one in force.
    return std::exchange(m_impl->state.bkMode, mode);
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    if (!m_impl)
        return CPoint();
    QPoint previous = std::exchange(m_impl->state.windowOrg, QPoint(x, y));
    // Brings an open painter to the new origin. The clip stays where it is on the device, because
    // it is kept in client coordinates.
    m_impl->Apply();
    return CPoint(previous.x(), previous.y());
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    if (!m_impl)
        return CPoint();
    QPoint previous = std::exchange(m_impl->state.viewportOrg, QPoint(x, y));
    m_impl->Apply();
    return CPoint(previous.x(), previous.y());
}

int CDC::SaveDC()
{
    if (!m_impl)
        return 0;
    m_impl->saved.push_back(m_impl->state);
    // The level returned counts from 1, so 0 can stand for failure.
    return static_cast<int>(m_impl->saved.size());
}

BOOL CDC::RestoreDC(int savedLevel)
{
    if (!m_impl)
        return FALSE;
    int levels = static_cast<int>(m_impl->saved.size());
    // Negative levels count back from the latest: with three states saved, -1 gives 3 - 1 + 1 = 3
    // and -3 gives 1. Level 0 gives 4 and fails the range check, as do levels never saved.
    int target = savedLevel < 0 ? levels + savedLevel + 1 : savedLevel;
    if (target < 1 || target > levels)
        return FALSE;
    m_impl->state = m_impl->saved[static_cast<size_t>(target - 1)];
    // The restored level is dropped along with those above it, so the next SaveDC returns the same
    // number again. A memory context's bitmap is not part of DCState and stays selected.
    m_impl->saved.resize(static_cast<size_t>(target - 1));
    m_impl->Apply();
    return TRUE;
}

namespace {

int RegionKind(const QRegion& region)
{
    if (region.isEmpty())
        return NULLREGION;
    return region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

int CDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    if (!m_impl)
        return RGN_ERROR;
    DCState& s = m_impl->state;
    // The rectangle comes in logical coordinates and is moved to client coordinates with the
    // origins of this moment; a later change of origin does not move the clip.
    QRegion rect(NormalRect(left, top, right, bottom).translated(m_impl->Shift()));
    s.clip = s.hasClip ? s.clip.intersected(rect) : rect;
    s.hasClip = true;
    m_impl->Apply();
    return RegionKind(s.clip);
}

int CDC::ExcludeClipRect(int left, int top, int right, int bottom)
{
    if (!m_impl)
        return RGN_ERROR;
    DCState& s = m_impl->state;
    QRegion rect(NormalRect(left, top, right, bottom).translated(m_impl->Shift()));
    // Something must be there to cut from: without a clip so far, the whole device area is taken,
    // and it becomes the program's clip from then on.
    s.clip = (s.hasClip ? s.clip : QRegion(m_impl->ClientBounds())).subtracted(rect);
    s.hasClip = true;
    m_impl->Apply();
    return RegionKind(s.clip);
}

int CDC::SelectClipRgn(CRgn* region)
{
    if (!m_impl)
        return RGN_ERROR;
    DCState& s = m_impl->state;
    // Without a region the program's clip goes away; the clip of the window's own target stays in
    // force through EffectiveClip.
    if (region == nullptr || !region->Data()) {
        s.hasClip = false;
        s.clip = QRegion();
        m_impl->Apply();
        return SIMPLEREGION;
    }
    // The region is taken as client coordinates, so the origins are not applied to it as they are
    // in IntersectClipRect. It is copied, and the caller may change or delete the CRgn afterwards.
    s.clip = region->Data()->region;
    s.hasClip = true;
    m_impl->Apply();
    return RegionKind(s.clip);
}

int CDC::GetClipBox(RECT* rect) const
{
    if (!m_impl || rect == nullptr)
        return RGN_ERROR;
    QRegion clip;
    // The clip is cut to the device, so the box never reaches beyond what can be drawn, and is
    // then moved back to logical coordinates. A context without a device gives an empty region and
    // NULLREGION.
    QRegion visible =
        m_impl->EffectiveClip(clip) ? clip.intersected(m_impl->ClientBounds()) : QRegion(m_impl->ClientBounds());
    *rect = FromQRect(visible.boundingRect().translated(-m_impl->Shift()));
    return RegionKind(visible);
}

CPoint CDC::MoveTo(int x, int y)
{
    if (!m_impl)
        return CPoint();
    QPoint previous = std::exchange(m_impl->state.position, QPoint(x, y));
    return CPoint(previous.x(), previous.y());
}

BOOL CDC::LineTo(int x, int y)
{
    if (!m_impl)
        return FALSE;
    // The end pixel is left out; a following LineTo starts there and draws it. Each call begins
    // the dash pattern anew, unlike Polyline, which carries it through all its points.
    m_impl->DrawSegments({m_impl->state.position, QPoint(x, y)}, false);
    m_impl->state.position = QPoint(x, y);
    return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count)
{
    if (!m_impl || points == nullptr || count < 2)
        return FALSE;
    std::vector<QPoint> vertices;
    for (int i = 0; i < count; ++i)
        vertices.emplace_back(points[i].x, points[i].y);
    // The current position is neither used nor moved, in contrast to LineTo.
    m_impl->DrawSegments(vertices, false);
    return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count)
{
    if (!m_impl || points == nullptr || count < 2)
        return FALSE;
    std::vector<QPoint> vertices;
    QPolygon polygon;
    for (int i = 0; i < count; ++i) {
        vertices.emplace_back(points[i].x, points[i].y);
        polygon << vertices.back();
    }
    QPainter* p = m_impl->Painter();
    if (p == nullptr)
        return FALSE;
    // The inside is painted first and without a pen, so that the outline drawn afterwards lies on
    // top of it.
    if (!m_impl->state.brushNull) {
        p->setPen(Qt::NoPen);
        p->setBrush(ToQColor(m_impl->state.brushColor));
        p->drawPolygon(polygon, Qt::OddEvenFill);
        // DrawSegments draws a wide closed outline with drawPolygon, which would fill the shape
        // again with a brush left set here.
        p->setBrush(Qt::NoBrush);
    }
    m_impl->DrawSegments(vertices, true);
    return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    if (!m_impl)
        return FALSE;
    const DCState& s = m_impl->state;
    QRect r = NormalRect(left, top, right, bottom);
    if (s.penStyle == PS_NULL) {
        // Without a pen the fill stops one pixel short on the right and at the bottom.
        if (!s.brushNull)
            m_impl->Fill(r.adjusted(0, 0, -1, -1), s.brushColor);
        return TRUE;
    }
    // The frame lies inside the rectangle and is at most just over half of each side. A 10 x 10
    // rectangle with a pen of 3 keeps a 4 x 4 inside; with a pen of 20, w becomes 6 and the four
    // bands cover everything.
    int w = std::min({s.penWidth, r.width() / 2 + 1, r.height() / 2 + 1});
    if (!s.brushNull)
        m_impl->Fill(r.adjusted(w, w, -w, -w), s.brushColor);
    // Solid and wide frames are four filled bands, each starting inside the edge. Thin dashed pens
    // take the other branch, where DrawSegments carries the pattern round the corners.
    if (s.penStyle == PS_SOLID || s.penStyle == PS_INSIDEFRAME || w > 1) {
        m_impl->Fill(QRect(r.left(), r.top(), r.width(), w), s.penColor);
        m_impl->Fill(QRect(r.left(), r.bottom() + 1 - w, r.width(), w), s.penColor);
        m_impl->Fill(QRect(r.left(), r.top(), w, r.height()), s.penColor);
        m_impl->Fill(QRect(r.right() + 1 - w, r.top(), w, r.height()), s.penColor);
    } else {
        int l = r.left();
        int t = r.top();
        int rr = r.right();
        int b = r.bottom();
        m_impl->DrawSegments({QPoint(l, t), QPoint(rr, t), QPoint(rr, b), QPoint(l, b)}, true);
    }
    return TRUE;
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom)
{
    QPainter* p = m_impl ? m_impl->Painter() : nullptr;
    if (p == nullptr)
        return FALSE;
    const DCState& s = m_impl->state;
    // Qt's outline of an ellipse reaches one pixel further right and down than the rectangle
    // given, so one pixel is taken off to stay inside the caller's bounds.
    QRect r = NormalRect(left, top, right, bottom).adjusted(0, 0, -1, -1);
    p->setPen(s.penStyle == PS_NULL ? QPen(Qt::NoPen) : QPen(ToQColor(s.penColor), s.penWidth > 1 ? s.penWidth : 0));
    p->setBrush(s.brushNull ? QBrush(Qt::NoBrush) : QBrush(ToQColor(s.brushColor)));
    p->drawEllipse(r);
    p->setBrush(Qt::NoBrush);
    return TRUE;
}

void CDC::FillRect(const RECT* rect, CBrush* brush)
{
    if (m_impl && rect != nullptr && brush != nullptr && brush->m_style != BS_NULL)
        m_impl->Fill(NormalRect(rect->left, rect->top, rect->right, rect->bottom), brush->m_color);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color)
{
    if (rect != nullptr)
        FillSolidRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, color);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    if (!m_impl)
        return;
    // The colour stays behind as the background colour, for later opaque text as well. Through
    // this function Draw3dRect changes it too, leaving its bottomRight colour.
    m_impl->state.bkColor = color;
    m_impl->Fill(NormalRect(x, y, x + cx, y + cy), color);
}

void CDC::FrameRect(const RECT* rect, CBrush* brush)
{
    if (!m_impl || rect == nullptr || brush == nullptr || brush->m_style == BS_NULL)
        return;
    QRect r = NormalRect(rect->left, rect->top, rect->right, rect->bottom);
    if (r.isEmpty())
        return;
    COLORREF c = brush->m_color;
    // The frame is one pixel thick and painted in the brush's colour; the selected pen plays no
    // part.
    m_impl->Fill(QRect(r.left(), r.top(), r.width(), 1), c);
    m_impl->Fill(QRect(r.left(), r.bottom(), r.width(), 1), c);
    m_impl->Fill(QRect(r.left(), r.top(), 1, r.height()), c);
    m_impl->Fill(QRect(r.right(), r.top(), 1, r.height()), c);
}

void CDC::DrawFocusRect(const RECT* rect)
{
    QPainter* p = m_impl && rect ? m_impl->Painter() : nullptr;
    if (p == nullptr)
        return;
    QRect r = NormalRect(rect->left, rect->top, rect->right, rect->bottom);
    if (r.isEmpty())
        return;
    QPolygon dots;
    for (int x = r.left(); x <= r.right(); x += 2) {
        dots << QPoint(x, r.top()) << QPoint(x, r.bottom());
    }
    // The side dots start two rows down and stop before the bottom row, because a corner inverted
    // twice would vanish. A 5 x 5 rectangle gets dots at x 0, 2, 4 above and below, and at y 2 on
    // the sides.
    for (int y = r.top() + 2; y < r.bottom(); y += 2) {
        dots << QPoint(r.left(), y) << QPoint(r.right(), y);
    }
    // Exclusive-or with white inverts what is there, so drawing the same rectangle a second time
    // removes it.
    p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p->setPen(QPen(Qt::white, 0));
    p->drawPoints(dots);
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void CDC::Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight)
{
    if (rect != nullptr)
        Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // The top and left lines stop one pixel short, which leaves the top-right and bottom-left
    // corners to the second colour. The widths and heights of -1 rely on NormalRect: with x 0 and
    // cx 10 the right line spans 10 to 9, which is column 9.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx, y, -1, cy, bottomRight);
    FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

namespace {

// One ring of an edge: top-left lines in one colour, bottom-right lines in the other, on the sides asked.
void DrawEdgeRing(DCImpl& impl, QRect& r, UINT sides, COLORREF topLeft, COLORREF bottomRight)
{
    if (sides & BF_LEFT)
        impl.Fill(QRect(r.left(), r.top(), 1, r.height()), topLeft);
    if (sides & BF_TOP)
        impl.Fill(QRect(r.left(), r.top(), r.width(), 1), topLeft);
    if (sides & BF_RIGHT)
        impl.Fill(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    if (sides & BF_BOTTOM)
        impl.Fill(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
    // Shrinks the rectangle on the sides just drawn, so that the next ring, the middle fill and
    // the BF_ADJUST result all start inside this one.
    r.adjust((sides & BF_LEFT) ? 1 : 0, (sides & BF_TOP) ? 1 : 0, (sides & BF_RIGHT) ? -1 : 0,
             (sides & BF_BOTTOM) ? -1 : 0);
}

}  // namespace

BOOL CDC::DrawEdge(RECT* rect, UINT edge, UINT flags)
{
    if (!m_impl || rect == nullptr)
        return FALSE;
    QRect r = NormalRect(rect->left, rect->top, rect->right, rect->bottom);
    UINT sides = flags & BF_RECT;
    // An edge is up to two rings, each one pixel wide, with the outer drawn first. For a rectangle
    // 0, 0, 20, 20, EDGE_SUNKEN with BF_RECT and BF_ADJUST draws both and hands back 2, 2, 18, 18.
    UINT outer = edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER);
    UINT inner = edge & (BDR_RAISEDINNER | BDR_SUNKENINNER);
    if (flags & BF_MONO) {
        if (outer)
            DrawEdgeRing(*m_impl, r, sides, RGB(0, 0, 0), RGB(0, 0, 0));
        if (inner)
            DrawEdgeRing(*m_impl, r, sides, GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOW));
    } else if (flags & BF_FLAT) {
        if (outer)
            DrawEdgeRing(*m_impl, r, sides, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
        if (inner)
            DrawEdgeRing(*m_impl, r, sides, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));
    } else {
        if (outer == BDR_RAISEDOUTER)
            DrawEdgeRing(*m_impl, r, sides, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        else if (outer == BDR_SUNKENOUTER)
            DrawEdgeRing(*m_impl, r, sides, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        if (inner == BDR_RAISEDINNER)
            DrawEdgeRing(*m_impl, r, sides, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        else if (inner == BDR_SUNKENINNER)
            DrawEdgeRing(*m_impl, r, sides, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    }
    if (flags & BF_MIDDLE)
        m_impl->Fill(r, GetSysColor(COLOR_BTNFACE));
    if (flags & BF_ADJUST)
        *rect = FromQRect(r);
    return TRUE;
}

BOOL CDC::DrawFrameControl(RECT* rect, UINT type, UINT state)
{
    if (!m_impl || rect == nullptr)
        return FALSE;
    CRect r(*rect);
    bool pushed = (state & (DFCS_PUSHED | DFCS_CHECKED)) != 0;
    COLORREF mark = (state & DFCS_INACTIVE) ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_BTNTEXT);
    // The low five bits of state hold the kind of control, and the DFCS_* flags tested here lie
    // above them.
    if (type == DFC_BUTTON && (state & 0x1F) == DFCS_BUTTONCHECK) {
        // The box is the largest square that fits, at the left and centred from top to bottom: 20
        // wide and 30 high gives side 20, starting 5 rows down.
        int side = std::min(r.Width(), r.Height());
        CRect box(r.left, r.top + (r.Height() - side) / 2, r.left + side, r.top + (r.Height() - side) / 2 + side);
        DrawEdge(&box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        m_impl->Fill(ToQRect(box), GetSysColor(COLOR_WINDOW));
        if (state & DFCS_CHECKED) {
            CPoint a(box.left + 1, box.top + box.Height() / 2 - 1);
            CPoint m(box.left + box.Width() / 3 + 1, box.bottom - 3);
            CPoint b(box.right - 1, box.top + 1);
            // The pen lives in this block alone. RestoreDC puts the earlier pen back before it
            // goes, so the context does not keep a pointer to a dead object.
            int saved = SaveDC();
            CPen pen(PS_SOLID, 1, mark);
            SelectObject(&pen);
            // Three copies of the tick, one row apart, make its stroke three pixels thick.
            for (int dy = 0; dy < 3; ++dy)
                m_impl->DrawSegments({QPoint(a.x, a.y + dy), QPoint(m.x, m.y + dy - 2), QPoint(b.x, b.y + dy)}, false);
            RestoreDC(saved);
        }
        return TRUE;
    }
    if (type == DFC_BUTTON || type == DFC_SCROLL) {
        CRect face = r;
        if (state & DFCS_FLAT)
            DrawEdge(&face, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_ADJUST);
        else
            DrawEdge(&face, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_ADJUST);
        m_impl->Fill(ToQRect(face), GetSysColor(COLOR_BTNFACE));
        if (type == DFC_SCROLL) {
            // A filled triangle pointing the way of the arrow, centred on the face (moved when pushed).
            int size = std::max(2, std::min(face.Width(), face.Height()) / 3);
            CPoint c = face.CenterPoint();
            if (pushed)
                c.Offset(1, 1);
            UINT kind = state & 0x1F;
            POINT tri[3];
            if (kind == DFCS_SCROLLUP) {
                tri[0] = {c.x - size, c.y + size / 2};
                tri[1] = {c.x + size, c.y + size / 2};
                tri[2] = {c.x, c.y - size / 2};
            } else if (kind == DFCS_SCROLLLEFT) {
                tri[0] = {c.x + size / 2, c.y - size};
                tri[1] = {c.x + size / 2, c.y + size};
                tri[2] = {c.x - size / 2, c.y};
            } else if (kind == DFCS_SCROLLRIGHT) {
                tri[0] = {c.x - size / 2, c.y - size};
                tri[1] = {c.x - size / 2, c.y + size};
                tri[2] = {c.x + size / 2, c.y};
            } else {
                // Any kind not named above gets the downward arrow. With size 5 its base spans 11
                // columns and its tip lies 4 rows lower, since size / 2 is 2.
                tri[0] = {c.x - size, c.y - size / 2};
                tri[1] = {c.x + size, c.y - size / 2};
                tri[2] = {c.x, c.y + size / 2};
            }
            int saved = SaveDC();
            CPen pen(PS_SOLID, 1, mark);
            CBrush brush(mark);
            SelectObject(&pen);
            SelectObject(&brush);
            Polygon(tri, 3);
            // The pen and the brush are locals, so the earlier ones must be selected again before
            // this block ends.
            RestoreDC(saved);
        }
        return TRUE;
    }
    return FALSE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color)
{
    if (!m_impl)
        return CLR_INVALID;
    m_impl->Fill(QRect(x, y, 1, 1), color);
    return color;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    QImage* image = m_impl ? m_impl->Image() : nullptr;
    if (image == nullptr)
        return CLR_INVALID;
    // Goes from logical to client to image coordinates by hand, as the image is read directly and
    // no painter applies its transform. The clip has no effect on reading.
    QPoint device = QPoint(x, y) + m_impl->Shift() - m_impl->Offset();
    if (!image->rect().contains(device))
        return CLR_INVALID;
    return FromQColor(image->pixelColor(device));
}

// --- Text --------------------------------------------------------------------------------------------

int CDC::DrawText(const char* text, int count, RECT* rect, UINT format)
{
    if (text == nullptr)
        return 0;
    return DrawText(count < 0 ? std::string(text) : std::string(text, static_cast<size_t>(count)), rect, format);
}

int CDC::DrawText(const std::string& text, RECT* rect, UINT format)
{
    if (!m_impl || rect == nullptr)
        return 0;
    QString s = TextForDrawing(text, format);
    bool single = (format & DT_SINGLELINE) != 0;
    if (single) {
        // The pair has to go first: replaced one by one, "a\r\nb" would get two spaces instead of
        // one.
        s.replace(QLatin1String("\r\n"), QLatin1String(" "));
        s.replace(QLatin1Char('\n'), QLatin1Char(' '));
        s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    }
    QFontMetrics metrics = m_impl->Metrics();
    QRect r = NormalRect(rect->left, rect->top, rect->right, rect->bottom);
    int flags = (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    // Vertical alignment counts for a single line; text of several lines starts at the top.
    if (single)
        flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    else
        flags |= Qt::AlignTop;
    if ((format & DT_WORDBREAK) && !single)
        flags |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) {
        Qt::TextElideMode mode = (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
        // The text is shortened before it is measured, so DT_CALCRECT reports the size of what
        // would be shown.
        s = metrics.elidedText(s, mode, std::max(0, r.width()));
    }
    if (format & DT_CALCRECT) {
        // Measures without drawing. Wrapped text keeps the caller's width and may grow in height;
        // other text is free in both directions. The caller's left and top stay, and right and
        // bottom move to fit.
        QRect needed = (flags & Qt::TextWordWrap)
                           ? metrics.boundingRect(QRect(r.left(), r.top(), r.width(), 1 << 20), flags, s)
                           : metrics.boundingRect(QRect(r.left(), r.top(), 1 << 20, 1 << 20),
                                                  flags & ~(Qt::AlignHCenter | Qt::AlignRight), s);
        int width = single ? metrics.horizontalAdvance(s) : needed.width();
        int height = single ? metrics.height() : needed.height();
        rect->right = rect->left + width;
        rect->bottom = rect->top + height;
        return height;
    }
    QPainter* p = m_impl->Painter();
    if (p == nullptr)
        return 0;
    // The text's bounding rectangle takes a layout of its own: worked out only where it is used, for an opaque
    // background or for the height of several lines (one line is as high as the font).
    const bool opaque = m_impl->state.bkMode == OPAQUE && !s.isEmpty();
    QRect bound;
    if (opaque || !single)
        bound = metrics.boundingRect(r, flags, s);
    if (single)
        bound.setHeight(metrics.height());
    if (opaque)
        p->fillRect((format & DT_NOCLIP) ? bound : bound.intersected(r), ToQColor(m_impl->state.bkColor));
    p->setPen(ToQColor(m_impl->state.textColor));
    if (format & DT_NOCLIP) {
        p->drawText(r, flags | Qt::TextDontClip, s);
    } else {
        // The text is cut to the rectangle as well as to the context's clip, hence IntersectClip.
        // The save and restore pair takes the extra clip off again, as the painter stays open for
        // later calls.
        p->save();
        p->setClipRect(r, Qt::IntersectClip);
        p->drawText(r, flags, s);
        p->restore();
    }
    return bound.height();
}

BOOL CDC::TextOut(int x, int y, const char* text, int count)
{
    if (text == nullptr)
        return FALSE;
    return TextOut(x, y, count < 0 ? std::string(text) : std::string(text, static_cast<size_t>(count)));
}

BOOL CDC::TextOut(int x, int y, const std::string& text)
{
    return ExtTextOut(x, y, 0, nullptr, text);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, const RECT* rect, const std::string& text, const int*)
{
    QPainter* p = m_impl ? m_impl->Painter() : nullptr;
    if (p == nullptr)
        return FALSE;
    const DCState& s = m_impl->state;
    // Done before the test for empty text, so that an empty string with ETO_OPAQUE fills the
    // rectangle and nothing more.
    if ((options & ETO_OPAQUE) && rect != nullptr)
        p->fillRect(NormalRect(rect->left, rect->top, rect->right, rect->bottom), ToQColor(s.bkColor));
    if (text.empty())
        return TRUE;
    QString shown = ToQString(text);
    QFontMetrics metrics = m_impl->Metrics();
    int width = metrics.horizontalAdvance(shown);
    int left = x;
    // TA_CENTER contains the bit of TA_RIGHT, so the whole value is compared, and first. At x 100
    // a text 40 wide starts at 80 centred and at 60 right-aligned.
    if ((s.textAlign & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if (s.textAlign & TA_RIGHT)
        left = x - width;
    int top = y;
    // TA_BASELINE likewise contains the bit of TA_BOTTOM. With ascent 12 and height 15, y 50 puts
    // the top at 38 for the baseline and at 35 for the bottom.
    if ((s.textAlign & TA_BASELINE) == TA_BASELINE)
        top = y - metrics.ascent();
    else if (s.textAlign & TA_BOTTOM)
        top = y - metrics.height();
    p->save();
    if ((options & ETO_CLIPPED) && rect != nullptr)
        p->setClipRect(NormalRect(rect->left, rect->top, rect->right, rect->bottom), Qt::IntersectClip);
    if (s.bkMode == OPAQUE)
        p->fillRect(QRect(left, top, width, metrics.height()), ToQColor(s.bkColor));
    p->setPen(ToQColor(s.textColor));
    // Qt places this form of drawText by its baseline, which is why the ascent is added to the
    // top.
    p->drawText(QPoint(left, top + metrics.ascent()), shown);
    p->restore();
    return TRUE;
}

CSize CDC::GetTextExtent(const char* text, int count) const
{
    if (text == nullptr)
        return CSize();
    return GetTextExtent(count < 0 ? std::string(text) : std::string(text, static_cast<size_t>(count)));
}

CSize CDC::GetTextExtent(const std::string& text) const
{
    if (!m_impl)
        return CSize();
    QFontMetrics metrics = m_impl->Metrics();
    // The height is that of the font's line, even for an empty text.
    return CSize(metrics.horizontalAdvance(ToQString(text)), metrics.height());
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const
{
    if (!m_impl || tm == nullptr)
        return FALSE;
    QFontMetrics metrics = m_impl->Metrics();
    tm->tmHeight = metrics.height();
    tm->tmAscent = metrics.ascent();
    tm->tmDescent = metrics.descent();
    tm->tmInternalLeading = std::max(0, metrics.height() - m_impl->state.font.pixelSize());
    tm->tmExternalLeading = metrics.leading();
    tm->tmAveCharWidth = metrics.averageCharWidth();
    tm->tmMaxCharWidth = metrics.maxWidth();
    tm->tmWeight = m_impl->state.font.weight();
    return TRUE;
}

bool DrawImageOnDC(CDC* dc, QPoint at, const QImage& image)
{
    QPainter* p = dc && dc->Impl() ? dc->Impl()->Painter() : nullptr;
    if (p == nullptr)
        return false;
    // With this mode the image's alpha channel blends it into what is already there.
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p->drawImage(at, image);
    return true;
}

// --- Bit-block transfers -----------------------------------------------------------------------------

namespace {

// The source piece as the target sees it, with the colour and monochrome rules applied.
QImage ConvertForTarget(const QImage& piece, bool sourceMono, COLORREF sourceBk, bool targetMono, COLORREF targetText,
                        COLORREF targetBk)
{
    // Between a colour and a monochrome context the colours are translated. Towards monochrome,
    // pixels of the source's background colour turn white and the others black, which is how a
    // mask is made from a picture. Towards colour, white turns into the target's background colour
    // and the rest into its text colour.
    if (sourceMono == targetMono)
        return piece;
    QImage out(piece.size(), QImage::Format_RGB32);
    QRgb white = qRgb(255, 255, 255);
    QRgb black = qRgb(0, 0, 0);
    QRgb bkRgb = qRgb(GetRValue(sourceBk), GetGValue(sourceBk), GetBValue(sourceBk));
    QRgb fg = qRgb(GetRValue(targetText), GetGValue(targetText), GetBValue(targetText));
    QRgb bg = qRgb(GetRValue(targetBk), GetGValue(targetBk), GetBValue(targetBk));
    for (int y = 0; y < piece.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(piece.constScanLine(y));
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < piece.width(); ++x) {
            // The top byte of an RGB32 pixel carries no colour, so it is set to match the values
            // made with qRgb before comparing.
            QRgb pixel = in[x] | 0xFF000000U;
            if (targetMono)
                line[x] = pixel == bkRgb ? white : black;
            else
                line[x] = pixel == white ? bg : fg;
        }
    }
    return out;
}

}  // namespace

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop)
{
    return StretchBlt(x, y, width, height, source, xSrc, ySrc, width, height, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth, int srcHeight,
                     DWORD rop)
{
    if (!m_impl)
        return FALSE;
    // Operations that read no source go to PatBlt before the source is looked at, so it may be
    // null for them.
    if (!IsSourceRop(rop))
        return PatBlt(x, y, width, height, rop);
    DCImpl* src = source ? source->Impl() : nullptr;
    QImage* srcImage = src ? src->Image() : nullptr;
    if (srcImage == nullptr || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0)
        return FALSE;
    if (src != m_impl.get())
        src->End();
    QPoint srcDevice = QPoint(xSrc, ySrc) + src->Shift() - src->Offset();
    // The piece is a copy of its own, so a context can be copied onto itself with overlapping
    // areas. The conversion to RGB32 also matters to ConvertForTarget, which reads whole 32-bit
    // pixels.
    QImage piece = srcImage->copy(QRect(srcDevice, QSize(srcWidth, srcHeight))).convertToFormat(QImage::Format_RGB32);
    piece = ConvertForTarget(piece, src->IsMono(), src->state.bkColor, m_impl->IsMono(), m_impl->state.textColor,
                             m_impl->state.bkColor);
    QPainter* p = m_impl->Painter();
    if (p == nullptr)
        return FALSE;
    p->setCompositionMode(ModeOfRop(rop));
    p->drawImage(QRect(x, y, width, height), piece);
    // The painter stays open, and most drawing calls count on source-over being set, so the raster
    // mode must not stay behind.
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    return TRUE;
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    QPainter* p = m_impl ? m_impl->Painter() : nullptr;
    if (p == nullptr)
        return FALSE;
    QRect r = NormalRect(x, y, x + width, y + height);
    const DCState& s = m_impl->state;
    switch (rop) {
    case BLACKNESS:
        p->fillRect(r, Qt::black);
        return TRUE;
    case WHITENESS:
        p->fillRect(r, Qt::white);
        return TRUE;
    case PATCOPY:
        if (!s.brushNull)
            p->fillRect(r, ToQColor(s.brushColor));
        return TRUE;
    case PATINVERT:
    case DSTINVERT:
        // Exclusive-or with white flips all colour bits: a component of 0x10 becomes 0xEF.
        // PATINVERT does the same with the brush colour, so repeating either call restores the
        // picture.
        p->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p->fillRect(r, rop == DSTINVERT ? QColor(Qt::white) : ToQColor(s.brushColor));
        p->setCompositionMode(QPainter::CompositionMode_SourceOver);
        return TRUE;
    default:
        return FALSE;
    }
}

// --- Window contexts ---------------------------------------------------------------------------------

CPaintDC::CPaintDC(CWnd* wnd) : m_hwnd(NULL_HWND)
{
    HWND hwnd = wnd ? wnd->GetSafeHwnd() : NULL_HWND;
    WindowDrawTarget target;
    // Inside a paint the context draws on that paint's target and m_hwnd stays null, so the
    // destructor reports no change.
    if (CurrentPaintTarget(hwnd, target)) {
        SetImpl(MakeWindowDCImpl(target));
        m_ps.fErase = target.erase ? TRUE : FALSE;
    } else if (BackingDrawTarget(hwnd, target)) {
        SetImpl(MakeWindowDCImpl(target));
        m_hwnd = hwnd;  // opened outside a paint: drawn like a client DC, shown by an update
    }
    m_ps.hdc = GetSafeHdc();
    // The area to repaint is the box round the target's clip or, without one, the whole device in
    // client coordinates.
    if (!target.clip.isEmpty())
        m_ps.rcPaint = FromQRect(target.clip.boundingRect());
    else if (QPaintDevice* device = target.Device())
        m_ps.rcPaint = FromQRect(QRect(target.offset, QSize(device->width(), device->height())));
}

CPaintDC::~CPaintDC()
{
    // The base class frees the painter after this body has run, so painting is ended here, before
    // the picture is reported as changed.
    if (Impl())
        Impl()->End();
    if (m_hwnd != NULL_HWND)
        BackingPictureChanged(m_hwnd);
}

CClientDC::CClientDC(CWnd* wnd) : m_hwnd(wnd ? wnd->GetSafeHwnd() : NULL_HWND)
{
    WindowDrawTarget target;
    if (CurrentPaintTarget(m_hwnd, target)) {
        // A client context may draw anywhere in the client area, so the clip of the paint in
        // progress is not taken over.
        target.clip = QRegion();
        target.erase = false;
        SetImpl(MakeWindowDCImpl(target));
        m_hwnd = NULL_HWND;  // part of the paint in progress
    } else if (BackingDrawTarget(m_hwnd, target)) {
        SetImpl(MakeWindowDCImpl(target));
    } else {
        // Without a target there is no DCImpl, and drawing calls on this object fail or do
        // nothing.
        m_hwnd = NULL_HWND;
    }
}

CClientDC::~CClientDC()
{
    if (Impl())
        Impl()->End();
    if (m_hwnd != NULL_HWND)
        BackingPictureChanged(m_hwnd);
}
