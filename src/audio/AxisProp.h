// One axis of a plot: the range shown, its mapping to pixels and its title.
#pragma once

#include <string>

struct AxisProp {
    double min = 0;
    double max = 0;
    double offset = 0;
    double scale = 0;
    std::string title;
    double pointSpacing = 0;
    short direction = 1;  // +1 for X, -1 for Y (Y grows upward on screen)

    // Maps the range min..max over the pixels p0..p1; an empty range leaves the mapping as it was.
    void SetMapping(int p0, int p1, double from, double to);
    int ToPixel(double value) const;
    double FromPixel(int pixel) const;
};
