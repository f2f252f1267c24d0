/*
 * Tracks a mouse drag from Press through Drag to Release and turns it into a zoom of the graph;
 * calls without a started band do nothing.
 */
#include "audio/GraphZoomBand.h"

void CGraphZoomBand::Press(const CRect& graphRect, CPoint point)
{
    CRect plot = graphRect;
    plot.DeflateRect(30, 43, 23, 23);
    if (!plot.PtInRect(point))
        return;
    m_tracking = true;
    m_start = m_end = point;
}

bool CGraphZoomBand::Drag(CPoint point)
{
    if (!m_tracking)
        return false;
    m_end = point;
    return true;
}

bool CGraphZoomBand::Release(CPoint point, CPlotV& graph, const CRect& graphRect)
{
    if (!m_tracking)
        return false;
    m_tracking = false;
    m_end = point;
    CRect band(m_start, m_end);
    // Only the horizontal extent selects a range, so a click or a purely vertical drag leaves the
    // graph alone.
    if (band.left != band.right)
        graph.ZoomToBand(graphRect, band);
    return true;
}

void CGraphZoomBand::Draw(CDC& dc) const
{
    if (!m_tracking)
        return;
    CRect band(m_start, m_end);
    band.NormalizeRect();
    dc.DrawFocusRect(&band);
}
