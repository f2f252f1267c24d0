/*
 * Drives a progress bar with window timers, counting its positions in milliseconds of expected
 * time. Start sets range and step; after that the timer id picks the running, holding or finishing
 * handler, and m_timerId remembers the phase so that Stop and PauseTimer can end its timer. Text
 * changes go through SetProgressText, which also fits the bar into its pane. The busy field is set
 * by Start and cleared by Stop and at the end of the hold or finish.
 */
#include "controls/MyProgressCtrl.h"

#include "controls/MainWindowBusy.h"
#include "platform/Cursor.h"
#include "platform/DC.h"
#include "platform/Format.h"
#include "platform/GdiObjects.h"
#include "platform/StatusBar.h"

#include <algorithm>
#include <climits>

BEGIN_MESSAGE_MAP(CMyProgressCtrl, CProgressCtrl)
ON_WM_TIMER()
END_MESSAGE_MAP()

CMyProgressCtrl::CMyProgressCtrl() = default;

CMyProgressCtrl::~CMyProgressCtrl() = default;

BOOL CMyProgressCtrl::CreateInStatusBar(DWORD style, const RECT& rect, CStatusBar* statusBar, UINT id, int paneIndex,
                                        int busyValue)
{
    if (statusBar == nullptr)
        return FALSE;
    m_paneIndex = paneIndex;
    m_busyValue = busyValue;
    m_statusBar = statusBar;
    m_savedPaneText = statusBar->GetPaneText(paneIndex);
    RECT placed = rect;
    placed.left += 70;
    return Create(PROGRESS_CLASS, "", style, placed, statusBar, id);
}

void CMyProgressCtrl::Start(int durationMs)
{
    long long duration = std::max(durationMs, 1);
    // The product is taken in 64 bits and capped, so a very long duration cannot overflow the int
    // range.
    int range = static_cast<int>(std::min<long long>(duration * 11 / 10, INT_MAX));
    range = std::max(range, 1);
    ShowWindow(SW_SHOW);
    SetRange32(0, range);
    // Rounded up, so the step is at least 1: a duration of 1000 gives range 1100 and step 110, and
    // a duration of 1 gives 1 and 1.
    m_step = static_cast<int>((static_cast<long long>(range) + 9) / 10);
    SetStep(m_step);
    SetMainWindowBusy(m_busyValue);
    SetProgressText(PercentText(m_step));
    StepIt();
    // The step doubles as the timer period, which keeps the position in pace with elapsed
    // milliseconds.
    m_timerId = SetTimer(kRunningTimer, static_cast<UINT>(m_step));
}

void CMyProgressCtrl::Stop()
{
    ClearBusy();
    KillTimer(m_timerId);
    m_showingFull = false;
    m_timerId = SetTimer(kFinishingTimer, kFinishStepMs);
}

void CMyProgressCtrl::Reset()
{
    // Pane index 0 counts as being outside a status bar; otherwise the text saved at creation goes
    // back into the pane.
    if (InStatusBar()) {
        ShowWindow(SW_HIDE);
        m_statusBar->SetPaneText(m_paneIndex, m_savedPaneText);
        m_statusBar->Invalidate();
        m_statusBar->UpdateWindow();
    } else {
        KillTimer(m_timerId);
    }
    int lower = 0;
    int upper = 0;
    GetRange(lower, upper);
    SetPos(lower);
}

void CMyProgressCtrl::PauseTimer()
{
    // m_timerId keeps its value, so ResumeTimer can restart the same phase.
    KillTimer(m_timerId);
}

void CMyProgressCtrl::ResumeTimer()
{
    m_timerId = SetTimer(m_timerId, static_cast<UINT>(m_step));
}

void CMyProgressCtrl::SetProgressText(const std::string& text)
{
    m_percentText = text;
    Reposition();
}

void CMyProgressCtrl::Reposition()
{
    if (!InStatusBar() || GetSafeHwnd() == NULL_HWND)
        return;
    // Pane text is written only while the bar is visible, but the bar's place is worked out either
    // way.
    if (IsWindowVisible()) {
        m_statusBar->SetPaneText(m_paneIndex, m_percentText);
        m_statusBar->Invalidate();
        m_statusBar->UpdateWindow();
    }
    CClientDC dc(m_statusBar);
    // The text must be measured in the status bar's own font; the old font goes back before the
    // context is released.
    CFont* oldFont = dc.SelectObject(m_statusBar->GetFont());
    int textWidth = dc.GetTextExtent(m_percentText).cx;
    int blankWidth = dc.GetTextExtent(" ").cx;
    dc.SelectObject(oldFont);

    CRect pane;
    m_statusBar->GetItemRect(m_paneIndex, &pane);
    if (!m_percentText.empty())
        pane.left += textWidth + 4 * blankWidth;
    // A text wider than the pane would otherwise give the bar a negative width.
    pane.right = std::max(pane.right, pane.left);
    int inset = pane.Height() / 10;
    pane.top += inset;
    pane.bottom -= inset;

    CRect current;
    GetWindowRect(&current);
    m_statusBar->ScreenToClient(&current);
    // Moving only on a real change spares a repaint on ticks that leave the layout as it was.
    if (current != pane)
        MoveWindow(pane, TRUE);
}

void CMyProgressCtrl::OnTimer(UINT_PTR id)
{
    if (id == kRunningTimer)
        OnRunningStep();
    else if (id == kFinishingTimer)
        OnFinishingStep();
    else if (id == kHoldingTimer)
        OnHoldingStep();
    CProgressCtrl::OnTimer(id);
}

void CMyProgressCtrl::OnRunningStep()
{
    int lower = 0;
    int upper = 0;
    GetRange(lower, upper);
    int position = GetPos();
    // Below 80 % of the range, in whole numbers so that 80 % of 1100 is exactly 880.
    if (static_cast<long long>(position) * 10 < static_cast<long long>(upper) * 8) {
        SetProgressText(PercentText(position));
        StepIt();
        return;
    }
    KillTimer(kRunningTimer);
    SetProgressText(PercentText(position));
    m_holdPosition = position;
    m_timerId = SetTimer(kHoldingTimer, static_cast<UINT>(m_step));
}

void CMyProgressCtrl::OnHoldingStep()
{
    int lower = 0;
    int upper = 0;
    GetRange(lower, upper);
    // The visible bar stands still while this count goes on. With range 1100 and step 110 it goes
    // 880, 990, 1100, and the third tick ends the hold.
    if (m_holdPosition < upper) {
        m_holdPosition += m_step;
        return;
    }
    KillTimer(kHoldingTimer);
    ClearBusy();
    Reset();
}

// One step per tick, then one more tick of kFullBarMs with the bar full: the waits of the finish are timer
// periods, so the GUI thread never sleeps.
void CMyProgressCtrl::OnFinishingStep()
{
    int lower = 0;
    int upper = 0;
    GetRange(lower, upper);
    if (!m_showingFull) {
        // StepIt wraps to the start when it passes the upper limit, so a step is taken only if it
        // fits.
        if (m_step > 0 && static_cast<long long>(GetPos()) + m_step <= upper) {
            StepIt();
            SetProgressText(PercentText(GetPos()));
            return;
        }
        m_showingFull = true;
        // Setting a timer under the same id replaces its period, so the next tick comes after the
        // full-bar wait.
        m_timerId = SetTimer(kFinishingTimer, kFullBarMs);
        return;
    }
    m_showingFull = false;
    KillTimer(kFinishingTimer);
    ClearBusy();
    // Rounding can leave the last step short of the end, so a bar outside a status bar is set full
    // here and stays so.
    SetPos(upper);
    if (InStatusBar())
        Reset();
}

std::string CMyProgressCtrl::PercentText(int position) const
{
    int lower = 0;
    int upper = 0;
    GetRange(lower, upper);
    // An empty range counts as 1 to avoid dividing by zero. Position 110 of 0 to 1100 gives 10 %.
    long long range = std::max(upper - lower, 1);
    return Format("%d%% complete", static_cast<int>((static_cast<long long>(position) - lower) * 100 / range));
}

// Clears the main window's busy field and puts the arrow back (the platform keeps a wait cursor until the
// arrow is set).
void CMyProgressCtrl::ClearBusy()
{
    SetMainWindowBusy(0);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
}
