#include "audio/AxisProp.h"

#include <cmath>

void AxisProp::SetMapping(int p0, int p1, double from, double to)
{
    min = from;
    max = to;
    if (max == min)
        return;
    scale = (p1 - p0) / (max - min);
    offset = direction > 0 ? p0 - scale * min : p0 + scale * max;
}

int AxisProp::ToPixel(double value) const
{
    double pixel = offset + direction * scale * value;
    // Far-off values (deep zoom) are held inside the range of an int before truncation.
    if (!std::isfinite(pixel))
        return 0;
    if (pixel > 1e9)
        pixel = 1e9;
    if (pixel < -1e9)
        pixel = -1e9;
    return static_cast<int>(pixel);
}

double AxisProp::FromPixel(int pixel) const
{
    if (scale == 0)
        return min;
    return (pixel - offset) / (direction * scale);
}
