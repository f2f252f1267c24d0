// CButton: push button, check box, radio button or group box, by its BS_* style.
// Auto check boxes and auto radio buttons change their state when clicked (a radio button unchecks the
// others of its group, which starts at a control with WS_GROUP); the others leave it to the program.
#pragma once

#include "platform/Wnd.h"

class CButton : public CWnd {
public:
    static QWidget* CreateControlWidget(QWidget* parent, DWORD style, const std::string& text);

    int GetCheck() const;
    void SetCheck(int check);
};
