// The audio key and system parameters load: the key checks before anything is sent, the key id that grows only
// with a new key, the units' answers, and the rule that only a talk-path change makes a new parameters version.
#include "database/TerritoryFixture.h"

#include "baselib/omc_errors.h"
#include "comm/OmcMessages.h"
#include "database/RoutingTblIterator.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"
#include "sysload/AudioKeyDlg.h"
#include "sysload/UnitRequests.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>

using namespace fixture;

namespace {

// Both keys pass the check and differ: kKeyA is 32 letters, kKeyB is 31 letters and one digit, so
// digits are covered too.
const std::string kKeyA(32, 'A');
const std::string kKeyB = std::string(31, 'B') + "7";

// Opens the dialog over a territory database with two more online radios, units 11 and 12, and
// replaces its two prompts with functions, so that activation runs without a modal dialog.
class AudioKeyDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BuildTerritory(db);
        const sResourceTerritory aspen = Territory(kAspen, kAlpha, kNorth, kFire);
        for (WORD unit = 1; unit <= 2; ++unit) {
            const std::string ip = "127.0.46." + std::to_string(unit);
            const std::string name = "Unit" + std::to_string(10 + unit);
            AddTerritoryResource(db, static_cast<WORD>(40 + unit), static_cast<WORD>(10 + unit), name.c_str(),
                                 ip.c_str(), RESOURCE_TYPE_RADIO, aspen, RESOURCE_ON_LINE, RADIO_TYPE_NONE,
                                 kDispatchHost);
            db.InsertGuIntoGUDB(Unit(static_cast<WORD>(10 + unit), ip.c_str()));
        }
        ASSERT_TRUE(OpenAudioKeyDlg(&db, FALSE, nullptr, ResourceDBIter{}, FALSE));
        dialog = GetAudioKeyDlgInstance();
        ASSERT_NE(dialog, nullptr);
        // Kept so that the chooser test can put it back and drive the real modal dialog.
        realChooser = dialog->m_chooseLoad;
        // Reads chooseAudioKey when called, so a test may change it after SetUp.
        dialog->m_chooseLoad = [this](BYTE& audioKey) {
            audioKey = chooseAudioKey;
            return TRUE;
        };
        dialog->m_askTime = [](std::time_t& when) {
            when -= 60;  // a time that has passed: delay 0
            return TRUE;
        };
    }
    void TearDown() override
    {
        // The dialog was given a pointer to db, so it is closed here, before the fixture's members
        // are destroyed.
        CloseAudioKeyDlg();
        EXPECT_EQ(GetAudioKeyDlgInstance(), nullptr);
    }
    void Check(std::initializer_list<WORD> units)
    {
        // Rows are found by unit id, so the tests do not depend on the order of the list.
        for (WORD unit : units)
            dialog->GUList().SetCheck(dialog->Control().FindRow(Id(unit)), TRUE);
    }
    void Activate(const std::string& key, bool encrypted = true)
    {
        dialog->CheckDlgButton(IDC_SL_AUDIO_ENCRYPTED, encrypted ? BST_CHECKED : BST_UNCHECKED);
        // Setting the box from code is not a user's click, so its handler is called by hand,
        // before the key is filled in and the load is started.
        dialog->OnEncryptedClicked();
        dialog->SetDlgItemText(IDC_AK_KEY, key);
        dialog->OnButtonActivate();
    }
    std::string Status()
    {
        std::string text;
        dialog->GetDlgItemText(IDC_SL_STATUS, text);
        return text;
    }
    WORD StoredKeyId()
    {
        // The id is read from the database and not from the dialog, so it shows what was really
        // stored. The block starts zeroed, which makes 0 the answer when nothing fills it in.
        sAudioKeyBlock key{};
        db.GetAudioKey(key);
        return ntohs(key.keyIdNet);
    }

    CRoutingTblIterator db;
    CAudioKeyDlg* dialog = nullptr;
    BYTE chooseAudioKey = 1;
    std::function<BOOL(BYTE&)> realChooser;
};

TEST_F(AudioKeyDlgTest, KeysThatAreNotThirtyTwoLettersOrDigitsAreRefusedBeforeSending)
{
    Check({11});
    struct Case {
        std::string key;
        const char* status;   // expected status line, or null for a box
        const char* caption;  // expected box caption
    };
    // The lengths are 0, 31, 31 + 1 = 32 and 16 + 1 + 15 = 32. The first two fail on length and
    // show a status line; the last two get past it and fail on the space and the hyphen with a
    // box.
    const Case cases[] = {
        {"", "\nPlease enter an Audio Key for selected Gateway Units!", nullptr},
        {std::string(31, 'A'), "\nPlease enter a 32 characters long Audio Key!", nullptr},
        {std::string(31, 'A') + " ", nullptr, "Invalid data!"},
        {std::string(16, 'A') + "-" + std::string(15, 'A'), nullptr, "Invalid data!"},
    };
    for (const Case& c : cases) {
        // Made anew in each pass, so Count covers this case alone.
        ScriptedMessageBoxes boxes;
        dialog->SetState(0, nullptr);
        Activate(c.key);
        // State 0 means that no load began; a started one is in state 10, as the next test
        // asserts.
        EXPECT_EQ(dialog->Control().m_nState, 0) << c.key;
        if (c.status != nullptr) {
            EXPECT_EQ(Status(), c.status) << c.key;
            EXPECT_EQ(boxes.Count(), 0u) << c.key;
        } else {
            ASSERT_EQ(boxes.Count(), 1u) << c.key;
            EXPECT_EQ(boxes.Last().request.caption, c.caption);
            EXPECT_EQ(boxes.Last().request.text, "Invalid Audio Key\nAudio Key can contain only alphanumeric symbols");
        }
    }
    EXPECT_EQ(StoredKeyId(), 0) << "nothing was stored";
}

// Four loads run on one dialog: key A, key A again, key B and no encryption. The stored id goes 1,
// 1, 2, 2, and the state is put back to 0 before each further load.
TEST_F(AudioKeyDlgTest, KeyIdGrowsOnlyWithANewKeyAndAnUnencryptedLoadSendsIdZero)
{
    Check({11, 12});
    Activate(kKeyA);
    ASSERT_EQ(dialog->Control().m_nState, 10) << Status();
    EXPECT_EQ(StoredKeyId(), 1);
    EXPECT_EQ(dialog->m_strReportTitle, "Audio Key Load");
    // The message is checked at raw byte offsets. The key fills bytes 8 to 39, so its id follows
    // at 40 in network order.
    EXPECT_EQ(ReadNet16(dialog->m_fullMsg.data() + 40), 1);
    EXPECT_EQ(ReadNet32(dialog->m_fullMsg.data() + 57), 0u) << "a time that has passed gives delay 0";
    EXPECT_EQ(ReadNet32(dialog->m_fullMsg.data() + 65), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(dialog->m_fullMsg.data()) + 8, 32), kKeyA);

    dialog->SetState(0, nullptr);
    Activate(kKeyA);
    EXPECT_EQ(StoredKeyId(), 1) << "the same key keeps its id";
    dialog->SetState(0, nullptr);
    Activate(kKeyB);
    EXPECT_EQ(StoredKeyId(), 2);
    dialog->SetState(0, nullptr);
    Activate("", false);
    EXPECT_EQ(ReadNet16(dialog->m_fullMsg.data() + 40), 0);
    EXPECT_EQ(dialog->m_fullMsg[54], 0);
    // The expected key is 32 zero bytes, so both strings need an explicit length; built as C
    // strings they would end at the first zero and compare equal whatever followed.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(dialog->m_fullMsg.data()) + 8, 32), std::string(32, '\0'));
    EXPECT_EQ(StoredKeyId(), 2) << "the stored id is kept";
}

TEST_F(AudioKeyDlgTest, UnitAnswersFailOrSucceedTheirUnitAndEndTheLoad)
{
    Check({11, 12});
    Activate(kKeyA);
    ASSERT_EQ(dialog->Control().m_nState, 10);
    // Room for one three-byte entry: the unit id in network order, then a status byte. 0xFD read
    // as a signed byte is 253 - 256 = -3, the code whose text is expected below.
    BYTE answer[AUDIO_KEY_ENTRIES_OFFSET + 3] = {};
    WriteNet16(answer + AUDIO_KEY_ENTRIES_OFFSET, 12);
    answer[AUDIO_KEY_ENTRIES_OFFSET + 2] = 0xFD;
    // Only points into the answer buffer. That is enough because SendMessage returns after the
    // handler has run.
    const sReceivedMsg received{reinterpret_cast<const char*>(answer), static_cast<int>(sizeof answer)};
    dialog->SendMessage(WM_AUDIO_KEY_REPLY, LOAD_GU_ENCRYPTION_KEY, reinterpret_cast<LPARAM>(&received));
    EXPECT_EQ(dialog->Control().GetGUStatus(Id(12)), GU_STATUS_FAILED);
    EXPECT_EQ(dialog->GUList().GetItemText(dialog->Control().FindRow(Id(12)), SL_COL_STATUS),
              "Failed: " + GetOMCErrorString(-3));
    // Unit 11 answers through the system-parameters path: its id at 19, its status at 21.
    BYTE relayed[22] = {};
    // The status byte at 21 keeps its zero, which counts as success. With unit 12 failed, this
    // gives 1 out of 2, and the last outstanding answer moves the state from 10 to 11.
    WriteNet16(relayed + 19, 11);
    const sReceivedMsg relayedReceived{reinterpret_cast<const char*>(relayed), static_cast<int>(sizeof relayed)};
    dialog->SendMessage(WM_SYSTEM_PARAMS_LOAD_REPLY, ACTIVATE_GU_SYSTEM_PARAMS,
                        reinterpret_cast<LPARAM>(&relayedReceived));
    EXPECT_EQ(dialog->Control().m_nState, 11);
    EXPECT_EQ(Status(), "1 out of 2 units have successfully received activation command\nOperation Completed.");
    SaveScreenshot(*dialog, "AudioKeyDlg");
}

TEST_F(AudioKeyDlgTest, TheChooserAsksWhatToLoadAndCancelSendsNothing)
{
    Check({11});
    dialog->m_chooseLoad = realChooser;
    bool audioKeyChecked = false;
    // The script must be registered before the activation, because OnButtonActivate does not
    // return until the modal dialog has closed.
    ScriptNextModal(IDD_MINI_KEY_SYSTEM_LOAD, [&](CDialog& shown) {
        audioKeyChecked = shown.IsDlgButtonChecked(IDC_MINI_SET_AUDIO_KEY) == BST_CHECKED;
        SaveScreenshot(shown, "MiniKeySystemLoadDlg");
        ClickButton(shown, IDCANCEL);
    });
    dialog->OnButtonActivate();
    EXPECT_TRUE(audioKeyChecked) << "the audio key is chosen at first";
    EXPECT_EQ(dialog->Control().m_nState, 0);
    // The state alone could hide a unit that was marked as sent, so the units are counted too.
    EXPECT_EQ(dialog->Control().CountGUsInStatus(GU_STATUS_ACTIVATION_SENT), 0);
}

TEST(AudioKeySystemParams, OnlyATalkPathChangeOrAnUndefinedVersionMakesANewVersion)
{
    sSystemParamsRecord before{};
    // The version is the first 16 bits of the record. Any defined value will do, so that the
    // flipped byte alone decides the result.
    WriteNet16(reinterpret_cast<BYTE*>(&before), 4);
    struct Case {
        int offset;
        bool same;
    };
    // Offsets 42, 47, 54 and 55 must count as a change, while 48, 10 and 2 must not. The
    // neighbours 47 and 48 pin down where one compared range ends.
    for (const Case c : {Case{42, false}, Case{47, false}, Case{54, false}, Case{55, false}, Case{48, true},
                         Case{10, true}, Case{2, true}}) {
        sSystemParamsRecord after = before;
        // Flipping a bit makes the byte differ whatever it held; here 0 becomes 1.
        reinterpret_cast<BYTE*>(&after)[c.offset] ^= 1;
        EXPECT_EQ(CAudioKeyDlg::IsSameSystemParams(before, after) != FALSE, c.same) << c.offset;
    }
    sSystemParamsRecord undefined{};
    WriteNet16(reinterpret_cast<BYTE*>(&undefined), SYSTEM_PARAMS_VERSION_NOT_SET);
    // Even a record compared with itself is not the same while its version is unset, so a first
    // load gets a version.
    EXPECT_FALSE(CAudioKeyDlg::IsSameSystemParams(undefined, undefined));
}

}  // namespace
