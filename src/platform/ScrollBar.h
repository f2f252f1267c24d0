// CScrollBar: the object a scroll message names when it comes from a scroll-bar control.
#pragma once

#include "platform/Wnd.h"

class CScrollBar : public CWnd {};
