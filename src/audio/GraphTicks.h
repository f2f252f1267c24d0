// Grid arithmetic of the plots: the step between ticks and the text of a tick label.
#pragma once

#include <string>

// A readable step near a raw step value.
double RoundTickStep(double raw);

struct TickStep {
    double step = 0;  // 0 when no grid can be drawn
    int count = 0;
};

// The tick step for a value range drawn over a number of pixels (a tick per 84 pixels, at least one).
TickStep CalcTickStep(int pixels, double range);

// "2.500" gives "2.5", "3.000" gives "3"; a text without a decimal point is kept.
std::string TrimTrailingZeros(std::string text);
