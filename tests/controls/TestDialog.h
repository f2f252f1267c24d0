// A modeless dialog for the tests of this folder: a name field, a number field, a combo box, a placeholder
// for a slider and a panel whose child controls are anchored. It records the scroll messages it gets.
#pragma once

#include "platform/Dialog.h"

#include <vector>

constexpr UINT IDD_CONTROLS_TEST = 9001;
constexpr int IDC_TEST_NAME = 1001;
constexpr int IDC_TEST_NUMBER = 1002;
constexpr int IDC_TEST_COMBO = 1003;
constexpr int IDC_TEST_PLACEHOLDER = 1004;

class CScrollBar;

struct ScrollMessage {
    UINT message = 0;
    UINT code = 0;
    UINT position = 0;
    CScrollBar* bar = nullptr;
};

class CControlsTestDlg : public CDialog {
public:
    CControlsTestDlg() : CDialog(IDD_CONTROLS_TEST) {}

    // Creates and shows the dialog and waits until it is the active window.
    bool Open();

    std::vector<ScrollMessage> scrolls;

protected:
    void OnHScroll(UINT code, UINT position, CScrollBar* bar);

    DECLARE_MESSAGE_MAP()
};
