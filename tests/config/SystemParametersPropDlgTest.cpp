/*
 * Runs the system-parameters view page inside a modal property sheet and compares its controls
 * with expected texts and states. Records begin as the shared host-order sample and are swapped to
 * network order. They reach the page through SetPageData before the sheet runs, or through
 * UpdateSysParamsViewPage while it is open. The settings table that decides whether Advanced may
 * be used is global, so it is installed before the sheet and taken away after it.
 */
#include "SystemParamsSamples.h"

#include "comm/IniParser.h"
#include "config/SystemParametersPropDlg.h"
#include "database/ByteOrder.h"
#include "platform/PropertySheet.h"
#include "platform/RuntimeClass.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"

#include <cstring>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Takes the column count from the list's header, so each row has the same number of cells and an
// empty cell comes back as an empty string. An empty list gives no rows. The id must belong to a
// list control, because the cast is unchecked.
Rows ListRows(CWnd& page, int id)
{
    auto* list = static_cast<CListCtrl*>(page.GetDlgItem(id));
    const int columns = list->GetHeaderCtrl()->GetItemCount();
    Rows rows;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        rows.emplace_back();
        for (int column = 0; column < columns; ++column)
            rows.back().push_back(list->GetItemText(row, column));
    }
    return rows;
}

// The page reads a unit's copy in network order while the sample is built in host order, so tests
// that change a field do it after this swap.
sSystemParamsRecord SampleNetwork()
{
    sSystemParamsRecord record = SampleSystemParamsHost();
    ConvertSystemParamsByteOrder(record, SYSTEM_PARAMS_HOST_TO_NETWORK);
    return record;
}

// The settings table with GU_CONFIG_ADVANCED as given, registered for the test's scope.
class AdvancedSetting {
public:
    explicit AdvancedSetting(bool advanced)
    {
        m_settings.ParseOneLine(advanced ? "GU_CONFIG_ADVANCED=TRUE\n" : "GU_CONFIG_ADVANCED=FALSE\n");
        // The parser is handed over by address, so this object has to outlive the sheet that uses
        // the setting.
        SetIniParser(&m_settings);
    }
    // The destructor body runs before m_settings is destroyed, so the global pointer is cleared
    // while its target still exists.
    ~AdvancedSetting() { SetIniParser(nullptr); }

private:
    IniParser m_settings;
};

// The record is passed by pointer and must stay alive while the sheet is used. Members are
// destroyed in reverse order, so the page goes before the sheet it was added to.
struct ViewPageInSheet {
    explicit ViewPageInSheet(const sSystemParamsRecord* copy)
    {
        page.SetPageData(copy, 1, &sheet);
        sheet.AddPage(&page);
    }
    CPropertySheet sheet{"Gateway Unit Configuration"};
    CSystemParametersPropDlg page;
};

// The controls that Advanced shows and hides as one group: the three security lists, their labels,
// the firewall group and the enabled box.
constexpr int kSecurityControls[] = {IDC_SPV_SIP_TIMERS,       IDC_SPV_IPSEC,        IDC_SPV_IKE,
                                     IDC_SPV_IKE_LABEL,        IDC_SPV_IPSEC_LABEL,  IDC_SPV_FIREWALL_GROUP,
                                     IDC_SPV_SIP_TIMERS_LABEL, IDC_SPV_IPSEC_ENABLED};

}  // namespace

TEST(SystemParametersPropDlg, ListsShowTheUnitsCopyReadInNetworkOrder)
{
    AdvancedSetting advanced(true);
    const sSystemParamsRecord copy = SampleNetwork();
    ViewPageInSheet s(&copy);
    RunModal(s.sheet, [&]() {
        EXPECT_EQ(ControlText(s.page, IDC_SPV_VERSION_ID), "7");
        // The same moment as the sample's creationTime. ctime formats it in local time, so the
        // expected text follows the machine's time zone, and pop_back removes the newline that
        // ctime adds.
        std::time_t created = 1700000000;
        std::string date = std::ctime(&created);
        date.pop_back();
        EXPECT_EQ(ControlText(s.page, IDC_SPV_CREATION_DATE), date);
        EXPECT_EQ(ListRows(s.page, IDC_SPV_SITES),
                  (Rows{{"Main Site", "10.0.1.10", "10.0.1.5 (Active)", "10.0.1.254"},
                        {"Secondary Site", "10.0.2.10", "10.0.2.5 (Standby)", "0.0.0.0"},
                        {"Regional Site", "10.0.3.10", "", "0.0.0.0"}}));
        EXPECT_EQ(ListRows(s.page, IDC_SPV_TALKPATHS),
                  (Rows{{"Dispatcher", "G711 ULAW 64 KBPS", "20"}, {"Radio", "G711 ULAW 64 KBPS", "20"}}));
        EXPECT_EQ(
            ListRows(s.page, IDC_SPV_IKE),
            (Rows{{"Key exchange encryption:", "3DES"}, {"Data integrity:", "MD5"}, {"IKE Lifetime (sec):", "7200"}}));
        EXPECT_EQ(ListRows(s.page, IDC_SPV_IPSEC), (Rows{{"IPsec data encryption:", "DES"},
                                                         {"Data integrity:", "MD5"},
                                                         {"Security Protocol:", "ESP"},
                                                         {"IPSec Lifetime (sec):", "600"}}));
        // The nine timers all differ, so exchanged rows or a value left in the wrong byte order
        // would fail here.
        EXPECT_EQ(ListRows(s.page, IDC_SPV_SIP_TIMERS),
                  (Rows{{"First Retransmission Interval (ms):", "501"},
                        {"Maximum Retransmission Interval (ms):", "4001"},
                        {"Response Timeout Interval (ms):", "32001"},
                        {"Response Timeout After Provisional Response Interval (ms):", "50001"},
                        {"Response Timeout After Ringing Response Interval (ms):", "60001"},
                        {"Live After Completed Interval Invite Transaction:", "32002"},
                        {"Live After Completed Interval Transaction (ms):", "10001"},
                        {"Maximum Live Interval (ms):", "300001"},
                        {"Live After Confirmed Interval (ms):", "32003"}}));
        // The lists above were read while still hidden. Advanced is pressed before the screenshot
        // so that the security lists appear in it.
        EXPECT_TRUE(ClickButton(s.page, IDC_SPV_ADVANCED));
        SaveScreenshot(s.sheet, "system_parameters_view_page");
        EXPECT_TRUE(ClickButton(s.sheet, IDOK));
    });
}

TEST(SystemParametersPropDlg, CodesOutsideTheTablesShowUnknownAndTheEnabledBoxKeepsItsStateForOtherValues)
{
    AdvancedSetting advanced(true);
    struct Case {
        const char* what;
        std::function<void(sSystemParamsRecord&)> change;
        int listId;
        int row;
        int column;
        const char* shown;
    };
    // Rows and columns count from zero: "frame 15" changes the dispatcher's frame duration, which
    // is row 0, column 2 of the talk paths. In the proxy case the text has no terminating zero and
    // must stop at the end of its field.
    const Case cases[] = {
        {"encoding 5", [](sSystemParamsRecord& r) { r.radioEncoding = 5; }, IDC_SPV_TALKPATHS, 1, 1, "unknown"},
        {"A-law", [](sSystemParamsRecord& r) { r.d2dEncoding = ENCODING_G711_ALAW; }, IDC_SPV_TALKPATHS, 0, 1,
         "G711 ALAW 64 KBPS"},
        {"G.729", [](sSystemParamsRecord& r) { r.radioEncoding = ENCODING_G729; }, IDC_SPV_TALKPATHS, 1, 1,
         "G729 8 KBPS"},
        {"frame 15", [](sSystemParamsRecord& r) { r.d2dFrameDuration = 15; }, IDC_SPV_TALKPATHS, 0, 2, "unknown"},
        {"IKE encryption 1", [](sSystemParamsRecord& r) { r.ikeEncryption = 1; }, IDC_SPV_IKE, 0, 1, "unknown"},
        {"IP-Sec encryption 0", [](sSystemParamsRecord& r) { r.ipSecEncryption = 0; }, IDC_SPV_IPSEC, 0, 1, "unknown"},
        {"protocol 2", [](sSystemParamsRecord& r) { r.ipSecProtocol = 2; }, IDC_SPV_IPSEC, 2, 1, "unknown"},
        {"proxy text filling its field without an end",
         [](sSystemParamsRecord& r) { std::memset(r.mainSite.site.sipProxy, '1', sizeof r.mainSite.site.sipProxy); },
         IDC_SPV_SITES, 0, 1, "111111111111111111111111"},
        {"secondary active", [](sSystemParamsRecord& r) { r.secondarySite.serverMode = OMC_SERVER_UNDETERMINED; },
         IDC_SPV_SITES, 1, 2, "10.0.2.5 (Active)"},
    };
    sSystemParamsRecord copy = SampleNetwork();
    ViewPageInSheet s(&copy);
    RunModal(s.sheet, [&]() {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Each case starts from a new sample, so a change made by one case cannot show up in
            // the next, although the page stays open throughout.
            sSystemParamsRecord changed = SampleNetwork();
            c.change(changed);
            s.page.UpdateSysParamsViewPage(&changed);
            EXPECT_EQ(ListRows(s.page, c.listId).at(c.row).at(c.column), c.shown);
        }
        auto* enabled = static_cast<CButton*>(s.page.GetDlgItem(IDC_SPV_IPSEC_ENABLED));
        // The order matters because 0 clears the box, 1 sets it and other values leave it alone.
        // The 2 therefore follows a 0 and stays unchecked, and the 7 follows a 1 and stays
        // checked.
        const BYTE values[] = {0, 2, 1, 7, 0};
        const int expected[] = {BST_UNCHECKED, BST_UNCHECKED, BST_CHECKED, BST_CHECKED, BST_UNCHECKED};
        for (int i = 0; i < 5; ++i) {
            sSystemParamsRecord changed = SampleNetwork();
            changed.ipSecEnabled = values[i];
            s.page.UpdateSysParamsViewPage(&changed);
            EXPECT_EQ(enabled->GetCheck(), expected[i]) << "byte " << int(values[i]);
        }
        sSystemParamsRecord epoch = SampleNetwork();
        // Zero is a valid time, so the page must show the date of the epoch and not an empty text.
        epoch.creationTime = 0;
        s.page.UpdateSysParamsViewPage(&epoch);
        std::time_t zero = 0;
        std::string date = std::ctime(&zero);
        date.pop_back();
        EXPECT_EQ(ControlText(s.page, IDC_SPV_CREATION_DATE), date);
        EXPECT_TRUE(ClickButton(s.sheet, IDOK));
    });
}

TEST(SystemParametersPropDlg, SecurityListsStartHiddenAndAdvancedTogglesThemOnlyWhenTheSettingAllows)
{
    const sSystemParamsRecord copy = SampleNetwork();
    for (bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "GU_CONFIG_ADVANCED true" : "GU_CONFIG_ADVANCED false");
        // Built before the sheet, and anew in each pass, so the page finds the setting under test
        // when it opens.
        AdvancedSetting advanced(allowed);
        ViewPageInSheet s(&copy);
        RunModal(s.sheet, [&]() {
            for (int id : kSecurityControls)
                EXPECT_FALSE(s.page.GetDlgItem(id)->IsWindowVisible()) << id;
            // With the setting off the press has no effect and ClickButton returns false; with it
            // on, the whole group appears.
            EXPECT_EQ(ClickButton(s.page, IDC_SPV_ADVANCED), allowed);
            for (int id : kSecurityControls)
                EXPECT_EQ(s.page.GetDlgItem(id)->IsWindowVisible(), allowed ? TRUE : FALSE) << id;
            EXPECT_FALSE(s.page.GetDlgItem(IDC_SPV_IPSEC_ENABLED)->IsWindowEnabled()) << "never editable";
            if (allowed) {
                // A second press hides the group again; the IKE list stands for the others here.
                EXPECT_TRUE(ClickButton(s.page, IDC_SPV_ADVANCED));
                EXPECT_FALSE(s.page.GetDlgItem(IDC_SPV_IKE)->IsWindowVisible());
            }
            EXPECT_TRUE(s.page.Validate());
            EXPECT_TRUE(ClickButton(s.sheet, IDOK));
        });
    }
}

TEST(SystemParametersPropDlg, TheSystemParametersPagesAreCreatedByClassName)
{
    // The names are looked up at run time, so renaming one of these classes still compiles and
    // shows up here as a null result.
    for (const char* name : {"CSystemParametersPropDlg", "CSIPTimerInfoDlg", "CSecurityParamDlg", "CKTRNSitesParamDlg"})
        EXPECT_NE(CreateObjectByName<CSystemParamsPropPage>(name), nullptr) << name;
}
