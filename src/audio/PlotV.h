// CPlotV: the base of the plots. Up to five series of (x, y) points, drawn over a grey frame and a white plot area
// with a dotted grid, tick labels, titles and a legend. Every draw records a new picture (a bitmap the size of the
// owner's client rectangle); the owner plays it in its paint handler, so a repaint never recomputes the points.
// The plot keeps its own copy of every point: callers may reuse their buffers after set-up.
#pragma once

#include "audio/AxisProp.h"
#include "audio/GraphTypes.h"
#include "platform/DC.h"
#include "platform/GdiObjects.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// The recorded drawing of a plot.
using HPLOTPICTURE = const CBitmap*;

class CPlotV {
public:
    static constexpr int kMaxSeries = 5;
    static constexpr int kMinWidth = 183;
    static constexpr int kMinHeight = 136;
    static constexpr int kMaxGridLines = 200;

    CPlotV();
    virtual ~CPlotV();
    CPlotV(const CPlotV&) = delete;
    CPlotV& operator=(const CPlotV&) = delete;

    virtual BOOL SetupGraph(int style, int seriesCount, const std::string& title, const std::string& xTitle,
                            const std::string& yTitle, double xMin, double xMax, double yMin, double yMax,
                            const SeriesDesc* series);
    virtual BOOL IsValid() = 0;
    virtual void MapToPixels(int series, int first, int last);
    virtual void DrawTitles(CDC* dc, const CRect& plot);
    virtual BOOL DrawHome(int left, int top, int right, int bottom) = 0;
    virtual BOOL DrawAxes(CDC* dc, const CRect& plot, double yMax, double xFrom, double yMin, double xTo) = 0;
    virtual BOOL ZoomToBand(const CRect& graph, const CRect& band) = 0;
    virtual BOOL ZoomOut(int left, int top, int right, int bottom) = 0;
    virtual BOOL ZoomIn(int left, int top, int right, int bottom) = 0;
    virtual BOOL Redraw(int left, int top, int right, int bottom) = 0;

    // The picture of the last draw (null until the first); PlayMetaFile copies it into dc.
    HPLOTPICTURE GetMetaFile() const { return m_picture.get(); }
    BOOL PlayMetaFile(CDC* dc) const;

    void SetMarkerLines(const std::vector<MarkerLine>& list0, const std::vector<MarkerLine>& list1);
    int SeriesCount() const { return m_seriesCount; }
    const AxisProp& XAxis() const { return m_xAxis; }
    const AxisProp& YAxis() const { return m_yAxis; }
    const PixelRun& Run(int series) const { return m_runs.at(static_cast<size_t>(series)); }
    // The plot area of a client rectangle for this plot's style; its left margin is wider when the last draw's
    // Y labels needed more room.
    CRect PlotArea(const CRect& rect) const;

    // Pixels between a tick label and the plot area.
    static constexpr int kLabelGap = 3;

protected:
    // Draws x from..x to into a new picture of the rectangle; FALSE (the previous picture stays) when the
    // rectangle is too small, the range inverted or no grid can be drawn.
    BOOL DrawRange(const CRect& rect, double xFrom, double xTo, bool remap);
    void DrawSeries(CDC* dc, double xFrom, double xTo, bool remap);
    // The font of the tick labels.
    static void CreateAxisFont(CFont& font);
    static std::string XTickLabel(double value);
    static std::string YTickLabel(double value);
    // The pixels the widest Y tick label and its gap take left of a plot area of that height.
    int YLabelRoom(CDC* dc, int plotHeight) const;
    void DrawMarkerLines(CDC* dc, const std::vector<MarkerLine>& lines, double yMax, double xFrom, double yMin,
                         double xTo);

    std::string m_title;
    std::array<GraphSeries, kMaxSeries> m_series;
    std::array<PixelRun, kMaxSeries> m_runs;
    int m_seriesCount = 0;
    AxisProp m_xAxis;
    AxisProp m_yAxis;
    int m_style = 1;
    std::unique_ptr<CBitmap> m_picture;
    double m_homeYMax = 0;
    double m_homeXMin = 0;
    double m_homeYMin = 0;
    double m_homeXMax = 0;
    std::vector<MarkerLine> m_markers[2];
    int m_yLabelRoom = 0;              // of the last draw
    std::vector<CRect> m_xLabelBoxes;  // where the last draw put the X tick labels
};
