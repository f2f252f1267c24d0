/*
 * Checks lookups in the id-to-name tables, the combo box filled from them, the radio type names
 * reached through an installed service, and the text helpers of the configuration pages. Small
 * hand-made tables supply duplicate, empty and overlong input beside the built-in tables. The
 * combo test needs a live dialog, so a template with a single combo box is registered for it.
 */
#include "config/IdNameTable.h"
#include "config/ConfigPageHelpers.h"
#include "database/UpwardServices.h"
#include "platform/ComboBox.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr UINT IDD_TEST_COMBO = 9320;
constexpr int IDC_TEST_COMBO_BOX = 9321;

// A namespace-scope object, so the template is registered during static initialisation, before a
// test creates the dialog by its id.
const DialogTemplateRegistration comboTemplate{{
    IDD_TEST_COMBO,
    "Combo",
    120,
    60,
    WS_POPUP | WS_CAPTION,
    {dlg::ComboBox(IDC_TEST_COMBO_BOX, 7, 7, 100, 80)},
}};

// Id 7 stands in rows 0 and 2, so a lookup has to stop at row 0. Id -1 compares as 0xFFFFFFFF and
// must still be found.
const IdNameTable kSharedIds{3, {{7, "first seven"}, {-1, "all ones"}, {7, "second seven"}}};
const IdNameTable kEmpty{0, {}};
// A count beyond the table's room reads only the ten rows there are.
const IdNameTable kOverfull{
    200, {{0, "a"}, {1, "b"}, {2, "c"}, {3, "d"}, {4, "e"}, {5, "f"}, {6, "g"}, {7, "h"}, {8, "i"}, {9, "j"}}};

}  // namespace

TEST(IdNameTable, FindRowGivesTheFirstMatchComparedUnsignedOr255)
{
    struct Case {
        const IdNameTable* table;
        int id;
        BYTE row;
    };
    const Case cases[] = {
        {&kSharedIds, 7, 0},
        {&kSharedIds, -1, 1},
        {&kSharedIds, 8, ID_NAME_NO_ROW},
        {&kEmpty, 0, ID_NAME_NO_ROW},
        {nullptr, 0, ID_NAME_NO_ROW},
        {&kOverfull, 9, 9},
        {&FrameDurations, 30, 2},
        {&IkeEncryptionAlgorithms, 1, ID_NAME_NO_ROW},
        {&IpsecEncryptionAlgorithms, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(FindIdNameTableRow(c.id, c.table), c.row);
    }
}

TEST(IdNameTable, FillComboAppendsNamesInTableOrderWithTheIdsAsItemData)
{
    CDialog dialog(IDD_TEST_COMBO);
    ASSERT_TRUE(dialog.Create(IDD_TEST_COMBO));
    auto* combo = static_cast<CComboBox*>(dialog.GetDlgItem(IDC_TEST_COMBO_BOX));
    // An item present beforehand shows that filling appends and does not clear the combo box.
    combo->AddString("kept");
    FillComboFromIdNameTable(*combo, &EncodingTypeNames);
    ASSERT_EQ(combo->GetCount(), 4);
    const char* names[] = {"kept", "G711 ULAW 64 KBPS", "G711 ALAW 64 KBPS", "G729 8 KBPS"};
    const DWORD_PTR ids[] = {0, 0, 8, 18};
    for (int i = 0; i < 4; ++i) {
        std::string text;
        combo->GetLBText(i, text);
        EXPECT_EQ(text, names[i]);
        // Item 0 was added by hand without item data, so its entry in ids is only a filler and is
        // not compared.
        if (i > 0) {
            EXPECT_EQ(combo->GetItemData(i), ids[i]);
        }
    }
    FillComboFromIdNameTable(*combo, &kOverfull);
    // Four items plus the ten rows that exist make 14, although the table claims 200.
    EXPECT_EQ(combo->GetCount(), 14);
    dialog.DestroyWindow();
}

TEST(IdNameTable, RadioTypeTableAnswersTheDatabaseLookups)
{
    // Installed for this scope because ReadRadioTypeName is given no table and has to find one
    // through the service.
    ScopedService<IRadioTypeTable> installed(std::make_shared<CRadioTypeTable>());
    std::shared_ptr<IRadioTypeTable> table = ServiceSlot<IRadioTypeTable>::Get();
    std::string name;
    EXPECT_TRUE(ReadRadioTypeName(0, name));
    EXPECT_EQ(name, "4 Wire E&M");
    EXPECT_TRUE(ReadRadioTypeName(7, name));
    EXPECT_EQ(name, "SP1: VYX+Ctrl Head Ver05");
    EXPECT_EQ(table->FindRow(8), 8);
    // Rows 0 to 8 exist, so 9 is the first id past the end.
    EXPECT_EQ(table->FindRow(9), RADIO_TYPE_NO_ROW);
    EXPECT_FALSE(ReadRadioTypeName(9, name));
    EXPECT_EQ(table->RowName(9), "");
}

TEST(ConfigPageHelpers, NameCharacters)
{
    struct Case {
        const char* text;
        bool replaced;
        const char* after;
        bool nonAlnum;
    };
    // Hyphen and dot are kept but still count as non-alphanumeric. The two bytes of the accented
    // letter become a single hyphen, so the text gets shorter.
    const Case cases[] = {
        {"Unit7", false, "Unit7", false}, {"north-7.b", false, "north-7.b", true},
        {"a b_c!", true, "a-b-c-", true}, {"caf\xC3\xA9", true, "caf-", true},
        {"", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(ReplaceIllegalNameChars(text), c.replaced);
        EXPECT_EQ(text, c.after);
        EXPECT_EQ(HasNonAlnumChar(c.text), c.nonAlnum);
    }
}

TEST(ConfigPageHelpers, FormatRangedNumberRoundsInRangeAndCutsOutside)
{
    struct Case {
        WORD value;
        int minimum, maximum, maxChars, step;
        const char* text;
    };
    // In range, 125 with step 10 gives 120. Outside the range there is no rounding, only a cut to
    // maxChars: 65535 becomes "655" and 9 stays "9".
    const Case cases[] = {
        {125, 10, 600, 3, 10, "120"}, {600, 10, 600, 3, 10, "600"},   {10, 10, 600, 3, 10, "10"},
        {9, 10, 600, 3, 10, "9"},     {65535, 10, 600, 3, 10, "655"}, {1234, 10, 600, 3, 50, "123"},
        {77, 0, 100, 3, 1, "77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string text;
        FormatRangedNumber(c.value, text, c.minimum, c.maximum, c.maxChars, c.step);
        EXPECT_EQ(text, c.text);
    }
}

TEST(ConfigPageHelpers, ModeSetterGivesThePreviousMode)
{
    const int start = SetConfigDlgMode(CONFIG_DLG_MODE_SILENT);
    EXPECT_EQ(GetConfigDlgMode(), CONFIG_DLG_MODE_SILENT);
    // Puts the starting mode back while checking the returned one, so later tests do not run in
    // silent mode.
    EXPECT_EQ(SetConfigDlgMode(start), CONFIG_DLG_MODE_SILENT);
}
