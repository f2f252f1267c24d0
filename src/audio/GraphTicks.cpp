/*
 * Chooses the spacing of grid lines and tidies their labels. CalcTickStep divides the range by the
 * number of ticks that fit and lets RoundTickStep make the result readable.
 */
#include "audio/GraphTicks.h"

#include <cmath>

double RoundTickStep(double v)
{
    if (v < 0.005)
        return 0.002;
    if (v < 0.01)
        return 0.005;
    if (v <= 0.1)
        return 0.02;
    if (v <= 0.15)
        return 0.1;
    if (v <= 0.2)
        return 0.2;
    if (v <= 0.25)
        return 0.25;
    if (v <= 0.5)
        return 0.5;
    if (v <= 1)
        return 1;
    if (v <= 5)
        return std::trunc(v);
    if (v <= 10)
        return 5;
    if (v < 26)
        return std::trunc((v + 10) / 20) * 20;
    // Rounds to a multiple of 50: 37 gives 50, 70 gives 100.
    if (v < 100)
        return std::trunc((v + 30) / 50) * 50;
    if (v < 10000)
        return std::trunc((v + 50) / 100) * 100;
    if (v > 10000 && v <= 50000)
        return std::trunc((v + 2500) / 10000) * 10000;
    return std::fmod(std::trunc(v), 100000);
}

TickStep CalcTickStep(int pixels, double range)
{
    TickStep result;
    if (!std::isfinite(range) || range <= 0)
        return result;
    int ticks = pixels / 84;
    if (ticks < 1)
        ticks = 1;
    double step = RoundTickStep(range / ticks);
    // RoundTickStep returns 0 for a value such as 100000, and the division below needs a positive
    // step.
    if (!std::isfinite(step) || step <= 0)
        return result;
    double n = std::trunc(range / step);
    // The rounded step exceeds the range: range 12 with one tick rounds to 20, so two ticks 4
    // apart are used.
    if (n == 0) {
        n = 2;
        step = range / 3;
    }
    result.step = step;
    result.count = n > 1e6 ? 1000000 : static_cast<int>(n);
    return result;
}

std::string TrimTrailingZeros(std::string text)
{
    auto point = text.find('.');
    if (point == std::string::npos)
        return text;
    auto end = text.find_last_not_of('0');
    if (end != std::string::npos && end >= point)
        text.erase(end + 1);
    if (text.back() == '.')
        text.pop_back();
    // "-0.00" has become "-0" by now.
    if (text == "-0")
        text = "0";
    return text;
}
