/*
 * Tests message boxes along three paths: answered by a script, shown for real in Qt, and asked for
 * with no script in place. A ScriptedMessageBoxes object answers the boxes opened during its life
 * and records each request with the thread that showed it. A box asked for by a worker thread is
 * shown on the GUI thread, so the GUI thread must pump events until the worker has its answer.
 */
#include "platform/Prompts.h"
#include "platform/App.h"
#include "platform/Messages.h"
#include "platform/Sync.h"
#include "support/DialogDriver.h"
#include "support/ScriptedMessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

TEST(MessageBoxes, ScriptedAnswersAndRecordedRequests)
{
    ScriptedMessageBoxes boxes;
    // One answer is queued and the first box uses it up. The second box then gets its first
    // button, IDYES, and after SetDefaultAnswer the boxes get IDCANCEL.
    boxes.Answer(IDNO);
    EXPECT_EQ(MessageBox(NULL_HWND, "Remove the unit?", "Units", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox(NULL_HWND, "Remove it now?", "Units", MB_YESNO | MB_ICONQUESTION), IDYES);  // first button
    EXPECT_EQ(AfxMessageBox("Unit not reachable", MB_ICONSTOP), IDOK);
    boxes.SetDefaultAnswer(IDCANCEL);
    EXPECT_EQ(AfxMessageBox(std::string("Retry?"), MB_RETRYCANCEL), IDCANCEL);
    AfxMessageBox("Saved.");
    // Neither of the last two calls names an icon: the plain OK box gets the exclamation mark and
    // the yes/no box the question mark, as the types checked at the end show.
    AfxMessageBox("Save?", MB_YESNO);

    std::vector<RecordedMessageBox> requests = boxes.Requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0].request.text, "Remove the unit?");
    EXPECT_EQ(requests[0].request.caption, "Units");
    EXPECT_EQ(requests[0].Icon(), MB_ICONQUESTION);
    EXPECT_EQ(requests[0].Buttons(), MB_YESNO);
    EXPECT_EQ(requests[2].request.text, "Unit not reachable");
    EXPECT_EQ(requests[2].request.caption, AfxGetAppName());
    EXPECT_EQ(requests[2].Icon(), MB_ICONSTOP);
    EXPECT_TRUE(requests[2].onGuiThread);
    EXPECT_EQ(requests[3].Icon(), 0u);  // the usual icons of boxes asked for without one
    EXPECT_EQ(requests[4].request.type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(requests[5].request.type, MB_YESNO | MB_ICONQUESTION);
}

TEST(MessageBoxes, AWorkersBoxIsShownOnTheGuiThreadWhileTheWorkerWaits)
{
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDRETRY);
    std::atomic<int> answer{0};
    std::atomic<bool> returned{false};
    DWORD workerId = 0;
    HANDLE worker = CreateThread(
        [&]() -> DWORD {
            answer = MessageBox(NULL_HWND, "Transfer failed", "FTP", MB_RETRYCANCEL | MB_ICONEXCLAMATION);
            returned = true;
            return 0;
        },
        &workerId);
    // Gives the worker time to reach its call. Sleep pumps no events here, so the box cannot have
    // been shown yet.
    Sleep(50);
    EXPECT_FALSE(returned) << "the box waits for the GUI thread";
    EXPECT_EQ(boxes.Count(), 0u);
    // The worker is polled with a timeout of 0 between events. A blocking wait would never end, as
    // the worker itself waits for this thread. It must also finish before the test returns,
    // because it writes to locals.
    ASSERT_TRUE(PumpUntil([&]() { return WaitForSingleObject(worker, 0) == WAIT_OBJECT_0; }));
    EXPECT_EQ(answer, IDRETRY);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_TRUE(boxes.Last().onGuiThread);
    EXPECT_EQ(boxes.Last().threadId, GetCurrentThreadId());
    EXPECT_NE(boxes.Last().threadId, workerId);
    EXPECT_EQ(boxes.Last().request.text, "Transfer failed");
}

TEST(MessageBoxes, TheRealBoxShowsTheIconAndButtonsAndReturnsTheChoice)
{
    // The previous service is kept and put back at the end, so that the tests after this one do
    // not open real boxes.
    std::shared_ptr<IMessageBoxService> previous = SetMessageBoxService(nullptr);  // the real service
    struct Case {
        UINT type;
        QMessageBox::Icon icon;
        QMessageBox::StandardButton press;
        int expected;
    };
    const Case cases[] = {
        {MB_YESNOCANCEL | MB_ICONQUESTION, QMessageBox::Question, QMessageBox::No, IDNO},
        {MB_OK | MB_ICONSTOP, QMessageBox::Critical, QMessageBox::Ok, IDOK},
        {MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION, QMessageBox::Warning, QMessageBox::Ignore, IDIGNORE},
        {MB_OKCANCEL | MB_ICONINFORMATION, QMessageBox::Information, QMessageBox::Cancel, IDCANCEL},
    };
    for (const Case& c : cases) {
        QString seenText;
        QString seenTitle;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        // Set up before the call, because MessageBox blocks in its own event loop. The timer fires
        // inside that loop, reads the open box and presses the button that ends it.
        QTimer::singleShot(0, [&]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            seenText = box->text();
            seenTitle = box->windowTitle();
            seenIcon = box->icon();
            box->button(c.press)->click();
        });
        EXPECT_EQ(MessageBox(NULL_HWND, "Save changes?\nThey are lost otherwise.", "Settings", c.type), c.expected);
        EXPECT_EQ(seenText, QStringLiteral("Save changes?\nThey are lost otherwise."));
        EXPECT_EQ(seenTitle, QStringLiteral("Settings"));
        EXPECT_EQ(seenIcon, c.icon);
    }
    SetMessageBoxService(previous);
}

TEST(MessageBoxes, ABoxNoTestExpectedFailsTheTest)
{
    int answer = 0;
    // The macro expects a failure with this text and absorbs it. The call still returns, with the
    // first button as its answer.
    EXPECT_NONFATAL_FAILURE(answer = MessageBox(NULL_HWND, "Disconnect from OMC?", "Exit", MB_YESNO),
                            "Unexpected message box \"Exit\": Disconnect from OMC?");
    EXPECT_EQ(answer, IDYES);
}
