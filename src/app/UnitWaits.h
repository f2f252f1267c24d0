// CUnitWaits: the waits of the unit tree that involve several gateway units at once, and the system's area mode.
//
// - Connect-all wait (timer 1): after start-up, until every unit of the unit database has connected or the time-out
//   (the unit response time-out + 2000 ms per unit) ran out; then a report of who connected, who is in local or
//   wide area mode and who is held by another configuration tool, and the routing data to the connected
//   local-area units.
// - System area-mode change (timer 2, 10 s): the system-mode message to every online unit, until every unit of the
//   wait answered with its LF_SYSTEM_MODE_MSG reply or the time-out ran out; then a report.
// - Single-unit mode change (timer 3, 6 s): one unit that connected in the other mode is switched alone.
//
// The waits are window timers of the unit tree dialog, which owns this object and passes on its WM_TIMER, the two
// replies (WM_LF_SYSTEM_MODE, WM_LOW_TIER_NOTIFICATION) and the commands of the two area-mode radio buttons. Nothing
// here waits on the GUI thread: a wait ends in a timer or reply handler. What the waits change in the tree goes
// through IUnitWaitsView. The wait table holds the first four units of the unit database: the tool manages at most
// four units.
#pragma once

#include "platform/WinTypes.h"

#include <array>
#include <memory>
#include <string>

class CWnd;
class CProgressBarDlg;

constexpr int IDC_LOCAL_AREA_MODE = 1001;
constexpr int IDC_WIDE_AREA_MODE = 1002;

// What the waits ask of the unit tree dialog.
class IUnitWaitsView {
public:
    virtual ~IUnitWaitsView() = default;
    // The dialog: the owner of the wait timers, the parent of the progress dialog and of the message boxes.
    virtual CWnd& WaitWindow() = 0;
    virtual void EnableAreaModeButtons(BOOL enable) = 0;
    // Checks radio button id (IDC_LOCAL_AREA_MODE or IDC_WIDE_AREA_MODE) and clears the other.
    virtual void CheckAreaModeButton(int id) = 0;
    // The area colour of every resource row of the unit (from its local-area flag and the area mode), no redraw.
    virtual void SetUnitRowsAreaColour(DWORD ipNet) = 0;
    // The red mark of every resource row of the unit, no redraw.
    virtual void SetUnitRowsRed(DWORD ipNet, BOOL red) = 0;
    // SetUnitRowsAreaColour and a redraw.
    virtual void RefreshUnitRowsColour(DWORD ipNet) = 0;
    virtual void RedrawTree() = 0;
    // The unit buttons and the main menu's unit commands: disabled while a wait runs (waitRunning TRUE), else set
    // for the selected row.
    virtual void UpdateUnitCommands(BOOL waitRunning) = 0;
};

class CUnitWaits {
public:
    static constexpr int kWaitEntries = 4;
    // Wait kinds, which are also the ids of their timers.
    static constexpr UINT kConnectAllWait = 1;
    static constexpr UINT kSystemModeWait = 2;
    static constexpr UINT kUnitModeWait = 3;
    static constexpr UINT kSystemModeWaitMs = 10000;
    static constexpr UINT kUnitModeWaitMs = 6000;
    static constexpr UINT kConnectAllPerUnitMs = 2000;

    explicit CUnitWaits(IUnitWaitsView& view);
    virtual ~CUnitWaits();
    CUnitWaits(const CUnitWaits&) = delete;
    CUnitWaits& operator=(const CUnitWaits&) = delete;

    void BeginConnectAllWait(const std::string& caption, const std::string& text) { StartWait(caption, text, 1); }
    // A wait over the first four units of the unit database; mode 1 marks them connect-all pending.
    void StartWait(const std::string& caption, const std::string& text, int mode);
    void MarkUnitDone(DWORD ipNet, BYTE value);
    void ResetWaitTable();

    // A unit connected while connect-all pending (or held by another tool): done, no longer pending; the last one
    // ends the wait with its report.
    void ConnectAllUnitDone(DWORD ipNet);
    // The first unit added by address connected and is the only unit: it fills the wait table alone, done, and the
    // area mode follows it.
    void TakeFirstUnit(DWORD ipNet);

    void OnAreaModeButton(UINT id);
    void ChangeSystemAreaMode();
    void KeepAreaModeInForce();
    void SendUnitModeChange(DWORD ipNet, BYTE byte13, BYTE localAreaFlag);
    // WM_LF_SYSTEM_MODE: reply points at the 32-byte copy (the message's own block).
    void OnLFSystemModeMsg(const BYTE* reply, DWORD ipNet);
    // WM_LOW_TIER_NOTIFICATION: the 32-byte copy, valid during the call.
    void OnLowTierNotification(const BYTE* reply, DWORD ipNet);
    // WM_TIMER of the dialog: TRUE when id was one of the wait timers (the dialog runs its default handling after).
    BOOL OnTimer(UINT_PTR id);

    void ReportConnectAllResult();
    void SendProfileToReportedUnits();
    void ReportModeChangeResult();
    void UpdateAreaModeButtons();

    int AreaMode() const { return m_areaMode; }
    // The area mode as the tree shows it (0 wide, 1 local), without a change sent to the units.
    void SetAreaMode(int mode) { m_areaMode = mode; }
    UINT WaitTimer() const { return m_waitTimer; }
    int UnitCount() const { return m_unitCount; }
    int DoneCount() const { return m_doneCount; }
    DWORD ModeChangeStamp() const { return m_modeChangeStamp; }
    CProgressBarDlg* ProgressDialog() const { return m_progress.get(); }

protected:
    // Shows the progress dialog for the wait; FALSE when it has no window and none can be made.
    virtual BOOL ShowProgress(const std::string& caption, const std::string& text, int durationMs);
    // The time() stamp of a mode change.
    virtual DWORD NewStamp();

private:
    struct WaitEntry {
        DWORD ipNet = 0;
        BYTE done = 0;
    };
    void EndWaitTimer();
    void CloseProgress();
    void ShowInfo(const std::string& text, const char* caption, UINT icon);
    bool AnyDoneUnitInWideMode();

    IUnitWaitsView& m_view;
    std::array<WaitEntry, kWaitEntries> m_waitTable{};
    int m_doneCount = 0;
    int m_unitCount = 0;
    UINT m_waitTimer = 0;
    int m_areaMode = 0;
    DWORD m_modeChangeStamp = 0;
    std::unique_ptr<CProgressBarDlg> m_progress;
};
