// CStatic: a label, frame or line (SS_* styles).
#pragma once

#include "platform/Wnd.h"

class CStatic : public CWnd {
public:
    static QWidget* CreateControlWidget(QWidget* parent, DWORD style, const std::string& text);
};
