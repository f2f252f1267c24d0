// COMCPerformanceMng: takes the OMC's performance record while one is awaited and shows it in the modal sheet
// "OMC Performance Management".
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>

class CWnd;

class COMCPerformanceMng {
public:
    COMCPerformanceMng();
    virtual ~COMCPerformanceMng();

    // Whether a performance reply is awaited (one flag for the program).
    static void SetReplyAwaited(bool awaited);
    static bool IsReplyAwaited();

    // A received GET_OMC_SERVER_PERFORMANCE message of length bytes.
    void HandlePerformanceReply(const BYTE* message, std::size_t length, CWnd* parent = nullptr);
    void ShowPerformanceSheet(const BYTE* body, std::size_t length, CWnd* parent = nullptr);
};
