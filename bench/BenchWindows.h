// What the window benchmarks share: the offscreen application, and a hidden parent window holding the report list
// or tree list being filled (a list filled before it is shown).
#pragma once

#include "platform/Wnd.h"

class CListCtrl;
class QApplication;

namespace bench {

// The one application of the program, on the offscreen platform; made by the first call.
QApplication& Application();

// A plain window with a fresh toolkit widget that is never shown.
class HiddenParent : public CWnd {
public:
    HiddenParent();

    // Makes list a report-style list view child (600 x 400) with the given id.
    BOOL CreateReportList(CListCtrl& list, UINT id);
};

}  // namespace bench
