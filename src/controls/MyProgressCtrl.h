// CMyProgressCtrl: a progress bar that runs on timers for the expected duration of a request and shows
// "%d%% complete". Start runs the bar up to 80 % (timer 1), holds it there until 1.1 times the duration has
// passed (timer 3) and then resets it; Stop fills it quickly (timer 2), shows it full for 200 ms and ends.
// It can live in a pane of a status bar, where the percent text goes into the pane beside the bar.
// While it runs it writes its busy value into the main window's busy field (MainWindowBusy.h).
#pragma once

#include "platform/ProgressCtrl.h"

#include <string>

class CStatusBar;

class CMyProgressCtrl : public CProgressCtrl {
public:
    // Timer ids.
    static constexpr UINT_PTR kRunningTimer = 1;
    static constexpr UINT_PTR kFinishingTimer = 2;
    static constexpr UINT_PTR kHoldingTimer = 3;
    // Periods of the finishing steps and of the full bar at the end, in ms.
    static constexpr UINT kFinishStepMs = 10;
    static constexpr UINT kFullBarMs = 200;

    CMyProgressCtrl();
    ~CMyProgressCtrl() override;

    // Creates the bar in pane paneIndex of statusBar, its left edge 70 pixels right of rect's.
    BOOL CreateInStatusBar(DWORD style, const RECT& rect, CStatusBar* statusBar, UINT id, int paneIndex, int busyValue);
    // Runs the bar for a request expected to take durationMs (at least 1 ms is used).
    void Start(int durationMs);
    // The request ended: fill the bar and end.
    void Stop();
    void Reset();
    void PauseTimer();
    void ResumeTimer();
    void SetProgressText(const std::string& text);
    void Reposition();

    int GetStepSize() const { return m_step; }
    UINT_PTR GetRunningTimerId() const { return m_timerId; }
    const std::string& GetProgressText() const { return m_percentText; }
    int GetHoldPosition() const { return m_holdPosition; }

protected:
    void OnTimer(UINT_PTR id);

    DECLARE_MESSAGE_MAP()

private:
    void OnRunningStep();
    void OnHoldingStep();
    void OnFinishingStep();
    std::string PercentText(int position) const;
    void ClearBusy();
    bool InStatusBar() const { return m_paneIndex != 0 && m_statusBar != nullptr; }

    int m_step = 0;
    UINT_PTR m_timerId = 0;
    std::string m_percentText;
    int m_paneIndex = 0;
    std::string m_savedPaneText;
    int m_busyValue = 0;
    CStatusBar* m_statusBar = nullptr;
    // The position reached when the hold began, advanced by one step per hold tick; each control keeps its own.
    int m_holdPosition = 0;
    // The finishing timer has filled the bar and now shows it full before the end.
    bool m_showingFull = false;
};
