// Typed window messages: what each delivery allows, payloads arriving whole with their size, blocks freed when the
// window is gone, and one declaration per number.
#include "platform/WindowMessage.h"
#include "platform/Sync.h"
#include "platform/Wnd.h"
#include "support/DialogDriver.h"

#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

namespace {

// A unit's acknowledge: a type and a stamp in wParam, an address in lParam.
struct StepAck {
    BYTE type = 0;
    DWORD stamp = 0;
    DWORD ipNet = 0;

    // The type takes the low 8 bits of wParam and the stamp its upper 32, which needs a 64-bit
    // WPARAM. Type 25 with stamp 0xCAFEF00D gives 0xCAFEF00D00000019.
    WindowMessageParams ToParams() const
    {
        return {static_cast<WPARAM>(type) | (static_cast<WPARAM>(stamp) << 32), static_cast<LPARAM>(ipNet)};
    }
    // Undoes ToParams. Bits 8 to 31 of wParam are dropped, and so is whatever lParam holds above
    // 32 bits.
    static StepAck FromParams(WPARAM wParam, LPARAM lParam)
    {
        return {static_cast<BYTE>(wParam & 0xFF), static_cast<DWORD>(wParam >> 32), static_cast<DWORD>(lParam)};
    }
};

// Has no packing functions, since a string does not fit into two parameters. It travels by
// address, which works only while the sender waits and keeps the object alive, so its message is
// declared as sent.
struct Preference {
    std::string name;
    int save = 0;
};

}  // namespace

KORLA_WINDOW_MESSAGE(WM_TEST_ACK, WM_USER + 201, StepAck, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_TEST_STATE, WM_USER + 202, StepAck, Delivery::Posted);
// Bytes may go either way, but in different forms: a post takes a vector it can keep, a send takes
// a pointer and a size into the sender's own memory.
KORLA_WINDOW_MESSAGE(WM_TEST_BYTES, WM_USER + 203, ReceivedBytes, Delivery::Either);
// The DWORD is one extra value that travels with the block, such as the unit address in the tests
// below.
KORLA_WINDOW_MESSAGE(WM_TEST_UNIT_BLOCK, WM_USER + 204, PostedBlock<DWORD>, Delivery::Posted);
KORLA_WINDOW_MESSAGE(WM_TEST_PREFERENCE, WM_USER + 205, Preference, Delivery::Sent);
KORLA_WINDOW_MESSAGE(WM_TEST_NOTICE, WM_USER + 206, NoPayload, Delivery::Posted);
// A second name of a number is an alias of its one declaration.
KORLA_WINDOW_MESSAGE_ALIAS(WM_TEST_ACK_OTHER_NAME, WM_TEST_ACK);

using TestAckMessage = KORLA_MESSAGE_TYPE(WM_TEST_ACK);
using TestStateMessage = KORLA_MESSAGE_TYPE(WM_TEST_STATE);
using TestBytesMessage = KORLA_MESSAGE_TYPE(WM_TEST_BYTES);
using TestUnitBlockMessage = KORLA_MESSAGE_TYPE(WM_TEST_UNIT_BLOCK);
using TestPreferenceMessage = KORLA_MESSAGE_TYPE(WM_TEST_PREFERENCE);
using TestNoticeMessage = KORLA_MESSAGE_TYPE(WM_TEST_NOTICE);

namespace {

// True when the call would compile with these argument types. A message without a fitting Post
// gives false instead of a build error, which lets the assertions below also check what must be
// impossible.
template <class M, class... Args>
concept CanPost = requires(HWND hwnd, Args... args)
{
    M::Post(hwnd, args...);
};
template <class M, class... Args>
concept CanSend = requires(HWND hwnd, Args... args)
{
    M::Send(hwnd, args...);
};

// Only the call that a message's delivery allows compiles.
static_assert(CanSend<TestAckMessage, StepAck> && !CanPost<TestAckMessage, StepAck>);
static_assert(CanPost<TestStateMessage, StepAck> && !CanSend<TestStateMessage, StepAck>);
static_assert(CanPost<TestBytesMessage, std::vector<BYTE>> && CanSend<TestBytesMessage, ReceivedBytes>);
// This post takes the block and its extra value as two arguments.
static_assert(CanPost<TestUnitBlockMessage, std::vector<BYTE>, DWORD> && !CanSend<TestUnitBlockMessage, ReceivedBytes>);
static_assert(CanSend<TestPreferenceMessage, Preference> && !CanPost<TestPreferenceMessage, Preference>);
static_assert(CanPost<TestNoticeMessage> && !CanPost<TestNoticeMessage, StepAck> && !CanSend<TestNoticeMessage>);
// The number names its declaration; an alias is the same message.
static_assert(std::is_same_v<WindowMessageClaim<WM_USER + 201>::Message, TestAckMessage>);
// Comparing the addresses shows that the alias is the same object and not a second one with an
// equal number.
static_assert(&WM_TEST_ACK_OTHER_NAME == &WM_TEST_ACK && WM_TEST_ACK_OTHER_NAME == WM_USER + 201);
// Another leg of a number: its own payload and delivery under the declared id, whose claim stays the declaration's.
KORLA_WINDOW_MESSAGE_LEG(WM_TEST_STATE_COPY, WM_TEST_STATE, ReceivedBytes, Delivery::Posted);
static_assert(WM_TEST_STATE_COPY == WM_USER + 202 &&
              CanPost<KORLA_MESSAGE_TYPE(WM_TEST_STATE_COPY), std::vector<BYTE>>);
// The leg added above shares number 202 but carries bytes. Looking up the number must still lead
// to the StepAck declaration.
static_assert(std::is_same_v<WindowMessageClaim<WM_USER + 202>::Message, TestStateMessage>);

// Records what each handler was given, as copies that outlast the message. The handlers run on the
// thread that owns the window, which is also the one that reads these vectors, so they need no
// lock.
class TypedWindow : public CWnd {
public:
    TypedWindow() { AttachWidget(new QWidget()); }

    std::vector<StepAck> acks;
    std::vector<StepAck> states;
    std::vector<std::vector<BYTE>> byteMessages;
    std::vector<std::pair<std::vector<BYTE>, DWORD>> unitBlocks;
    std::vector<Preference> preferences;
    int notices = 0;
    BOOL inSendDuringAck = FALSE;

protected:
    // Returns a value made from the payload, so the sender's result proves that the handler saw
    // it: type 25 gives 26. InSendMessage has to be asked here, because its answer concerns the
    // message being handled.
    LRESULT OnAck(const StepAck& ack)
    {
        inSendDuringAck = InSendMessage();
        acks.push_back(ack);
        return ack.type + 1;
    }
    void OnState(const StepAck& ack) { states.push_back(ack); }
    LRESULT OnBytes(const ReceivedBytes& bytes)
    {
        // The payload only points at the bytes, so they are copied before the handler returns.
        byteMessages.emplace_back(bytes.bytes().begin(), bytes.bytes().end());
        return static_cast<LRESULT>(bytes.size);
    }
    // Returns nothing, because the sender of a posted message is not waiting for a result.
    void OnUnitBlock(const PostedBlock<DWORD>& posted)
    {
        unitBlocks.emplace_back(std::vector<BYTE>(posted.block.bytes().begin(), posted.block.bytes().end()),
                                posted.extra);
    }
    LRESULT OnPreference(const Preference& preference)
    {
        preferences.push_back(preference);
        return preference.save;
    }
    void OnNotice(const NoPayload&) { ++notices; }

    DECLARE_MESSAGE_MAP()
};

// Handlers of messages that can be sent return an LRESULT, while those of messages that are only
// posted return void.
BEGIN_MESSAGE_MAP(TypedWindow, CWnd)
ON_WINDOW_MESSAGE(WM_TEST_ACK, OnAck)
ON_WINDOW_MESSAGE(WM_TEST_STATE, OnState)
ON_WINDOW_MESSAGE(WM_TEST_BYTES, OnBytes)
ON_WINDOW_MESSAGE(WM_TEST_UNIT_BLOCK, OnUnitBlock)
ON_WINDOW_MESSAGE(WM_TEST_PREFERENCE, OnPreference)
ON_WINDOW_MESSAGE(WM_TEST_NOTICE, OnNotice)
END_MESSAGE_MAP()

bool ThreadEnded(const HANDLE& thread)
{
    // A timeout of zero only asks and does not wait, so PumpUntil can call this between messages.
    return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0;
}

// Fills the block with rising values, so a shifted or shortened copy is noticed. Block(9, 32)
// holds 9 to 40.
std::vector<BYTE> Block(BYTE first, std::size_t size)
{
    std::vector<BYTE> data(size);
    std::iota(data.begin(), data.end(), first);
    return data;
}

}  // namespace

TEST(WindowMessage, SentFromAWorkerWaitsForTheHandlerAndGetsItsResult)
{
    TypedWindow wnd;
    HWND hwnd = wnd.GetSafeHwnd();
    // The results start at -1, which neither handler returns here, so a send that gave no result
    // would show.
    std::atomic<LRESULT> ackResult{-1};
    std::atomic<LRESULT> preferenceResult{-1};
    HANDLE worker = CreateThread([&]() -> DWORD {
        ackResult = WM_TEST_ACK.Send(hwnd, StepAck{25, 0xCAFEF00DU, 0x0700007FU});
        preferenceResult = TestPreferenceMessage::Send(hwnd, Preference{"North", 1});
        return 0;
    });
    // This thread has to run messages while it waits. The worker is held inside Send until the
    // handler has run here, so a plain wait would leave each waiting for the other.
    ASSERT_TRUE(PumpUntil([&]() { return ThreadEnded(worker); }));
    EXPECT_EQ(ackResult, 26);
    EXPECT_EQ(preferenceResult, 1);
    EXPECT_TRUE(wnd.inSendDuringAck);
    ASSERT_EQ(wnd.acks.size(), 1u);
    EXPECT_EQ(wnd.acks[0].type, 25);
    EXPECT_EQ(wnd.acks[0].stamp, 0xCAFEF00DU);
    EXPECT_EQ(wnd.acks[0].ipNet, 0x0700007FU);
    ASSERT_EQ(wnd.preferences.size(), 1u);
    EXPECT_EQ(wnd.preferences[0].name, "North");
}

TEST(WindowMessage, PostedValuesArriveInOrderAndTheSenderDoesNotWait)
{
    TypedWindow wnd;
    HWND hwnd = wnd.GetSafeHwnd();
    HANDLE worker = CreateThread([hwnd]() -> DWORD {
        for (BYTE i = 0; i < 5; ++i)
            if (!TestStateMessage::Post(hwnd, StepAck{i, 100U + i, 7}))
                return 1;
        // The notice is posted last and serves as an end mark: since order is kept, all five
        // states have been handled once it arrives.
        return TestNoticeMessage::Post(hwnd) ? 0 : 1;
    });
    ASSERT_EQ(WaitForSingleObject(worker, 5000), WAIT_OBJECT_0);  // ended before the GUI thread ran anything
    // The worker has already ended, yet no handler has run, so its posts did not wait for this
    // thread.
    EXPECT_TRUE(wnd.states.empty());
    ASSERT_TRUE(PumpUntil([&]() { return wnd.notices == 1; }));
    ASSERT_EQ(wnd.states.size(), 5u);
    for (BYTE i = 0; i < 5; ++i) {
        EXPECT_EQ(wnd.states[i].type, i);
        EXPECT_EQ(wnd.states[i].stamp, 100U + i);
    }
}

TEST(WindowMessage, BytesArriveWholeWithTheirSizeWhetherPostedOrSent)
{
    TypedWindow wnd;
    HWND hwnd = wnd.GetSafeHwnd();
    const std::vector<BYTE> frame = Block(1, 37);
    std::atomic<LRESULT> sentSize{-1};
    HANDLE worker = CreateThread([&]() -> DWORD {
        TestBytesMessage::Post(hwnd, Block(1, 37));
        // An empty block must still arrive as a message of its own, with size 0.
        TestBytesMessage::Post(hwnd, {});
        TestUnitBlockMessage::Post(hwnd, Block(9, 32), 0x0A00007FU);
        // Offers 12 of the 37 bytes, so the size that arrives must come from the payload and not
        // from the buffer behind it.
        sentSize = TestBytesMessage::Send(hwnd, ReceivedBytes{frame.data(), 12});
        return 0;
    });
    ASSERT_TRUE(PumpUntil([&]() { return ThreadEnded(worker); }));
    // The indexes below rely on the order: the two posts are handled before the message sent after
    // them.
    ASSERT_EQ(wnd.byteMessages.size(), 3u);
    EXPECT_EQ(wnd.byteMessages[0], frame);
    EXPECT_TRUE(wnd.byteMessages[1].empty());
    EXPECT_EQ(wnd.byteMessages[2], std::vector<BYTE>(frame.begin(), frame.begin() + 12));
    EXPECT_EQ(sentSize, 12);
    ASSERT_EQ(wnd.unitBlocks.size(), 1u);
    EXPECT_EQ(wnd.unitBlocks[0].first, Block(9, 32));
    EXPECT_EQ(wnd.unitBlocks[0].second, 0x0A00007FU);
}

TEST(WindowMessage, ARawMessageOfTheSameNumberNeverReadsPastWhatItCarries)
{
    // Sent with no length, a buffer gives no bytes; an address payload sent without its object is not handled.
    TypedWindow wnd;
    const BYTE bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(wnd.SendMessage(WM_TEST_BYTES, reinterpret_cast<WPARAM>(bytes), 0), 0);
    EXPECT_EQ(wnd.SendMessage(WM_TEST_PREFERENCE, 0, 0), 0);
    // Both raw sends returned 0, so only the records tell them apart: the byte handler ran once
    // with an empty payload, the preference handler did not run.
    ASSERT_EQ(wnd.byteMessages.size(), 1u);
    EXPECT_TRUE(wnd.byteMessages[0].empty());
    EXPECT_TRUE(wnd.preferences.empty());
}

TEST(WindowMessage, BlocksPostedToAWindowThatGoesAreFreedUnhandled)
{
    // Leak detection checks that the queued blocks are freed; the handlers never run.
    HWND hwnd = NULL_HWND;
    {
        // The inner scope ends the window object while its handle lives on outside, for the posts
        // at the end.
        TypedWindow wnd;
        hwnd = wnd.GetSafeHwnd();
        HANDLE worker = CreateThread([hwnd]() -> DWORD {
            for (int i = 0; i < 10; ++i) {
                TestBytesMessage::Post(hwnd, Block(0, 64));
                TestUnitBlockMessage::Post(hwnd, Block(0, 32), 1);
            }
            return 0;
        });
        // Waiting without running messages leaves all twenty blocks in the queue when the window
        // is destroyed.
        ASSERT_EQ(WaitForSingleObject(worker, 5000), WAIT_OBJECT_0);
        wnd.DestroyWindow();
        PumpEvents(20);
        EXPECT_TRUE(wnd.byteMessages.empty());
        EXPECT_TRUE(wnd.unitBlocks.empty());
    }
    PumpEvents(20);
    // The handle no longer names a window, so both posts must report failure to the caller.
    EXPECT_FALSE(TestBytesMessage::Post(hwnd, Block(0, 16)));
    EXPECT_FALSE(TestUnitBlockMessage::Post(hwnd, Block(0, 16), 1));
}
