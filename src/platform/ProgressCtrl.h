// CProgressCtrl: a progress bar over a range (0 to 100 unless set). The position stays inside the range when
// set; stepping past the upper end starts again from the lower end, as on Windows.
#pragma once

#include "platform/Wnd.h"

inline constexpr const char* PROGRESS_CLASS = "msctls_progress32";

constexpr DWORD PBS_SMOOTH = 0x01;
constexpr DWORD PBS_VERTICAL = 0x04;

class CProgressCtrl : public CWnd {
public:
    static QWidget* CreateControlWidget(QWidget* parent, DWORD style, const std::string& text);

    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int GetPos() const;
    // Each returns the position before the change.
    int SetPos(int position);
    int OffsetPos(int offset);
    int StepIt();
    // Returns the step before.
    int SetStep(int step);
    int GetStep() const;
};
