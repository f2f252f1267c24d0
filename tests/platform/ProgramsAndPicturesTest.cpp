/*
 * Checks the platform layer where it meets programs, files and pictures: starting programs and
 * document viewers, file chooser filters, static pictures, window snapshots, multi-line edits,
 * sizing borders and list keys. Tests that start something use either the real launcher, and then
 * wait for the child process, or a RecordingLauncher that keeps the requests for comparison. Host
 * is the common parent window for the control tests and notes the key notifications of its list.
 * Tests that write files work in a folder from TempFolder and delete it as their last step.
 */
#include "platform/Edit.h"
#include "platform/FileDialog.h"
#include "platform/GdiObjects.h"
#include "platform/ListCtrl.h"
#include "platform/ProcessLauncher.h"
#include "platform/Static.h"
#include "platform/WindowPicture.h"
#include "support/DialogDriver.h"
#include "support/RecordingLauncher.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

// Returns a new, empty folder. The process id in the name keeps test programs that run at the same
// time apart, and removing the folder first clears what an ended process with the same id may have
// left. The caller deletes it.
std::filesystem::path TempFolder(const char* name)
{
    auto folder =
        std::filesystem::temp_directory_path() / ("korla-platform-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// A parent that records the list notifications of its controls.
class Host : public CWnd {
public:
    // The widget is not shown here; a test that needs it on screen calls ShowWindow itself.
    Host()
    {
        auto* widget = new QWidget();
        widget->resize(400, 300);
        AttachWidget(widget);
    }
    std::vector<NMLVKEYDOWN> keys;
    // -2 means that no key has arrived or no list is set. It differs from -1, which GetNextItem
    // returns when no row is selected.
    int selectedAtKey = -2;
    CListCtrl* list = nullptr;

protected:
    // Answers every notification itself with result 0 and TRUE, and hands none on to CWnd.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* result) override
    {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == LVN_KEYDOWN) {
            keys.push_back(*reinterpret_cast<NMLVKEYDOWN*>(lParam));
            selectedAtKey = list != nullptr ? list->GetNextItem(-1, LVNI_SELECTED) : -2;
        }
        *result = 0;
        return TRUE;
    }
};

TEST(ProgramLauncher, PassesEachArgumentAsItIsWithoutAShell)
{
    const auto folder = TempFolder("launch");
    // Blanks, a semicolon and a command substitution: a shell would split or run them.
    const std::string name = (folder / "a b; touch pwned $(touch pwned2)").string();
    ASSERT_TRUE(LaunchProgram("touch", {name}));
    // The launch does not wait for the program to end, so the file is awaited in 200 steps of 25
    // ms, at most about five seconds.
    for (int i = 0; i < 200 && !std::filesystem::exists(name); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_TRUE(std::filesystem::exists(name));
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));
    // A relative path, because a command substitution run by a shell would create its file in the
    // working directory.
    EXPECT_FALSE(std::filesystem::exists("pwned2"));
    EXPECT_FALSE(LaunchProgram("", {}));
    std::filesystem::remove_all(folder);
}

TEST(ProgramLauncher, OpensOnlyAnExistingDocumentInTheViewer)
{
    const auto folder = TempFolder("document");
    auto launcher = std::make_shared<RecordingLauncher>();
    // The recording launcher takes the place of the real one within this scope, so no viewer
    // starts.
    ScopedService<IProgramLauncherService> scoped(launcher);
    EXPECT_FALSE(OpenDocumentFile((folder / "missing.chm").string()));
    EXPECT_FALSE(OpenDocumentFile(folder.string()));  // a folder is no document
    // Both refusals happen before the launcher is asked, so it has recorded nothing.
    EXPECT_TRUE(launcher->requests.empty());
    const std::string path = (folder / "help.chm").string();
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // it is opened as a document.
    std::ofstream(path) << "x";
    EXPECT_TRUE(OpenDocumentFile(path));
    ASSERT_EQ(launcher->requests.size(), 1u);
    EXPECT_EQ(launcher->requests[0].program, DOCUMENT_VIEWER_PROGRAM);
    EXPECT_EQ(launcher->requests[0].arguments, std::vector<std::string>{path});
    std::filesystem::remove_all(folder);
}

// A watched program's end is reported on the GUI thread with its exit code and its last error line; the program
// itself runs without a shell.
TEST(ProgramLauncher, AWatchedProgramReportsHowItEnded)
{
    auto launcher = DefaultService<IProgramLauncherService>::Make();
    struct Case {
        const char* script;
        int exitCode;
        std::string errorText;
    };
    // The second script writes "first", the message and then an empty line to its error output.
    // The message is expected, so the last line that is not empty counts. A script that writes no
    // error gives an empty text.
    const Case cases[] = {
        {"exit 0", 0, ""},
        {"echo first >&2; echo 'no method available for opening it' >&2; echo >&2; exit 3", 3,
         "no method available for opening it"},
        {"exit 4", 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        bool ended = false;
        LaunchOutcome outcome;
        ASSERT_TRUE(launcher->LaunchWatched({"sh", {"-c", c.script}}, [&](const LaunchOutcome& result) {
            outcome = result;
            ended = true;
        }));
        // The callback writes to locals of this pass through references, so the pass must not go
        // on until it has run. Pumping events lets the GUI thread deliver it.
        ASSERT_TRUE(PumpUntil([&] { return ended; }, 10000));
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.errorText, c.errorText);
    }
    // A program that cannot be started is reported by the return value of the call itself.
    EXPECT_FALSE(launcher->LaunchWatched({"/nonexistent/korla-viewer", {}}, [](const LaunchOutcome&) {}));
}

// The viewer's failure reaches the caller with its reason: the viewer's own words, else what its exit code means.
TEST(ProgramLauncher, AViewerThatCannotOpenTheDocumentSaysWhy)
{
    const auto folder = TempFolder("watched");
    const std::string path = (folder / "report.xlsx").string();
    std::ofstream(path) << "x";
    auto launcher = std::make_shared<RecordingLauncher>();
    ScopedService<IProgramLauncherService> scoped(launcher);
    struct Case {
        LaunchOutcome outcome;
        std::vector<std::string> reasons;
    };
    // Exit code 0 gives no callback at all, hence an empty list. Code 1 without a text does give
    // one, with an empty reason, hence a list of one empty string. Code 3 has a text of its own,
    // and for code 4 the viewer's words are passed on.
    const Case cases[] = {
        {{0, ""}, {}},
        {{3, ""}, {"No program to open this kind of file was found."}},
        {{4, "the opener said no"}, {"the opener said no"}},
        {{1, ""}, {""}},
    };
    for (const Case& c : cases) {
        // Set before the call, because the reasons are compared right after it, without pumping
        // events.
        launcher->outcome = c.outcome;
        std::vector<std::string> reasons;
        EXPECT_TRUE(OpenDocumentFileWatched(path, [&](const std::string& reason) { reasons.push_back(reason); }));
        EXPECT_EQ(reasons, c.reasons) << c.outcome.exitCode;
    }
    EXPECT_FALSE(OpenDocumentFileWatched((folder / "missing.xlsx").string(), [](const std::string&) {}));
    // The last request is still the one for the existing file, so the missing one never reached
    // the launcher.
    EXPECT_EQ(launcher->requests.back().arguments, std::vector<std::string>{path});
    std::filesystem::remove_all(folder);
}

// The chooser takes its patterns from the entry names: a name that shows them already is not given them twice.
TEST(FileChooserFilter, EveryEntryShowsItsPatternsOnce)
{
    // A filter holds pairs of name and patterns, split by bars and closed by two. Patterns split
    // by semicolons are shown split by blanks, and entries are joined by ";;", which is how Qt
    // separates name filters. An empty filter gives an empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"Worksheet Files (*.xlsx)|*.xlsx||", "Worksheet Files (*.xlsx)"},
        {"Worksheets|*.xlsx||", "Worksheets (*.xlsx)"},
        {"Text (*.txt)|*.txt|All|*.*||", "Text (*.txt);;All (*.*)"},
        {"Pictures|*.png;*.bmp||", "Pictures (*.png *.bmp)"},
        {"", ""},
    };
    for (const auto& [filter, shown] : cases)
        EXPECT_EQ(ChooserFilterText(filter), shown) << filter;
}

TEST(StaticPictures, ABitmapStaticTakesThePictureAndItsSize)
{
    Host host;
    CStatic picture;
    // Created at 10 by 10, so that the size check below shows the control taking the size of the
    // bitmap.
    ASSERT_TRUE(picture.Create("Static", "", WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(0, 0, 10, 10), &host, 100));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadBitmap(394));
    // SetBitmap returns the bitmap shown before, and there was none.
    EXPECT_EQ(picture.SetBitmap(&bitmap), nullptr);
    EXPECT_EQ(picture.GetBitmap(), &bitmap);
    CRect rect;
    picture.GetClientRect(&rect);
    EXPECT_EQ(rect.Size(), bitmap.GetSize());

    CStatic icon;
    ASSERT_TRUE(icon.Create("Static", "", WS_CHILD | WS_VISIBLE | SS_ICON, CRect(0, 20, 10, 30), &host, 101));
    HICON warning = LoadStandardIcon(IDI_WARNING);
    ASSERT_NE(warning, nullptr);
    // Both names stand for the same icon and must give the same handle; an unknown id gives null.
    EXPECT_EQ(LoadStandardIcon(IDI_EXCLAMATION), warning);
    EXPECT_NE(LoadStandardIcon(IDI_ERROR), warning);
    EXPECT_EQ(LoadStandardIcon(12345), nullptr);
    icon.SetIcon(warning);
    EXPECT_EQ(icon.GetIcon(), warning);
    host.DestroyWindow();
}

TEST(WindowPicture, SavesTheWindowAsAPng)
{
    const auto folder = TempFolder("picture");
    Host host;
    host.ShowWindow(SW_SHOW);
    const std::string path = (folder / "host.png").string();
    EXPECT_TRUE(SaveWindowPicture(&host, path));
    QImage image(QString::fromStdString(path));
    // The size that the Host constructor gave its widget.
    EXPECT_EQ(image.size(), QSize(400, 300));
    EXPECT_FALSE(SaveWindowPicture(nullptr, path));
    // The folder in this path does not exist, and saving fails instead of creating it.
    EXPECT_FALSE(SaveWindowPicture(&host, (folder / "no-such-folder" / "x.png").string()));
    host.DestroyWindow();
    std::filesystem::remove_all(folder);
}

TEST(EditLines, CountsAndScrollsTheLinesOfAMultiLineBox)
{
    Host host;
    host.ShowWindow(SW_SHOW);
    CEdit edit;
    ASSERT_TRUE(
        edit.Create("Edit", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | WS_VSCROLL, CRect(0, 0, 200, 80), &host, 100));
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    edit.SetWindowText(text);
    EXPECT_EQ(edit.GetLineCount(), 51);  // the empty line after the last line end counts
    EXPECT_EQ(edit.GetFirstVisibleLine(), 0);
    // Scrolling by 51 lines asks for more than there is, so the box stops at its end. In a box 80
    // pixels high the first visible line is then past 40.
    edit.LineScroll(edit.GetLineCount());
    int last = edit.GetFirstVisibleLine();
    EXPECT_GT(last, 40);
    // The count is relative to the present position, and a negative one scrolls up.
    edit.LineScroll(-5);
    EXPECT_EQ(edit.GetFirstVisibleLine(), last - 5);

    CEdit single;
    ASSERT_TRUE(single.Create("Edit", "one line", WS_CHILD | WS_VISIBLE, CRect(0, 100, 200, 120), &host, 101));
    EXPECT_EQ(single.GetLineCount(), 1);
    host.DestroyWindow();
}

TEST(WindowStyle, ASizingBorderMakesATopLevelWindowResizable)
{
    Host host;
    // A fixed size makes the minimum and maximum equal, so Qt would hold the later resize to 200
    // by 100. Adding WS_THICKFRAME has to lift that limit, and removing it has to bring one back.
    host.GetWidget()->setFixedSize(200, 100);
    EXPECT_TRUE(host.ModifyStyle(0, WS_THICKFRAME));
    EXPECT_NE(host.GetStyle() & WS_THICKFRAME, 0u);
    host.GetWidget()->resize(300, 150);
    EXPECT_EQ(host.GetWidget()->size(), QSize(300, 150));
    EXPECT_TRUE(host.ModifyStyle(WS_THICKFRAME, 0));
    EXPECT_EQ(host.GetWidget()->minimumSize(), host.GetWidget()->maximumSize());
    EXPECT_FALSE(host.ModifyStyle(WS_THICKFRAME, 0));  // nothing changes
    host.DestroyWindow();
}

TEST(ListKeys, TheParentHearsOfAKeyBeforeTheSelectionMoves)
{
    Host host;
    host.ShowWindow(SW_SHOW);
    CListCtrl list;
    ASSERT_TRUE(list.Create(WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 300, 200),
                            &host, 100));
    // The host can look up the selection only once it knows the list, so this comes before the key
    // press.
    host.list = &list;
    list.InsertColumn(0, "Address", LVCFMT_LEFT, 20);
    list.InsertColumn(1, "A much longer heading than the texts", LVCFMT_LEFT, 20);
    for (int i = 0; i < 5; ++i) {
        list.InsertItem(i, ("10.0.0." + std::to_string(i) + " with a long text").c_str());
        list.SetItemText(i, 1, "x");
    }
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetFocus();
    QWidget* view = list.GetWidget();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    // sendEvent delivers the key straight to the view and returns after it is handled, so the
    // results can be read at once.
    QApplication::sendEvent(view, &press);
    ASSERT_EQ(host.keys.size(), 1u);
    EXPECT_EQ(host.keys[0].wVKey, VK_END);
    EXPECT_EQ(host.keys[0].hdr.idFrom, 100u);
    // End leads to the last row, 4, but the parent is told while row 1 is still selected.
    EXPECT_EQ(host.selectedAtKey, 1);

    // Columns sized to their texts, with or without their headings.
    list.SetColumnWidth(0, LVSCW_AUTOSIZE);
    list.SetColumnWidth(1, LVSCW_AUTOSIZE);
    int narrow = list.GetColumnWidth(1);
    list.SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
    EXPECT_GT(list.GetColumnWidth(0), 60);
    // The texts in this column are just "x", so a width below 40 shows that its long heading was
    // left out.
    EXPECT_LT(narrow, 40);
    EXPECT_GT(list.GetColumnWidth(1), list.GetColumnWidth(0));
    EXPECT_FALSE(list.SetColumnWidth(0, -3));
    host.DestroyWindow();
}

}  // namespace
