/*
 * Routes WM_TEST, timer and destroy messages to TestWindow's handlers.
 */
#include "TestWindow.h"

BEGIN_MESSAGE_MAP(TestWindow, CWnd)
ON_MESSAGE(WM_TEST, OnUserMessage)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()
