// A plain top-level window for tests, with a message map whose handlers call test-provided functions.
#pragma once

#include "platform/Wnd.h"

#include <QWidget>
#include <functional>

class TestWindow : public CWnd {
public:
    TestWindow() { AttachWidget(new QWidget()); }

    std::function<LRESULT(WPARAM, LPARAM)> onUser;
    std::function<void(UINT_PTR)> onTimer;
    int destroyed = 0;

protected:
    LRESULT OnUserMessage(WPARAM wParam, LPARAM lParam) { return onUser ? onUser(wParam, lParam) : 0; }
    void OnTimer(UINT_PTR id)
    {
        if (onTimer)
            onTimer(id);
    }
    void OnDestroy() { ++destroyed; }

    DECLARE_MESSAGE_MAP()
};

constexpr UINT WM_TEST = WM_USER + 1;
