// CLineGraph: the plot the audio windows use; joins each series' points in index order.
#pragma once

#include "audio/PlotV.h"

class CLineGraph : public CPlotV {
public:
    BOOL SetupGraph(int style, int seriesCount, const std::string& title, const std::string& xTitle,
                    const std::string& yTitle, double xMin, double xMax, double yMin, double yMax,
                    const SeriesDesc* series) override;
    BOOL IsValid() override { return TRUE; }
    void MapToPixels(int series, int first, int last) override;
    BOOL DrawHome(int left, int top, int right, int bottom) override;
    BOOL DrawAxes(CDC* dc, const CRect& plot, double yMax, double xFrom, double yMin, double xTo) override;
    BOOL ZoomToBand(const CRect& graph, const CRect& band) override;
    BOOL ZoomOut(int left, int top, int right, int bottom) override;
    BOOL ZoomIn(int left, int top, int right, int bottom) override;
    BOOL Redraw(int left, int top, int right, int bottom) override;

    // Narrower ranges than this are not drawn by the zooms.
    static constexpr double kMinZoomWidth = 1e-7;
};
