// The band the operator drags over a graph to zoom into it. It starts only inside the plot area (the graph's frame
// inset by 30, 43, 23, 23); released with a width, it zooms the graph to the band.
#pragma once

#include "audio/PlotV.h"

class CGraphZoomBand {
public:
    // The left button went down at point: a band starts there when it is inside the plot area of graphRect.
    void Press(const CRect& graphRect, CPoint point);
    // The mouse moved to point: TRUE when a band is being drawn (it now ends there).
    bool Drag(CPoint point);
    // The left button went up at point: TRUE when a band was being drawn; one with a width zooms graph to it.
    bool Release(CPoint point, CPlotV& graph, const CRect& graphRect);
    // Draws the band being dragged as a focus rectangle.
    void Draw(CDC& dc) const;

private:
    bool m_tracking = false;
    CPoint m_start;
    CPoint m_end;
};
