/*
 * Drives the system sounds dialog against real files in a temporary folder, with the file chooser
 * and the message boxes scripted. A test queues the chooser's answers, clicks the buttons in the
 * same order inside the modal loop, and then inspects the settings, the folder and the recorded
 * boxes. Choosing a file changes the name on screen at once, but the copy into the Sounds folder
 * waits for OK.
 */
#include "admin/SystemSounds.h"
#include "platform/FileDialog.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Answers each open chooser with the next path.
class ChosenFiles : public IFileDialogService {
public:
    std::vector<std::string> answers;
    std::vector<FileDialogRequest> requests;
    FileDialogAnswer Show(const FileDialogRequest& request) override
    {
        requests.push_back(request);
        if (answers.empty())
            return {IDCANCEL, ""};
        // Copied out before the erase, which destroys the element that front() refers to.
        std::string path = answers.front();
        answers.erase(answers.begin());
        return {IDOK, path};
    }
};

// Redirects the dialog to the test's own folder, so that no installed sounds are read or
// overwritten.
class TestSounds : public CSystemSounds {
public:
    std::string folder;

protected:
    std::string SoundsFolder() override { return folder; }
};

class SystemSoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep test runs that happen side by side out of each
        // other's folders.
        m_root = fs::temp_directory_path() / ("korla-sounds-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "Sounds");
        fs::create_directories(m_root / "elsewhere");
        m_dialog.folder = (m_root / "Sounds").string();
        std::memset(&m_settings, 0, sizeof m_settings);
        m_settings.playOnLevel[0] = 1;
        std::strcpy(m_settings.sound[0], "\\error.wav");
        std::strcpy(m_settings.sound[1], "\\warning.wav");
        std::strcpy(m_settings.sound[2], "\\note.wav");
        // Twelve different values, 0xA0 to 0xAB, so that a cleared, shifted or overwritten
        // reserved byte is noticed after OK.
        for (int i = 0; i < 12; ++i)
            m_settings.reserved[i] = static_cast<BYTE>(0xA0 + i);
        m_dialog.SetSettings(m_settings);
        // The chooser service is global, so the one found here is kept and put back in TearDown.
        m_previous = SetFileDialogService(m_files);
    }
    void TearDown() override
    {
        SetFileDialogService(m_previous);
        fs::remove_all(m_root);
    }

    fs::path File(const char* folder, const char* name, std::size_t size)
    {
        fs::path path = m_root / folder / name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file has its full size before the path is used.
        std::ofstream(path, std::ios::binary) << std::string(size, 'w');
        return path;
    }

    INT_PTR Run(const std::function<void()>& script) { return RunModal(m_dialog, script); }

    fs::path m_root;
    TestSounds m_dialog;
    sSoundSettings m_settings{};
    std::shared_ptr<ChosenFiles> m_files = std::make_shared<ChosenFiles>();
    std::shared_ptr<IFileDialogService> m_previous;
    ScriptedMessageBoxes m_boxes;
};

TEST_F(SystemSoundsTest, SizeLimitFolderAndButtons)
{
    // 30KB is 30 * 1024 = 30720 bytes. One byte more is refused, and exactly the limit is
    // accepted.
    fs::path big = File("elsewhere", "big.wav", 30721);
    fs::path limit = File("elsewhere", "limit.wav", 30720);
    fs::path inside = File("Sounds", "inside.wav", 100);
    m_files->answers = {big.string(), limit.string(), inside.string()};
    INT_PTR result = Run([&] {
        ClickButton(m_dialog, IDC_SOUND_CHANGE_ERROR);  // too big: refused
        ClickButton(m_dialog, IDC_SOUND_CHANGE_WARNING);
        ClickButton(m_dialog, IDC_SOUND_CHANGE_NOTIFICATION);
        EXPECT_EQ(m_dialog.GetDlgItem(IDC_SOUND_WARNING_FILE)->GetWindowText(), "limit.wav");
        // Nothing is copied before OK.
        EXPECT_FALSE(fs::exists(m_root / "Sounds" / "limit.wav"));
        SaveScreenshot(m_dialog, "system_sounds");
        // Level 2 starts at 0 from the memset, so one click turns it on; levels 0 and 1 are left
        // alone and must come back as 1 and 0.
        ClickButton(m_dialog, IDC_SOUND_NOTIFICATION_CHECK);
        ClickButton(m_dialog, IDOK);
    });
    ASSERT_EQ(result, IDOK);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().request.caption, "Change System Sound");
    EXPECT_EQ(m_boxes.Last().request.text, "Selected file big.wav is too big.\nFile size should not exceed 30KB!");
    const sSoundSettings& settings = m_dialog.GetSettings();
    EXPECT_STREQ(settings.sound[0], "\\error.wav");
    EXPECT_STREQ(settings.sound[1], "\\limit.wav");
    // The chosen file already lies in the Sounds folder, so it is taken by name without a replace
    // question; the single box counted above was the size refusal.
    EXPECT_STREQ(settings.sound[2], "\\inside.wav");
    EXPECT_TRUE(fs::exists(m_root / "Sounds" / "limit.wav"));
    EXPECT_EQ(settings.playOnLevel[0], 1);
    EXPECT_EQ(settings.playOnLevel[1], 0);
    EXPECT_EQ(settings.playOnLevel[2], 1);
    EXPECT_EQ(std::memcmp(settings.reserved, m_settings.reserved, sizeof settings.reserved), 0);
}

TEST_F(SystemSoundsTest, AnotherSoundIsNotReplacedSilentlyAndAFailedCopyKeepsTheOldSound)
{
    // The two files share a name but differ in size, so the 10 bytes found at the end prove which
    // of them survived.
    File("Sounds", "alarm.wav", 10);
    fs::path other = File("elsewhere", "alarm.wav", 20);
    fs::path lost = File("elsewhere", "lost.wav", 20);
    m_files->answers = {other.string(), lost.string()};
    // Answers the first box, the question whether to replace the existing alarm.wav.
    m_boxes.Answer(IDNO);
    INT_PTR result = Run([&] {
        ClickButton(m_dialog, IDC_SOUND_CHANGE_ERROR);  // a sound of that name exists: the operator keeps it
        ClickButton(m_dialog, IDC_SOUND_CHANGE_WARNING);
        fs::remove(lost);  // gone before OK: the copy fails
        ClickButton(m_dialog, IDOK);
    });
    // A failed copy does not hold the dialog open: it still ends with OK, shows a stop box as the
    // second message and keeps the former name for that level.
    ASSERT_EQ(result, IDOK);
    ASSERT_EQ(m_boxes.Count(), 2u);
    EXPECT_EQ(m_boxes.Requests()[0].Buttons(), static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(fs::file_size(m_root / "Sounds" / "alarm.wav"), 10u);
    EXPECT_STREQ(m_dialog.GetSettings().sound[0], "\\error.wav");
    EXPECT_STREQ(m_dialog.GetSettings().sound[1], "\\warning.wav");
    EXPECT_EQ(m_boxes.Last().Icon(), static_cast<UINT>(MB_ICONSTOP));
}

}  // namespace
