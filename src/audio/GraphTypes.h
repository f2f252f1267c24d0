// The plain records of the plot: points, the caller's series descriptions, the plot's own series, their pixel runs
// and marker lines.
#pragma once

#include "platform/Geometry.h"
#include "platform/WinTypes.h"

#include <string>
#include <vector>

struct GraphPoint {
    double x = 0;
    double y = 0;
};

// One series as a caller hands it to set-up; the plot copies the points.
struct SeriesDesc {
    int count = 0;
    std::string name;  // empty: no legend entry
    COLORREF colour = 0;
    const GraphPoint* points = nullptr;
};

// A series as the plot keeps it.
struct GraphSeries {
    std::string name;
    COLORREF colour = 0;
    std::vector<GraphPoint> points;
    double xMin = 0;
    double xMax = 0;
};

// The pixels of the points first..last of a series, as last mapped.
struct PixelRun {
    std::vector<POINT> pixels;
    int valid = 0;
    int first = 0;
    int last = -1;
};

struct MarkerLine {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    COLORREF colour = 0;
};
