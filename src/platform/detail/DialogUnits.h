// Dialog units of a dialog template (DialogTemplate.h) in pixels; used by the dialog code.
#pragma once

#include <QRect>

class QFont;

// Dialog units to pixels for a font: horizontal base (average character width) and vertical base (height).
struct DialogBaseUnits {
    int x = 6;
    int y = 13;
};
DialogBaseUnits DialogBaseUnitsOf(const QFont& font);
QRect DialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int cx, int cy);
