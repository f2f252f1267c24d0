#include "TestDialog.h"

#include "controls/field_validators.h"
#include "platform/ComboBox.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

namespace {

class FieldValidators : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dlg.Open()); }
    void TearDown() override { dlg.DestroyWindow(); }

    // Moves the focus to the other field, so a check that fails is seen putting it back.
    void FocusElsewhere(int id) { dlg.GetDlgItem(id == IDC_TEST_NAME ? IDC_TEST_NUMBER : IDC_TEST_NAME)->SetFocus(); }

    CControlsTestDlg dlg;
    ScriptedMessageBoxes boxes;
};

struct BoxCase {
    const char* typed;
    BOOL writeBack;
    BOOL valid;
    const char* caption;  // null: no box
    const char* text;
    const char* fieldAfter;
};

const char* const kInvalidName = "Invalid Unit name\nUnit name can contain only alphanumeric symbols, '-' and '.'.\n";
const char* const kInvalidNameFixed = "Invalid Unit name\nUnit name can contain only alphanumeric symbols, '-' and "
                                      "'.'.\nAll illegal symbols replaced with '-'.\n";

}  // namespace

TEST_F(FieldValidators, TextFieldAcceptsNamesAndReportsTheRestWithTheirBoxTexts)
{
    const BoxCase cases[] = {
        {"Unit-1.north", FALSE, TRUE, nullptr, "", "Unit-1.north"},
        {"192.168.1.10", FALSE, TRUE, nullptr, "", "192.168.1.10"},   // an address is a valid name
        {"255.255.255.0", TRUE, TRUE, nullptr, "", "255.255.255.0"},  // a mask too
        {"", FALSE, FALSE, "Missing data!", "Empty Unit name.\nPlease enter Unit name", ""},
        {"", TRUE, FALSE, "Missing data!", "Empty Unit name.\nPlease enter Unit name", ""},
        {"   ", FALSE, FALSE, "Invalid data!", kInvalidName, "   "},  // blanks are not missing data
        {"two words", FALSE, FALSE, "Invalid data!", kInvalidName, "two words"},
        {"two words", TRUE, FALSE, "Invalid data!", kInvalidNameFixed, "two-words"},
        {"10.0.0.1/24", TRUE, FALSE, "Invalid data!", kInvalidNameFixed, "10.0.0.1-24"},
        {"Z\xC3\xBCrich_1", TRUE, FALSE, "Invalid data!", kInvalidNameFixed, "Z-rich-1"},  // one '-' a character
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\" write-back " + std::to_string(c.writeBack));
        dlg.SetDlgItemText(IDC_TEST_NAME, c.typed);
        FocusElsewhere(IDC_TEST_NAME);
        boxes.Clear();
        EXPECT_EQ(ValidateTextField(&dlg, IDC_TEST_NAME, "Unit name", c.writeBack), c.valid);
        std::string field;
        dlg.GetDlgItemText(IDC_TEST_NAME, field);
        EXPECT_EQ(field, c.fieldAfter);
        if (c.caption == nullptr) {
            EXPECT_EQ(boxes.Count(), 0u);
            continue;
        }
        ASSERT_EQ(boxes.Count(), 1u);
        RecordedMessageBox box = boxes.Last();
        EXPECT_EQ(box.request.caption, c.caption);
        EXPECT_EQ(box.request.text, c.text);
        EXPECT_EQ(box.Icon(), MB_ICONEXCLAMATION);
        EXPECT_EQ(box.request.owner, NULL_HWND) << "the box has no owner window";
        EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(IDC_TEST_NAME)) << "the focus goes back into the field";
    }
}

TEST_F(FieldValidators, FixingShortcutWritesTheCorrectedNameBack)
{
    dlg.SetDlgItemText(IDC_TEST_NAME, "North gate#2");
    EXPECT_FALSE(ValidateAndFixTextField(&dlg, IDC_TEST_NAME, "Unit name"));
    std::string field;
    dlg.GetDlgItemText(IDC_TEST_NAME, field);
    EXPECT_EQ(field, "North-gate-2");
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.text, kInvalidNameFixed);
    boxes.Clear();
    EXPECT_TRUE(ValidateAndFixTextField(&dlg, IDC_TEST_NAME, "Unit name")) << "the corrected name passes";
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST_F(FieldValidators, NumericFieldTakesDecimalDigitsOnly)
{
    const BoxCase cases[] = {
        {"5063", FALSE, TRUE, nullptr, "", ""},
        {"0", FALSE, TRUE, nullptr, "", ""},
        {"", FALSE, FALSE, "Missing data!", "Empty Port.\n Please enter Port", ""},
        {"-5", FALSE, FALSE, "Invalid data!", "Invalid Port\nPort should be a number", ""},
        {"12a", FALSE, FALSE, "Invalid data!", "Invalid Port\nPort should be a number", ""},
        {" 12", FALSE, FALSE, "Invalid data!", "Invalid Port\nPort should be a number", ""},
        {"10.0.0.1", FALSE, FALSE, "Invalid data!", "Invalid Port\nPort should be a number", ""},
        {"255.255.255.0", FALSE, FALSE, "Invalid data!", "Invalid Port\nPort should be a number", ""},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        dlg.SetDlgItemText(IDC_TEST_NUMBER, c.typed);
        FocusElsewhere(IDC_TEST_NUMBER);
        boxes.Clear();
        EXPECT_EQ(ValidateNumericField(&dlg, IDC_TEST_NUMBER, "Port"), c.valid);
        std::string field;
        dlg.GetDlgItemText(IDC_TEST_NUMBER, field);
        EXPECT_EQ(field, c.typed) << "the number field is never changed";
        if (c.caption == nullptr) {
            EXPECT_EQ(boxes.Count(), 0u);
            continue;
        }
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().request.caption, c.caption);
        EXPECT_EQ(boxes.Last().request.text, c.text);
        EXPECT_EQ(CWnd::GetFocus(), dlg.GetDlgItem(IDC_TEST_NUMBER));
    }
}

TEST_F(FieldValidators, DigitsAndComboReset)
{
    const std::pair<const char*, BOOL> digits[] = {
        {"", TRUE}, {"0123456789", TRUE}, {"12 ", FALSE}, {"+1", FALSE}, {"1e3", FALSE}, {"\xD9\xA1", FALSE},
    };
    for (const auto& [text, expected] : digits)
        EXPECT_EQ(IsAllDigits(text), expected) << '"' << text << '"';

    auto* combo = dynamic_cast<CComboBox*>(dlg.GetDlgItem(IDC_TEST_COMBO));
    ASSERT_NE(combo, nullptr);
    combo->AddString("North");
    combo->AddString("South");
    combo->SetCurSel(1);
    ResetComboBox(*combo, FALSE);
    EXPECT_EQ(combo->GetCurSel(), CB_ERR);
    EXPECT_FALSE(combo->IsWindowEnabled());
    EXPECT_EQ(combo->GetCount(), 2) << "the items stay";
    ResetComboBox(*combo, TRUE);
    EXPECT_TRUE(combo->IsWindowEnabled());
}
