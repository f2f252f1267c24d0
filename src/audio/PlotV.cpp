/*
 * Keeps a plot's series, axes and marker lines and renders them into an off-screen bitmap that
 * PlayMetaFile copies to a window. SetupGraph must come first: it copies the points and sizes the
 * pixel arrays. DrawRange then does each rendering: it measures the Y labels, fixes the plot area,
 * has the axes drawn and mapped, and draws series and markers through that mapping. The new bitmap
 * replaces the old only when all of this succeeds, so a failed draw leaves the last picture, axes
 * and label margin in place.
 */
#include "audio/PlotV.h"

#include "audio/GraphTicks.h"
#include "platform/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

constexpr COLORREF kFrameGrey = RGB(200, 200, 200);
constexpr COLORREF kPlotWhite = RGB(255, 255, 255);
constexpr COLORREF kTitleColour = RGB(0, 0, 102);

void CreateFont(CFont& font, int height, LONG weight, const char* face)
{
    font.CreateFont(height, 0, 0, 0, static_cast<int>(weight), 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

// The polyline through points with the points of each pixel column folded into at most four: the first, the lowest
// and highest (in the order they came) and the last. The column's segments are vertical and cover the same pixels,
// so a long recording draws as it would point by point, at the cost of its width rather than its length.
void FoldColumns(const POINT* points, int count, std::vector<POINT>& folded)
{
    folded.clear();
    int i = 0;
    while (i < count) {
        int end = i;
        int low = i;
        int high = i;
        while (end + 1 < count && points[end + 1].x == points[i].x) {
            ++end;
            if (points[end].y < points[low].y)
                low = end;
            if (points[end].y > points[high].y)
                high = end;
        }
        // These indexes never decrease, so comparing with the previous one is enough to drop
        // repeats. A column with y values 5, 9, 2, 7 keeps all four points; a column of one point
        // yields one.
        int order[4] = {i, std::min(low, high), std::max(low, high), end};
        int previous = -1;
        for (int k : order) {
            if (k != previous)
                folded.push_back(points[k]);
            previous = k;
        }
        i = end + 1;
    }
}

}  // namespace

CPlotV::CPlotV() = default;
CPlotV::~CPlotV() = default;

// Copies the caller's series and sets the shown and home ranges. The series array must hold at
// least the clamped number of entries. Titles are cut to 63 characters and axis titles to 31.
BOOL CPlotV::SetupGraph(int style, int seriesCount, const std::string& title, const std::string& xTitle,
                        const std::string& yTitle, double xMin, double xMax, double yMin, double yMax,
                        const SeriesDesc* series)
{
    m_style = style;
    m_seriesCount = std::clamp(seriesCount, 0, kMaxSeries);
    m_title = title.substr(0, 63);
    m_xAxis.title = xTitle.substr(0, 31);
    m_yAxis.title = yTitle.substr(0, 31);
    for (int i = 0; i < kMaxSeries; ++i) {
        GraphSeries& own = m_series[static_cast<size_t>(i)];
        PixelRun& run = m_runs[static_cast<size_t>(i)];
        // The arrays keep their memory for the next set-up of a like size (a window redraws each recording).
        own.points.clear();
        own.name.clear();
        own.xMin = own.xMax = 0;
        run.valid = 0;
        run.first = 0;
        run.last = -1;
        // Slots beyond the new series count give their memory back, unlike those in use.
        if (i >= m_seriesCount) {
            own.points.shrink_to_fit();
            run.pixels.clear();
            run.pixels.shrink_to_fit();
            continue;
        }
        const SeriesDesc& desc = series[i];
        // A null point array or a negative count makes an empty series, which the drawing skips.
        int count = desc.points ? std::max(desc.count, 0) : 0;
        own.name = desc.name.substr(0, 63);
        own.colour = desc.colour;
        try {
            own.points.assign(desc.points, desc.points + count);
            run.pixels.resize(static_cast<size_t>(count));
        } catch (const std::bad_alloc&) {
            // Out of memory leaves a plot without series; the axis ranges are still those of the
            // previous set-up.
            for (auto& s : m_series)
                s.points.clear();
            m_seriesCount = 0;
            return FALSE;
        }
    }
    m_xAxis.min = xMin;
    m_xAxis.max = xMax;
    m_yAxis.min = yMin;
    m_yAxis.max = yMax;
    size_t first = m_seriesCount > 0 ? m_series[0].points.size() : 0;
    // Five points in the first series over 0 to 1 give a spacing of 0.25.
    m_xAxis.pointSpacing = first > 1 ? (xMax - xMin) / static_cast<double>(first - 1) : 0;
    // Only the home range is put in ascending order; the axes above keep the order the caller
    // gave.
    if (xMin > xMax)
        std::swap(xMin, xMax);
    if (yMin > yMax)
        std::swap(yMin, yMax);
    m_homeYMax = yMax;
    m_homeXMin = xMin;
    m_homeYMin = yMin;
    m_homeXMax = xMax;
    return TRUE;
}

void CPlotV::MapToPixels(int series, int first, int last)
{
    PixelRun& run = m_runs.at(static_cast<size_t>(series));
    const GraphSeries& own = m_series.at(static_cast<size_t>(series));
    run.valid = 0;
    run.first = first;
    run.last = last;
    // An invalid span leaves valid at 0, so nothing is drawn for the series.
    if (first < 0 || first > last || last >= static_cast<int>(own.points.size()))
        return;
    for (int i = first; i <= last; ++i) {
        const GraphPoint& p = own.points[static_cast<size_t>(i)];
        run.pixels[static_cast<size_t>(run.valid++)] = POINT{m_xAxis.ToPixel(p.x), m_yAxis.ToPixel(p.y)};
    }
}

// The left margin grows with the measured Y labels but is at least 30; the other margins depend
// only on the style. DrawRange relies on this when it takes the height before the label room is
// known.
CRect CPlotV::PlotArea(const CRect& rect) const
{
    const int left = rect.left + std::max(30, m_yLabelRoom);
    if (m_style == 1)
        return CRect(left, rect.top + 43, rect.right - 23, rect.bottom - 23);
    return CRect(left, rect.top + 100, rect.right - 30, rect.bottom - 100);
}

// Used both for measuring the Y labels and for drawing them, so the reserved margin fits the text;
// a change here affects both.
void CPlotV::CreateAxisFont(CFont& font)
{
    font.CreateFont(11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, FIXED_PITCH, "Arial");
}

std::string CPlotV::XTickLabel(double value)
{
    return TrimTrailingZeros(Format("%.3f", value));
}

std::string CPlotV::YTickLabel(double value)
{
    return TrimTrailingZeros(Format("%.2f", value));
}

// Walks the same ticks as CLineGraph's DrawAxes and formats them with the same YTickLabel. If the
// first tick or the step changes in one place, it must change in the other, or the margin no
// longer fits the labels. Returns 0 when there is no grid.
int CPlotV::YLabelRoom(CDC* dc, int plotHeight) const
{
    const double yMin = m_yAxis.min;
    const double yMax = m_yAxis.max;
    TickStep y = CalcTickStep(plotHeight, std::abs(yMax - yMin));
    if (y.step == 0)
        return 0;
    CFont font;
    CreateAxisFont(font);
    CFont* previous = dc->SelectObject(&font);
    int widest = 0;
    double t = std::trunc(yMin / y.step);
    if (yMin >= 0)
        t += 1;
    // The small tolerance keeps the top tick when rounding puts it just above the maximum.
    for (int lines = 0; lines < kMaxGridLines && t * y.step <= std::max(yMin, yMax) + y.step * 1e-9; ++lines, t += 1)
        widest = std::max(widest, static_cast<int>(dc->GetTextExtent(YTickLabel(t * y.step)).cx));
    dc->SelectObject(previous);
    return widest + kLabelGap + 1;
}

BOOL CPlotV::DrawRange(const CRect& rect, double xFrom, double xTo, bool remap)
{
    if (std::abs(rect.right - rect.left) < kMinWidth || std::abs(rect.bottom - rect.top) < kMinHeight)
        return FALSE;
    // Written this way round so that a NaN limit is refused as well as a reversed range.
    if (!(xFrom <= xTo))
        return FALSE;

    auto picture = std::make_unique<CBitmap>();
    // The bitmap reaches from the origin to the right and bottom edges, not just over the
    // rectangle's size, because everything is drawn at the caller's own coordinates.
    if (!picture->CreateBitmap(std::max<int>(rect.right, 1), std::max<int>(rect.bottom, 1), 1, 32, nullptr))
        return FALSE;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(picture.get());
    // The left margin holds the widest Y label whole (the height, and so the labels, do not depend on it).
    const int previousRoom = m_yLabelRoom;
    m_yLabelRoom = 0;
    const CRect plainPlot = PlotArea(rect);
    m_yLabelRoom = YLabelRoom(&dc, plainPlot.bottom - plainPlot.top);
    CRect plot = PlotArea(rect);
    dc.SetBkMode(TRANSPARENT);
    dc.FillSolidRect(&rect, kFrameGrey);
    dc.FillSolidRect(&plot, kPlotWhite);

    // DrawAxes changes both mappings before it can fail, so copies are kept to undo that.
    AxisProp savedX = m_xAxis;
    AxisProp savedY = m_yAxis;
    double yMax = m_yAxis.max;
    double yMin = m_yAxis.min;
    if (!DrawAxes(&dc, plot, yMax, xFrom, yMin, xTo)) {
        m_xAxis = savedX;
        m_yAxis = savedY;
        m_yLabelRoom = previousRoom;
        return FALSE;
    }
    DrawSeries(&dc, xFrom, xTo, remap);
    DrawMarkerLines(&dc, m_markers[0], yMax, xFrom, yMin, xTo);
    DrawMarkerLines(&dc, m_markers[1], yMax, xFrom, yMin, xTo);
    // A bitmap can be selected into only one device context at a time; this one is released before
    // PlayMetaFile selects the picture into another.
    dc.DeleteDC();
    m_picture = std::move(picture);
    return TRUE;
}

// Needs the X label boxes that DrawAxes collects for the same picture.
void CPlotV::DrawTitles(CDC* dc, const CRect& plot)
{
    int width = plot.right - plot.left;
    dc->SetTextColor(kTitleColour);
    CFont axisFont;
    CreateFont(axisFont, 13, FW_NORMAL, "Arial");
    CFont* previous = dc->SelectObject(&axisFont);
    // Under the middle of the plot, moved right past a tick label it would cover.
    int titleLeft = plot.left + width / 2;
    const CSize titleSize = dc->GetTextExtent(m_xAxis.title);
    // The boxes run from left to right, so one pass is enough: a title pushed past one label is
    // then tested against the next.
    for (const CRect& label : m_xLabelBoxes) {
        CRect title(titleLeft, plot.bottom + 6, titleLeft + titleSize.cx, plot.bottom + 6 + titleSize.cy);
        CRect common;
        if (common.IntersectRect(&title, &label))
            titleLeft = label.right + kLabelGap;
    }
    dc->TextOut(titleLeft, plot.bottom + 6, m_xAxis.title);
    dc->TextOut(plot.left - 20, plot.top - 20, m_yAxis.title);

    CFont titleFont;
    CreateFont(titleFont, 13, FW_SEMIBOLD, "Times New Roman");
    dc->SelectObject(&titleFont);
    dc->TextOut(plot.left, plot.top - 100, m_title);

    CFont legendFont;
    CreateFont(legendFont, 12, FW_NORMAL, "Arial");
    dc->SelectObject(&legendFont);
    // Each entry sits 11 pixels above the one before, and unnamed series leave their row empty:
    // for the third series the text is at 34 pixels and the line sample at 25 above the plot.
    for (int i = 0; i < m_seriesCount; ++i) {
        const GraphSeries& s = m_series[static_cast<size_t>(i)];
        if (s.name.empty())
            continue;
        dc->SetTextColor(s.colour);
        dc->TextOut(plot.right - width / 5 + 10, plot.top - 11 * i - 12, s.name);
        CPen pen(PS_SOLID, 2, s.colour);
        CPen* oldPen = dc->SelectObject(&pen);
        dc->MoveTo(plot.right - width / 4, plot.top - 11 * i - 3);
        dc->LineTo(plot.right - width / 5, plot.top - 11 * i - 3);
        dc->SelectObject(oldPen);
    }
    // Takes the last local font out of the context before the fonts are destroyed.
    dc->SelectObject(previous);
}

// With remap false the pixels of the last mapping are drawn again unchanged.
void CPlotV::DrawSeries(CDC* dc, double xFrom, double xTo, bool remap)
{
    for (int i = 0; i < m_seriesCount; ++i) {
        const GraphSeries& s = m_series[static_cast<size_t>(i)];
        if (s.points.empty())
            continue;
        CPen pen(PS_SOLID, 1, s.colour);
        CPen* oldPen = dc->SelectObject(&pen);
        if (remap) {
            // Finds the first point at or right of xFrom and, from the end, the last at or left of
            // xTo. For x values 0 to 4 and a range of 1.5 to 3.5 that is points 2 to 3. A range
            // between two neighbouring points gives last < first and draws nothing. The points
            // between the two are taken unchecked, so the x values should ascend.
            auto firstIt =
                std::find_if(s.points.begin(), s.points.end(), [xFrom](const GraphPoint& p) { return !(p.x < xFrom); });
            auto lastIt =
                std::find_if(s.points.rbegin(), s.points.rend(), [xTo](const GraphPoint& p) { return !(p.x > xTo); });
            int first = static_cast<int>(firstIt - s.points.begin());
            int last = static_cast<int>(s.points.rend() - lastIt) - 1;
            if (firstIt != s.points.end() && last >= first)
                MapToPixels(i, first, last);
            else
                m_runs[static_cast<size_t>(i)].valid = 0;
        }
        const PixelRun& run = m_runs[static_cast<size_t>(i)];
        // A line needs two points; a single visible point draws nothing.
        if (run.valid > 1) {
            std::vector<POINT> folded;
            FoldColumns(run.pixels.data(), run.valid, folded);
            dc->Polyline(folded.data(), static_cast<int>(folded.size()));
        }
        dc->SelectObject(oldPen);
    }
}

void CPlotV::DrawMarkerLines(CDC* dc, const std::vector<MarkerLine>& lines, double yMax, double xFrom, double yMin,
                             double xTo)
{
    CPen pen;
    CPen* oldPen = nullptr;
    bool havePen = false;
    COLORREF penColour = 0;
    for (MarkerLine line : lines) {
        // Skips a line lying wholly beyond one edge; clamping would otherwise flatten it onto that
        // edge.
        if ((line.x1 < xFrom && line.x2 < xFrom) || (line.x1 > xTo && line.x2 > xTo) ||
            (line.y1 < yMin && line.y2 < yMin) || (line.y1 > yMax && line.y2 > yMax))
            continue;
        // In a view from 0 to 10, a horizontal line from -5 to 20 is drawn from 0 to 10.
        line.x1 = std::clamp(line.x1, xFrom, xTo);
        line.x2 = std::clamp(line.x2, xFrom, xTo);
        line.y1 = std::clamp(line.y1, yMin, yMax);
        line.y2 = std::clamp(line.y2, yMin, yMax);
        if (!havePen || line.colour != penColour) {
            // The context keeps its own copy of a selected pen: one pen object is enough.
            pen.DeleteObject();
            pen.CreatePen(PS_SOLID, 2, line.colour);
            CPen* was = dc->SelectObject(&pen);
            // Only the first selection returns the context's original pen; later ones return this
            // method's own.
            if (!havePen)
                oldPen = was;
            havePen = true;
            penColour = line.colour;
        }
        dc->MoveTo(m_xAxis.ToPixel(line.x1), m_yAxis.ToPixel(line.y1));
        dc->LineTo(m_xAxis.ToPixel(line.x2), m_yAxis.ToPixel(line.y2));
    }
    if (havePen)
        dc->SelectObject(oldPen);
}

// The lists are copied and show up at the next draw, since markers are part of the bitmap.
void CPlotV::SetMarkerLines(const std::vector<MarkerLine>& list0, const std::vector<MarkerLine>& list1)
{
    m_markers[0] = list0;
    m_markers[1] = list1;
}

BOOL CPlotV::PlayMetaFile(CDC* dc) const
{
    // There is no picture until a draw has succeeded.
    if (!m_picture || !dc)
        return FALSE;
    CDC memory;
    memory.CreateCompatibleDC(dc);
    memory.SelectObject(m_picture.get());
    CSize size = m_picture->GetSize();
    return dc->BitBlt(0, 0, size.cx, size.cy, &memory, 0, 0, SRCCOPY);
}
