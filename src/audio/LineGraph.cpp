/*
 * Draws the grid, tick labels and axis mapping of a line plot and turns the zoom commands into X
 * ranges. Each drawing command ends in the base class's DrawRange, which calls back into DrawAxes
 * and MapToPixels. DrawAxes stores the range it maps in the axes, and the zooms and Redraw start
 * from that stored range, so they continue from the last successful draw.
 */
#include "audio/LineGraph.h"

#include "audio/GraphTicks.h"

#include <algorithm>
#include <cmath>

BOOL CLineGraph::SetupGraph(int style, int seriesCount, const std::string& title, const std::string& xTitle,
                            const std::string& yTitle, double xMin, double xMax, double yMin, double yMax,
                            const SeriesDesc* series)
{
    if (!CPlotV::SetupGraph(style, seriesCount, title, xTitle, yTitle, xMin, xMax, yMin, yMax, series))
        return FALSE;
    // Y runs downward in pixels, so its direction is -1; SetMapping and ToPixel both depend on
    // these signs, so they are set before any drawing.
    m_xAxis.direction = 1;
    m_yAxis.direction = -1;
    for (int i = 0; i < m_seriesCount; ++i) {
        GraphSeries& s = m_series[static_cast<size_t>(i)];
        if (s.points.empty())
            continue;
        auto [lo, hi] = std::minmax_element(s.points.begin(), s.points.end(),
                                            [](const GraphPoint& a, const GraphPoint& b) { return a.x < b.x; });
        s.xMin = lo->x;
        s.xMax = hi->x;
    }
    return TRUE;
}

// The pixel array was sized to the point count in SetupGraph, so each index up to last fits.
void CLineGraph::MapToPixels(int series, int first, int last)
{
    // The caller has checked 0 <= first <= last < count.
    PixelRun& run = m_runs.at(static_cast<size_t>(series));
    const GraphSeries& own = m_series.at(static_cast<size_t>(series));
    run.first = first;
    run.last = last;
    run.valid = 0;
    for (int i = first; i <= last; ++i) {
        const GraphPoint& p = own.points[static_cast<size_t>(i)];
        run.pixels[static_cast<size_t>(run.valid++)] = POINT{m_xAxis.ToPixel(p.x), m_yAxis.ToPixel(p.y)};
    }
}

// The ranges arrive in the order yMax, xFrom, yMin, xTo. On FALSE the axes are already remapped;
// DrawRange puts the old ones back.
BOOL CLineGraph::DrawAxes(CDC* dc, const CRect& plot, double yMax, double xFrom, double yMin, double xTo)
{
    dc->SetTextColor(RGB(0, 0, 0));
    CFont font;
    CreateAxisFont(font);
    CFont* oldFont = dc->SelectObject(&font);
    CPen pen(PS_DOT, 1, RGB(180, 180, 180));
    CPen* oldPen = dc->SelectObject(&pen);
    // The font and pen are locals, so they must leave the device context before this method
    // returns.
    auto restore = [&] {
        dc->SelectObject(oldPen);
        dc->SelectObject(oldFont);
    };

    m_xAxis.SetMapping(plot.left, plot.right, xFrom, xTo);
    m_yAxis.SetMapping(plot.top, plot.bottom, yMin, yMax);

    TickStep x = CalcTickStep(plot.right - plot.left, std::abs(xTo - xFrom));
    if (x.step == 0) {
        restore();
        return FALSE;
    }
    m_xLabelBoxes.clear();
    // Truncation goes toward zero. From 2.5 with step 1 it gives tick 2, left of the plot, so the
    // next is taken; from -2.5 it gives -2, already inside. A positive start exactly on a tick
    // keeps it at the left edge.
    double t = std::trunc(xFrom / x.step);
    if (xFrom > 0 && m_xAxis.ToPixel(t * x.step) != plot.left)
        t += 1;
    for (int lines = 0; lines < kMaxGridLines; ++lines, t += 1) {
        int px = m_xAxis.ToPixel(t * x.step);
        if (px > plot.right)
            break;
        dc->MoveTo(px, plot.bottom);
        dc->LineTo(px, plot.top);
        // Never left of the plot area, where the Y labels end.
        const std::string label = XTickLabel(t * x.step);
        const CSize size = dc->GetTextExtent(label);
        const int labelLeft = std::max(px - 4, static_cast<int>(plot.left));
        dc->TextOut(labelLeft, plot.bottom + 1, label);
        m_xLabelBoxes.emplace_back(labelLeft, plot.bottom + 1, labelLeft + size.cx, plot.bottom + 1 + size.cy);
    }

    TickStep y = CalcTickStep(plot.bottom - plot.top, std::abs(yMax - yMin));
    if (y.step == 0) {
        restore();
        return FALSE;
    }
    // A range starting at 0 or above skips the tick at or below its bottom edge: from 0 the first
    // line is one step up. From -1000 with step 300 the first line is -900.
    t = std::trunc(yMin / y.step);
    if (yMin >= 0)
        t += 1;
    for (int lines = 0; lines < kMaxGridLines; ++lines, t += 1) {
        int py = m_yAxis.ToPixel(t * y.step);
        if (py < plot.top)
            break;
        dc->MoveTo(plot.left, py);
        dc->LineTo(plot.right, py);
        // Right-aligned a gap left of the plot area.
        const std::string label = YTickLabel(t * y.step);
        dc->TextOut(plot.left - kLabelGap - static_cast<int>(dc->GetTextExtent(label).cx), py - 5, label);
    }
    restore();
    DrawTitles(dc, plot);
    return TRUE;
}

BOOL CLineGraph::DrawHome(int left, int top, int right, int bottom)
{
    return DrawRange(CRect(left, top, right, bottom), m_homeXMin, m_homeXMax, true);
}

BOOL CLineGraph::Redraw(int left, int top, int right, int bottom)
{
    return DrawRange(CRect(left, top, right, bottom), m_xAxis.min, m_xAxis.max, true);
}

// Keeps the middle half: 0 to 8 becomes 2 to 6. A range that would be too narrow returns FALSE and
// leaves the picture as it is.
BOOL CLineGraph::ZoomIn(int left, int top, int right, int bottom)
{
    double a = m_xAxis.min;
    double b = m_xAxis.max;
    double w = b - a;
    double from = a + w / 4;
    double to = b - w / 4;
    if (std::abs(to - from) < kMinZoomWidth)
        return FALSE;
    return DrawRange(CRect(left, top, right, bottom), from, to, true);
}

// Doubles the width about the same centre, so 2 to 6 becomes 0 to 8. The result is not held to the
// home range.
BOOL CLineGraph::ZoomOut(int left, int top, int right, int bottom)
{
    double a = m_xAxis.min;
    double b = m_xAxis.max;
    double w = b - a;
    return DrawRange(CRect(left, top, right, bottom), a - w / 2, b + w / 2, true);
}

BOOL CLineGraph::ZoomToBand(const CRect& graph, const CRect& band)
{
    CRect g = graph;
    CRect b = band;
    g.NormalizeRect();
    b.NormalizeRect();
    // The band's pixels are converted with the mapping of the last draw, so this must happen
    // before DrawRange remaps the axis.
    double from = m_xAxis.FromPixel(b.left);
    double to = m_xAxis.FromPixel(b.right);
    if (std::abs(to - from) < kMinZoomWidth)
        return FALSE;
    return DrawRange(g, std::min(from, to), std::max(from, to), true);
}
