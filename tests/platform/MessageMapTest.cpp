/*
 * Checks that a window's message map picks the right handler and that its timers tick until
 * stopped. BaseWindow and DerivedWindow write labels to one shared calls list and their message
 * handlers give distinct results, so a test can tell which handler ran, in what order, and what
 * came back to the sender. The map tests send directly and need no event loop, while the timer
 * test has to pump events.
 */
#include "TestWindow.h"

#include "platform/Messages.h"
#include "support/DialogDriver.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const UINT WM_REGISTERED_TEST = RegisterWindowMessage("korla-test-registered");
constexpr UINT WM_BASE_ONLY = WM_USER + 10;
constexpr UINT WM_BOTH = WM_USER + 11;

class BaseWindow : public CWnd {
public:
    BaseWindow() { AttachWidget(new QWidget()); }
    std::vector<std::string> calls;

protected:
    LRESULT OnBaseOnly(WPARAM, LPARAM)
    {
        calls.push_back("base-only");
        return 10;
    }
    LRESULT OnBoth(WPARAM, LPARAM)
    {
        calls.push_back("base-both");
        return 11;
    }
    void OnBaseCommand() { calls.push_back("base-command"); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWindow, CWnd)
ON_MESSAGE(WM_BASE_ONLY, OnBaseOnly)
ON_MESSAGE(WM_BOTH, OnBoth)
ON_COMMAND(300, OnBaseCommand)
END_MESSAGE_MAP()

class DerivedWindow : public BaseWindow {
protected:
    // Hides the base method rather than overriding it, since OnBoth is not virtual. That 21 comes
    // back instead of 11 is therefore the work of the map lookup.
    LRESULT OnBoth(WPARAM, LPARAM)
    {
        calls.push_back("derived-both");
        return 21;
    }
    LRESULT OnRegistered(WPARAM wParam, LPARAM)
    {
        calls.push_back("registered");
        return static_cast<LRESULT>(wParam);
    }
    void OnRange(UINT id) { calls.push_back("range-" + std::to_string(id)); }
    void OnEditChange() { calls.push_back("edit-change"); }
    // The value written through result is what SendMessage gives back for WM_NOTIFY.
    void OnItemNotify(NMHDR* header, LRESULT* result)
    {
        calls.push_back("notify-" + std::to_string(header->code));
        *result = 77;
    }

    DECLARE_MESSAGE_MAP()
};

// Naming BaseWindow here links the two maps; with CWnd in its place, WM_BASE_ONLY and command 300
// would no longer reach their handlers.
BEGIN_MESSAGE_MAP(DerivedWindow, BaseWindow)
ON_MESSAGE(WM_BOTH, OnBoth)
ON_REGISTERED_MESSAGE(WM_REGISTERED_TEST, OnRegistered)
ON_COMMAND_RANGE(400, 402, OnRange)
ON_EN_CHANGE(500, OnEditChange)
ON_NOTIFY(NM_DBLCLK, 600, OnItemNotify)
END_MESSAGE_MAP()

}  // namespace

TEST(MessageMap, DerivedEntriesComeFirstAndBaseEntriesStillServe)
{
    DerivedWindow wnd;
    EXPECT_EQ(wnd.SendMessage(WM_BOTH), 21);
    EXPECT_EQ(wnd.SendMessage(WM_BASE_ONLY), 10);
    EXPECT_EQ(wnd.SendMessage(WM_COMMAND, MAKEWPARAM(300, BN_CLICKED)), 0);
    EXPECT_EQ(wnd.calls, (std::vector<std::string>{"derived-both", "base-only", "base-command"}));
}

TEST(MessageMap, CommandsByIdRangeAndCodeNotifiesAndRegisteredMessages)
{
    DerivedWindow wnd;
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(401, BN_CLICKED));
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(403, BN_CLICKED));    // outside the range
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(500, EN_KILLFOCUS));  // other code
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(500, EN_CHANGE));
    NMHDR header;
    header.idFrom = 600;
    header.code = NM_DBLCLK;
    EXPECT_EQ(wnd.SendMessage(WM_NOTIFY, 600, reinterpret_cast<LPARAM>(&header)), 77);
    header.code = NM_CLICK;
    EXPECT_EQ(wnd.SendMessage(WM_NOTIFY, 600, reinterpret_cast<LPARAM>(&header)), 0);
    EXPECT_EQ(wnd.SendMessage(WM_REGISTERED_TEST, 5), 5);
    EXPECT_EQ(wnd.SendMessage(WM_USER + 99), 0);  // unmapped: default handling
    EXPECT_EQ(wnd.calls, (std::vector<std::string>{"range-401", "edit-change", "notify-" + std::to_string(NM_DBLCLK),
                                                   "registered"}));
}

TEST(WindowTimers, DeliverWmTimerWithTheirIdUntilKilled)
{
    TestWindow wnd;
    std::vector<UINT_PTR> fired;
    wnd.onTimer = [&](UINT_PTR id) { fired.push_back(id); };
    EXPECT_EQ(wnd.SetTimer(100, 10), 100u);
    EXPECT_EQ(wnd.SetTimer(104, 15), 104u);
    // Three ticks of 10 ms and two of 15 ms both take about 30 ms. The counts are lower bounds,
    // since one timer may tick further while the other catches up.
    ASSERT_TRUE(PumpUntil([&]() {
        return std::count(fired.begin(), fired.end(), 100) >= 3 && std::count(fired.begin(), fired.end(), 104) >= 2;
    }));
    EXPECT_TRUE(wnd.KillTimer(100));
    EXPECT_FALSE(wnd.KillTimer(100));
    // Ticks from before the kill are dropped, so a later 100 would mean that the killed timer
    // still runs.
    fired.clear();
    PumpEvents(80);
    EXPECT_EQ(std::count(fired.begin(), fired.end(), 100), 0);
    EXPECT_GE(std::count(fired.begin(), fired.end(), 104), 1);

    // A timer killed from its own handler fires no more; a destroyed window's timers stop.
    wnd.onTimer = [&](UINT_PTR id) {
        fired.push_back(id);
        wnd.KillTimer(id);
    };
    fired.clear();
    PumpUntil([&]() { return !fired.empty(); });
    PumpEvents(50);
    // Only 104 was still running, and it kills itself on its first tick; the 50 ms pumped
    // afterwards would fit three more at 15 ms.
    EXPECT_EQ(fired, std::vector<UINT_PTR>{104});
    wnd.SetTimer(105, 5);
    wnd.DestroyWindow();
    fired.clear();
    PumpEvents(40);
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(wnd.SetTimer(106, 5), 0u);
    EXPECT_EQ(wnd.destroyed, 1);
}
