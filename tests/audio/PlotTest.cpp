#include "audio/GraphTicks.h"
#include "audio/GraphZoomBand.h"
#include "audio/LineGraph.h"
#include "platform/DC.h"
#include "platform/GdiObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(GraphTicks, RoundsRawStepsToReadableSteps)
{
    struct Case {
        double raw;
        double step;
    } cases[] = {
        {0.001, 0.002}, {0.007, 0.005}, {0.1, 0.02},  {0.12, 0.1},    {0.2, 0.2},     {0.25, 0.25},
        {0.3, 0.5},     {1, 1},         {3.7, 3},     {7, 5},         {10.5, 20},     {25, 20},
        {26, 50},       {99, 100},      {4000, 4000}, {16384, 10000}, {10000, 10000}, {120000, 20000},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RoundTickStep(c.raw), c.step) << "raw " << c.raw;
}

TEST(GraphTicks, StepForARangeOverPixels)
{
    struct Case {
        int pixels;
        double range;
        double step;
    } cases[] = {
        {300, 0.9, 0.5},           // 3 ticks, raw 0.3
        {336, 65536, 10000},       // 4 ticks, raw 16384
        {84, 10000, 10000},        // exactly 10000
        {84, 120000, 20000},       // above 50000: modulo 100000
        {70, 2, 2},                // fewer pixels than one tick still gives a tick
        {300, 0, 0},               // an empty range draws no grid
        {300, NAN, 0},             // nor a broken one
        {84, 100000, 0},           // a step that comes out zero draws no grid
        {84, 0.9, 1.0 / 3 * 0.9},  // the step is wider than the range: three parts of it
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CalcTickStep(c.pixels, c.range).step, c.step, 1e-12) << c.pixels << " px over " << c.range;
}

TEST(GraphTicks, TrimsTrailingZerosOfLabels)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"0.000", "0"},   {"12.340", "12.34"}, {"-5.00", "-5"}, {"100.05", "100.05"},
                 {"2.500", "2.5"}, {"3.000", "3"},      {"100", "100"},  {"-0.000", "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(TrimTrailingZeros(c.in), c.out);
}

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGrey = RGB(200, 200, 200);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrid = RGB(180, 180, 180);

// A 400 x 300 client area: the plot area is 30,43 .. 377,277.
struct PlottedGraph {
    CLineGraph graph;
    CDC dc;
    CBitmap bitmap;

    PlottedGraph()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(400, 300, 1, 32, nullptr);
        dc.SelectObject(&bitmap);
    }
    BOOL Setup(const std::vector<GraphPoint>& points, const std::string& name)
    {
        SeriesDesc series{static_cast<int>(points.size()), name, kRed, points.data()};
        return graph.SetupGraph(1, 1, "Channel", "Seconds", "Level", 0, 1, -1, 1, &series);
    }
    COLORREF Play(int x, int y)
    {
        RECT all{0, 0, 400, 300};
        dc.FillSolidRect(&all, RGB(0, 0, 0));
        graph.PlayMetaFile(&dc);
        return dc.GetPixel(x, y);
    }
};

std::vector<GraphPoint> FlatLine(double y)
{
    return {{0, y}, {0.25, y}, {0.5, y}, {0.75, y}, {1, y}};
}

TEST(LineGraph, DrawsFrameGridAndTraceAtTheirPixels)
{
    PlottedGraph p;
    std::vector<GraphPoint> points = FlatLine(0.5);
    ASSERT_TRUE(p.Setup(points, "Rx"));
    points.assign(points.size(), GraphPoint{0, -1});  // the graph keeps its own copy
    ASSERT_TRUE(p.graph.DrawHome(0, 0, 400, 300));

    EXPECT_EQ(p.Play(5, 5), kGrey);      // frame
    EXPECT_EQ(p.Play(60, 250), kWhite);  // plot area off the grid
    // y 0.5 over -1..1 in rows 43..277: 43 + 117 * 0.5 = 101.
    EXPECT_EQ(p.Play(120, 101), kRed);
    EXPECT_EQ(p.Play(120, 218), kWhite);  // where the caller's changed points would have gone
    // The x grid step is 0.25 (4 ticks over 347 px); x 0.5 lies at 30 + 173 = 203: a dotted line.
    int dots = 0;
    p.Play(0, 0);
    for (int y = 120; y < 270; ++y)
        dots += p.dc.GetPixel(203, y) == kGrid;
    EXPECT_GT(dots, 20);
    // The legend: a line in the series colour in the frame above the plot area.
    EXPECT_EQ(p.Play(300, 40), kRed);
}

TEST(LineGraph, IsValidAndDrawsItsMarkerLinesAtTheirPixels)
{
    PlottedGraph p;
    CPlotV& plot = p.graph;
    EXPECT_TRUE(plot.IsValid());
    ASSERT_TRUE(p.Setup(FlatLine(0.5), "Rx"));
    constexpr COLORREF kGreen = RGB(0, 160, 0);
    constexpr COLORREF kBlue = RGB(0, 0, 255);
    // y -0.5 lies at 43 + 117 * 1.5 = 218; x 0.5 at 203.
    p.graph.SetMarkerLines({MarkerLine{0, -0.5, 1, -0.5, kGreen}}, {MarkerLine{0.5, -1, 0.5, 1, kBlue}});
    ASSERT_TRUE(p.graph.DrawHome(0, 0, 400, 300));
    EXPECT_EQ(p.Play(120, 218), kGreen);
    EXPECT_EQ(p.Play(203, 150), kBlue);
    p.graph.SetMarkerLines({}, {});
    ASSERT_TRUE(p.graph.DrawHome(0, 0, 400, 300));
    EXPECT_EQ(p.Play(120, 218), kWhite);
}

TEST(LineGraph, SeriesWithoutNameOrPointsDrawNoLegendNorTrace)
{
    PlottedGraph p;
    ASSERT_TRUE(p.Setup(FlatLine(0.5), ""));
    ASSERT_TRUE(p.graph.DrawHome(0, 0, 400, 300));
    EXPECT_EQ(p.Play(300, 40), kGrey);

    ASSERT_TRUE(p.Setup({}, "Rx"));
    ASSERT_TRUE(p.graph.DrawHome(0, 0, 400, 300));
    EXPECT_EQ(p.Play(120, 101), kWhite);
}

TEST(LineGraph, RefusesSmallRectanglesAndKeepsThePreviousPicture)
{
    PlottedGraph p;
    ASSERT_TRUE(p.Setup(FlatLine(0.5), "Rx"));
    EXPECT_FALSE(p.graph.DrawHome(0, 0, 182, 300));
    EXPECT_FALSE(p.graph.DrawHome(0, 0, 400, 135));
    EXPECT_EQ(p.graph.GetMetaFile(), nullptr);
    EXPECT_TRUE(p.graph.DrawHome(0, 0, 183, 136));
    HPLOTPICTURE first = p.graph.GetMetaFile();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(p.graph.DrawHome(0, 0, 100, 100));
    EXPECT_EQ(p.graph.GetMetaFile(), first);
}

TEST(LineGraph, ZoomsInUntilTheRangeIsTooNarrowAndOutPastTheData)
{
    PlottedGraph p;
    ASSERT_TRUE(p.Setup(FlatLine(0.5), "Rx"));
    ASSERT_TRUE(p.graph.DrawHome(0, 0, 400, 300));
    int zooms = 0;
    while (p.graph.ZoomIn(0, 0, 400, 300) && zooms < 100)
        ++zooms;
    EXPECT_LT(zooms, 100);
    EXPECT_GT(zooms, 10);
    double narrow = p.graph.XAxis().max - p.graph.XAxis().min;
    EXPECT_LT(narrow, 4e-7);
    for (int i = 0; i < zooms + 2; ++i)
        ASSERT_TRUE(p.graph.ZoomOut(0, 0, 400, 300));
    EXPECT_LT(p.graph.XAxis().min, 0);
    EXPECT_GT(p.graph.XAxis().max, 1);
    EXPECT_EQ(p.graph.YAxis().min, -1);  // zooming leaves the y range alone
    EXPECT_EQ(p.graph.YAxis().max, 1);
}

TEST(LineGraph, ZoomToBandShowsTheDraggedRange)
{
    PlottedGraph p;
    ASSERT_TRUE(p.Setup(FlatLine(0.5), "Rx"));
    ASSERT_TRUE(p.graph.DrawHome(0, 0, 400, 300));
    // Dragged from right to left over x 0.25 .. 0.75 (pixels 116 .. 290).
    ASSERT_TRUE(p.graph.ZoomToBand(CRect(0, 0, 400, 300), CRect(290, 200, 116, 100)));
    EXPECT_NEAR(p.graph.XAxis().min, 0.25, 0.01);
    EXPECT_NEAR(p.graph.XAxis().max, 0.75, 0.01);
    EXPECT_FALSE(p.graph.ZoomToBand(CRect(0, 0, 400, 300), CRect(150, 100, 150, 200)));  // no width
}

TEST(GraphZoomBand, OnlyABandStartedInsideThePlotAreaAndReleasedWithAWidthZooms)
{
    const CRect frame(0, 0, 400, 300);  // plot area 30..377 x 43..277
    struct Case {
        const char* what;
        CPoint press;
        CPoint release;
        bool drawn;
        bool zooms;
    };
    const Case cases[] = {
        {"dragged right to left inside", {290, 200}, {116, 100}, true, true},
        {"pressed in the left margin", {20, 200}, {290, 100}, false, false},
        {"pressed above the plot area", {200, 40}, {290, 100}, false, false},
        {"released without a width", {150, 100}, {150, 200}, true, false},
    };
    for (const Case& c : cases) {
        PlottedGraph p;
        ASSERT_TRUE(p.Setup(FlatLine(0.5), "Rx"));
        ASSERT_TRUE(p.graph.DrawHome(0, 0, 400, 300));
        const double min = p.graph.XAxis().min;
        const double max = p.graph.XAxis().max;
        CGraphZoomBand band;
        band.Press(frame, c.press);
        EXPECT_EQ(band.Drag(c.release), c.drawn) << c.what;
        EXPECT_EQ(band.Release(c.release, p.graph, frame), c.drawn) << c.what;
        EXPECT_FALSE(band.Release(c.release, p.graph, frame)) << c.what;  // a band ends once
        if (c.zooms) {
            EXPECT_NEAR(p.graph.XAxis().min, 0.25, 0.01) << c.what;
            EXPECT_NEAR(p.graph.XAxis().max, 0.75, 0.01) << c.what;
        } else {
            EXPECT_EQ(p.graph.XAxis().min, min) << c.what;
            EXPECT_EQ(p.graph.XAxis().max, max) << c.what;
        }
    }
}

TEST(LineGraph, ALongSeriesDrawsTheSamePixelsAsItsPointByPointPolyline)
{
    std::vector<GraphPoint> points(20000);
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = {i / 20000.0, 0.9 * std::sin(i * 0.013) * std::cos(i * 0.0007) + ((i % 7 == 0) ? 0.05 : 0)};
    constexpr COLORREF kTrace = RGB(10, 200, 30);
    CLineGraph graph;
    SeriesDesc series{static_cast<int>(points.size()), "", kTrace, points.data()};
    ASSERT_TRUE(graph.SetupGraph(1, 1, "", "", "", 0, 1, -1, 1, &series));
    ASSERT_TRUE(graph.DrawHome(0, 0, 400, 300));

    CDC drawn;
    drawn.CreateCompatibleDC(nullptr);
    CBitmap drawnBits;
    drawnBits.CreateBitmap(400, 300, 1, 32, nullptr);
    drawn.SelectObject(&drawnBits);
    graph.PlayMetaFile(&drawn);

    CDC plain;
    plain.CreateCompatibleDC(nullptr);
    CBitmap plainBits;
    plainBits.CreateBitmap(400, 300, 1, 32, nullptr);
    plain.SelectObject(&plainBits);
    CPen pen(PS_SOLID, 1, kTrace);
    plain.SelectObject(&pen);
    const PixelRun& run = graph.Run(0);
    ASSERT_EQ(run.valid, 20000);
    plain.Polyline(run.pixels.data(), run.valid);

    int differing = 0;
    int traced = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            bool inDrawn = drawn.GetPixel(x, y) == kTrace;
            traced += inDrawn;
            differing += inDrawn != (plain.GetPixel(x, y) == kTrace);
        }
    EXPECT_GT(traced, 2000);
    EXPECT_EQ(differing, 0);
}

}  // namespace

namespace {

// The ink of the black tick labels (their edges are shades of grey, darker than the grid).
bool IsLabelInk(COLORREF colour)
{
    return GetRValue(colour) == GetGValue(colour) && GetGValue(colour) == GetBValue(colour) && GetRValue(colour) < 140;
}

// Tick labels as the audio windows get them: millivolts and raw sample units, over a second. The labels' ink: none
// inside the plot area, none on the rectangle's left edge (a label cut there), and the columns just left
// of the plot area stay clear, so the Y labels (left of them) never meet the X labels (right of them) at the
// origin.
TEST(LineGraph, TickLabelsStayBesideThePlotAreaApartAndWhole)
{
    for (double range : {2500.0, 32768.0}) {
        SCOPED_TRACE(range);
        CLineGraph graph;
        std::vector<GraphPoint> points{{0, -range}, {0.5, range}, {1, 0}};
        SeriesDesc series{static_cast<int>(points.size()), "", kRed, points.data()};
        ASSERT_TRUE(graph.SetupGraph(1, 1, "", "Sec", "mV", 0, 1, -range, range, &series));
        const CRect rect(20, 10, 540, 250);
        ASSERT_TRUE(graph.DrawHome(rect.left, rect.top, rect.right, rect.bottom));
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.CreateBitmap(560, 260, 1, 32, nullptr);
        dc.SelectObject(&bitmap);
        graph.PlayMetaFile(&dc);
        const CRect plot = graph.PlotArea(rect);
        int insidePlot = 0;
        int onLeftEdge = 0;
        int inTheGap = 0;
        int yLabels = 0;
        int xLabels = 0;
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) {
                if (!IsLabelInk(dc.GetPixel(x, y)))
                    continue;
                insidePlot += x > plot.left && x < plot.right - 1 && y > plot.top && y < plot.bottom - 1;
                onLeftEdge += x == rect.left;
                inTheGap += x == plot.left - 2 || x == plot.left - 1;
                yLabels += x < plot.left - 2;
                xLabels += x >= plot.left && y >= plot.bottom;
            }
        }
        EXPECT_EQ(insidePlot, 0) << "a label drawn over the plot area";
        EXPECT_EQ(onLeftEdge, 0) << "a Y label cut by the left edge";
        EXPECT_EQ(inTheGap, 0) << "the Y and X labels meet left of the plot area";
        EXPECT_GT(yLabels, 0);
        EXPECT_GT(xLabels, 0);
    }
}

}  // namespace
