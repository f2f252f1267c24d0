/*
 * Checks dialog data exchange against a real sample dialog, in both directions: control text into
 * variables and variables into controls. The fixture creates the dialog without running it
 * modally. Its Save and Load helpers push one value through the level edit, whatever type the test
 * asks for. The first test walks number types to the edges of their ranges. The second covers
 * fixed buffers, combo and list selections, and a failed exchange that stops the ones after it.
 */
#include "SampleDialog.h"

#include "platform/ListBox.h"
#include "support/ScriptedMessageBoxes.h"

#include <gtest/gtest.h>

namespace {

class DataExchangeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dlg.Create(IDD_SAMPLE)); }

    // Saves the text through DDX_Text into a T; returns whether it converted, and the box shown if not.
    template <typename T> bool Save(const char* text, T& value, std::string& box)
    {
        // The recorder must exist before the exchange runs, so that a failing conversion reports
        // to it instead of opening a real box.
        ScriptedMessageBoxes boxes;
        dlg.SetDlgItemText(IDC_LEVEL, text);
        CDataExchange exchange(&dlg, TRUE);
        DDX_Text(&exchange, IDC_LEVEL, value);
        box = boxes.Count() ? boxes.Last().request.text : std::string();
        // A conversion error shows up only in the exchange object, so Failed() is read before that
        // object goes out of scope.
        return !exchange.Failed();
    }

    // Goes the other way: FALSE makes the exchange write the value into the control, and the text
    // found there is the result.
    template <typename T> std::string Load(T value)
    {
        CDataExchange exchange(&dlg, FALSE);
        DDX_Text(&exchange, IDC_LEVEL, value);
        return dlg.GetDlgItem(IDC_LEVEL)->GetWindowText();
    }

    CSampleDlg dlg;
};

}  // namespace

TEST_F(DataExchangeTest, NumbersConvertWithinTheirTypeOrFailWithTheUsualBox)
{
    struct Case {
        const char* text;
        bool ok;
        long long value;
        const char* box;
    };
    std::string box;
    const Case ints[] = {
        {"42", true, 42, ""},
        {" -17 ", true, -17, ""},
        {"+5", true, 5, ""},
        {"2147483647", true, 2147483647, ""},
        {"2147483648", false, 0, "Please enter an integer."},
        {"4x", false, 0, "Please enter an integer."},
        {"", false, 0, "Please enter an integer."},
        {"1 2", false, 0, "Please enter an integer."},
    };
    for (const Case& c : ints) {
        SCOPED_TRACE(c.text);
        // The start value of -1 shows that a failed save leaves the variable alone. For "4x" it
        // must still be -1, not 4 or 0.
        int value = -1;
        EXPECT_EQ(Save(c.text, value, box), c.ok);
        EXPECT_EQ(box, c.box);
        EXPECT_EQ(value, c.ok ? c.value : -1);
    }
    // Text that is a whole number but does not fit a BYTE gets a box naming the range, and both
    // 256 and -1 end there.
    const Case bytes[] = {
        {"255", true, 255, ""},
        {"256", false, 0, "Please enter an integer between 0 and 255."},
        {"-1", false, 0, "Please enter an integer between 0 and 255."},
    };
    for (const Case& c : bytes) {
        SCOPED_TRACE(c.text);
        BYTE value = 9;
        EXPECT_EQ(Save(c.text, value, box), c.ok);
        EXPECT_EQ(box, c.box);
        EXPECT_EQ(value, c.ok ? c.value : 9);
    }
    // A WORD has two failure texts: 65536 is answered with the range, while a negative number such
    // as -3 is told to be positive.
    const Case words[] = {
        {"65535", true, 65535, ""},
        {"65536", false, 0, "Please enter an integer between 0 and 65535."},
        {"-3", false, 0, "Please enter a positive integer."},
    };
    for (const Case& c : words) {
        SCOPED_TRACE(c.text);
        WORD value = 9;
        EXPECT_EQ(Save(c.text, value, box), c.ok);
        EXPECT_EQ(box, c.box);
    }
    const Case shorts[] = {
        {"-32768", true, -32768, ""},
        {"32768", false, 0, "Please enter an integer between -32768 and 32767."},
    };
    for (const Case& c : shorts) {
        SCOPED_TRACE(c.text);
        short value = 9;
        EXPECT_EQ(Save(c.text, value, box), c.ok);
        EXPECT_EQ(box, c.box);
    }
    // 4294967295 is the largest 32-bit unsigned value. One more must fail rather than wrap round
    // to 0.
    UINT dword = 0;
    EXPECT_TRUE(Save("4294967295", dword, box));
    EXPECT_EQ(dword, 4294967295u);
    EXPECT_FALSE(Save("4294967296", dword, box));
    EXPECT_EQ(box, "Please enter a positive integer.");
    // Blanks around the number and an exponent are accepted, but "nan" is refused, although C's
    // strtod would read it.
    double real = 0;
    EXPECT_TRUE(Save(" 1e-3 ", real, box));
    EXPECT_DOUBLE_EQ(real, 0.001);
    EXPECT_FALSE(Save("nan", real, box));
    EXPECT_EQ(box, "Please enter a number.");

    // Loading must give short text: 0.1 appears as "0.1", not with the digits of its binary
    // approximation.
    EXPECT_EQ(Load(-5), "-5");
    EXPECT_EQ(Load(BYTE{200}), "200");
    EXPECT_EQ(Load(4000000000u), "4000000000");
    EXPECT_EQ(Load(0.1), "0.1");
}

TEST_F(DataExchangeTest, FixedTextFieldsAndListSelections)
{
    char field[8] = "abc";
    {
        CDataExchange load(&dlg, FALSE);
        DDX_Text(&load, IDC_NAME, field, sizeof(field));
    }
    EXPECT_EQ(dlg.m_nameEdit.GetWindowText(), "abc");
    // The eight-byte field leaves room for seven characters and the terminator, so loading also
    // sets the edit's limit to 7.
    EXPECT_EQ(dlg.m_nameEdit.GetLimitText(), 7u);
    dlg.m_nameEdit.SetWindowText("longer than the field");
    {
        CDataExchange save(&dlg, TRUE);
        DDX_Text(&save, IDC_NAME, field, sizeof(field));
    }
    // The save cuts the text to the first seven characters, here "longer" and its blank, and still
    // terminates the field.
    EXPECT_STREQ(field, "longer ");

    dlg.m_modeCombo.ResetContent();
    dlg.m_modeCombo.AddString("Radio");
    dlg.m_modeCombo.AddString("Radio Bridge");
    std::string mode = "radio b";
    {
        CDataExchange load(&dlg, FALSE);
        DDX_CBString(&load, IDC_MODE, mode);  // selects the first item that begins with the text
    }
    EXPECT_EQ(dlg.m_modeCombo.GetCurSel(), 1);
    // The exact form compares whole items but ignores case, so "RADIO" picks item 0. Saving then
    // returns the item's own spelling, "Radio".
    mode = "RADIO";
    {
        CDataExchange load(&dlg, FALSE);
        DDX_CBStringExact(&load, IDC_MODE, mode);
    }
    EXPECT_EQ(dlg.m_modeCombo.GetCurSel(), 0);
    {
        CDataExchange save(&dlg, TRUE);
        DDX_CBString(&save, IDC_MODE, mode);
    }
    EXPECT_EQ(mode, "Radio");

    auto* list = dynamic_cast<CListBox*>(dlg.GetDlgItem(IDC_ITEMS));
    list->AddString("Port 2");
    list->AddString("Port 1");
    std::string item = "Port 2";
    int index = -1;
    {
        CDataExchange load(&dlg, FALSE);
        DDX_LBString(&load, IDC_ITEMS, item);
    }
    {
        CDataExchange save(&dlg, TRUE);
        DDX_LBIndex(&save, IDC_ITEMS, index);
    }
    // "Port 2" was added first yet has index 1, because the list box sorts its items and puts
    // "Port 1" ahead of it.
    EXPECT_EQ(index, 1);

    // After a failure the remaining exchanges do nothing.
    ScriptedMessageBoxes boxes;
    dlg.SetDlgItemText(IDC_PORT, "x");
    int port = 1;
    std::string name = "kept";
    // Both fields share one exchange object, which carries the failure from the port to the name.
    // Without that, name would take the edit's text and lose "kept".
    CDataExchange save(&dlg, TRUE);
    DDX_Text(&save, IDC_PORT, port);
    DDX_Text(&save, IDC_NAME, name);
    EXPECT_TRUE(save.Failed());
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(boxes.Count(), 1u);
}
