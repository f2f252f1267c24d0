/*
 * Runs the IKE and IP-Sec page over a sample record and checks the six bytes from offset 48 that
 * it works on. The page takes three pointers into the record: the IKE codes at 48, the IP-Sec
 * codes at 50 and the enabled flag at 53. Its combos offer the codes found in its tables, and a
 * code without an entry leaves its combo without a selection, which validation refuses. The tests
 * validate both with and without a window, and compare network-order images of the whole record to
 * show what OK writes and what Cancel leaves alone.
 */
#include "SystemParamsSamples.h"

#include "config/SecurityParamDlg.h"
#include "platform/ComboBox.h"
#include "platform/PropertySheet.h"
#include "support/DialogDriver.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// Points into the record itself, so what the page saves can be read from the record afterwards.
BYTE* At(sSystemParamsRecord& record, std::size_t offset)
{
    return reinterpret_cast<BYTE*>(&record) + offset;
}

// The page keeps pointers into the record, so the record must outlive this struct. Its parts are
// encryption and integrity at 48, encryption, integrity and protocol at 50, and the enabled flag
// at 53.
struct SecurityPageInSheet {
    explicit SecurityPageInSheet(sSystemParamsRecord& record, bool viewOnly = false)
        : page(At(record, 48), At(record, 50), At(record, 53))
    {
        page.SetViewOnly(viewOnly ? TRUE : FALSE);
        sheet.AddPage(&page);
    }
    CPropertySheet sheet{"System Parameters"};
    CSecurityParamDlg page;
};

// The cast is unchecked: the id must be that of a combo that exists on the page, which is possible
// once the sheet is open.
CComboBox& Combo(CWnd& page, int id)
{
    return *static_cast<CComboBox*>(page.GetDlgItem(id));
}

std::string Selected(CWnd& page, int id)
{
    CComboBox& combo = Combo(page, id);
    return combo.GetCurSel() < 0 ? std::string("<none>") : combo.GetLBText(combo.GetCurSel());
}

// The combos alone; the enabled check box is tested separately because it depends on a pointer of
// its own.
constexpr int kCombos[] = {IDC_SEC_IKE_ENCRYPTION, IDC_SEC_IKE_INTEGRITY, IDC_SEC_IPSEC_ENCRYPTION,
                           IDC_SEC_IPSEC_INTEGRITY, IDC_SEC_PROTOCOL};

}  // namespace

TEST(SecurityParamDlg, ShowsThePermittedAlgorithmsAndWritesTheChoicesAtTheirOffsetsOnOk)
{
    sSystemParamsRecord record = SampleSystemParamsHost();
    record.ikeEncryption = 1;  // a code the table does not hold
    GoldenBytes expected = NetworkImage(record);
    // The six bytes expected after OK: the two IKE codes, the three IP-Sec codes, and 0 for the
    // enabled flag, which the script switches off.
    expected.Raw(48,
                 {IKE_ENCRYPTION_3DES, INTEGRITY_MD5, IPSEC_ENCRYPTION_DES, INTEGRITY_MD5, SECURITY_PROTOCOL_ESP, 0});

    SecurityPageInSheet s(record);
    const INT_PTR result = RunModal(s.sheet, [&]() {
        EXPECT_EQ(Selected(s.page, IDC_SEC_IKE_ENCRYPTION), "<none>");
        EXPECT_EQ(Selected(s.page, IDC_SEC_IKE_INTEGRITY), "MD5");
        EXPECT_EQ(Selected(s.page, IDC_SEC_IPSEC_ENCRYPTION), "DES");
        EXPECT_EQ(Selected(s.page, IDC_SEC_IPSEC_INTEGRITY), "MD5");
        EXPECT_EQ(Selected(s.page, IDC_SEC_PROTOCOL), "ESP");
        // The list has a single entry, so the unknown code 1 was not added to it, and index 0 is
        // the one choice that can be made below.
        EXPECT_EQ(Combo(s.page, IDC_SEC_IKE_ENCRYPTION).GetCount(), 1);
        EXPECT_TRUE(static_cast<CButton*>(s.page.GetDlgItem(IDC_SEC_IPSEC_ENABLED))->GetCheck());
        EXPECT_TRUE(ChooseComboItem(s.page, IDC_SEC_IKE_ENCRYPTION, 0));
        // The box was checked, so this click clears it and byte 53 goes from 1 to 0.
        EXPECT_TRUE(ClickButton(s.page, IDC_SEC_IPSEC_ENABLED));
        SaveScreenshot(s.sheet, "security_page");
        EXPECT_TRUE(s.page.Validate());
        EXPECT_TRUE(ClickButton(s.sheet, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(SameBytes(expected.bytes(), NetworkImage(record).bytes()));
}

TEST(SecurityParamDlg, CodesOutsideTheirTablesAreRefusedInOrderWithPleaseMakeASelection)
{
    // The pending id names the combo with the refused code. With two bad codes the last case
    // expects the IKE encryption, since it is checked before the protocol.
    struct Case {
        const char* what;
        std::function<void(sSystemParamsRecord&)> change;
        int pendingId;  // 0: accepted
    };
    const Case cases[] = {
        {"permitted codes", [](sSystemParamsRecord&) {}, 0},
        {"IKE encryption 1", [](sSystemParamsRecord& r) { r.ikeEncryption = 1; }, IDC_SEC_IKE_ENCRYPTION},
        {"IKE integrity 2", [](sSystemParamsRecord& r) { r.ikeIntegrity = 2; }, IDC_SEC_IKE_INTEGRITY},
        {"IP-Sec encryption 0", [](sSystemParamsRecord& r) { r.ipSecEncryption = 0; }, IDC_SEC_IPSEC_ENCRYPTION},
        {"IP-Sec integrity 255", [](sSystemParamsRecord& r) { r.ipSecIntegrity = 255; }, IDC_SEC_IPSEC_INTEGRITY},
        {"protocol 1", [](sSystemParamsRecord& r) { r.ipSecProtocol = 1; }, IDC_SEC_PROTOCOL},
        {"protocol and IKE encryption: the first in order",
         [](sSystemParamsRecord& r) {
             r.ipSecProtocol = 1;
             r.ikeEncryption = 1;
         },
         IDC_SEC_IKE_ENCRYPTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sSystemParamsRecord record = SampleSystemParamsHost();
        c.change(record);
        // Taken after the change, so the image holds the bad code and shows that neither
        // validation nor Cancel repairs it.
        const GoldenBytes before = NetworkImage(record);

        // Without a window the codes themselves are checked; the same record is then opened in a
        // sheet, where the combos' selections are checked. Both ways must give the same answer.
        CSecurityParamDlg windowless(At(record, 48), At(record, 50), At(record, 53));
        EXPECT_EQ(windowless.Validate(), c.pendingId == 0 ? TRUE : FALSE);
        EXPECT_EQ(windowless.GetPendingControlId(), c.pendingId);
        EXPECT_EQ(windowless.GetPendingMessage(), c.pendingId == 0 ? "" : "Please make a selection");

        SecurityPageInSheet s(record);
        RunModal(s.sheet, [&]() {
            EXPECT_EQ(s.page.Validate(), c.pendingId == 0 ? TRUE : FALSE) << "from the controls";
            EXPECT_EQ(s.page.GetPendingControlId(), c.pendingId);
            EXPECT_TRUE(ClickButton(s.sheet, IDCANCEL));
        });
        EXPECT_TRUE(SameBytes(before.bytes(), NetworkImage(record).bytes())) << "Cancel writes nothing";
    }
}

TEST(SecurityParamDlg, ANewRecordRefreshesTheCodesButKeepsTheShownIpSecChoice)
{
    sSystemParamsRecord record = SampleSystemParamsHost();
    sSystemParamsRecord received = record;
    received.ipSecEnabled = 0;
    // The code 0 is not in the IP-Sec encryption table, so the combo loses its selection when this
    // record arrives.
    received.ipSecEncryption = 0;
    SecurityPageInSheet s(record);
    RunModal(s.sheet, [&]() {
        // The update takes the two blocks of codes and no pointer to the enabled flag, so the
        // received 0 cannot reach the check box.
        s.page.UpdateFromRecord(At(received, 48), At(received, 50));
        EXPECT_EQ(Selected(s.page, IDC_SEC_IPSEC_ENCRYPTION), "<none>");
        EXPECT_TRUE(static_cast<CButton*>(s.page.GetDlgItem(IDC_SEC_IPSEC_ENABLED))->GetCheck());
        EXPECT_TRUE(ClickButton(s.sheet, IDCANCEL));
    });
    // Cancel has closed the sheet without a save, so this explicit call is what writes the page's
    // copy into the record: the received code, and the enabled flag still at 1.
    s.page.SaveControlsToData();
    EXPECT_EQ(record.ipSecEncryption, 0) << "the received code";
    EXPECT_EQ(record.ipSecEnabled, 1) << "the enabled choice as it was";
}

TEST(SecurityParamDlg, ViewOnlyDisablesEveryChoiceAndMissingPartsDisableTheirCombos)
{
    sSystemParamsRecord record = SampleSystemParamsHost();
    SecurityPageInSheet viewOnly(record, true);
    RunModal(viewOnly.sheet, [&]() {
        for (int id : kCombos)
            EXPECT_FALSE(viewOnly.page.GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_FALSE(viewOnly.page.GetDlgItem(IDC_SEC_IPSEC_ENABLED)->IsWindowEnabled());
        EXPECT_TRUE(ClickButton(viewOnly.sheet, IDCANCEL));
    });

    // A lone byte serves as the enabled flag, to show that the page needs no complete record.
    BYTE enabled = 1;
    // Null pointers stand for absent codes: their combos are disabled, while the check box still
    // works on its own byte.
    CSecurityParamDlg withoutCodes(nullptr, nullptr, &enabled);
    CPropertySheet sheet{"System Parameters"};
    sheet.AddPage(&withoutCodes);
    RunModal(sheet, [&]() {
        for (int id : kCombos)
            EXPECT_FALSE(withoutCodes.GetDlgItem(id)->IsWindowEnabled()) << id;
        EXPECT_TRUE(withoutCodes.GetDlgItem(IDC_SEC_IPSEC_ENABLED)->IsWindowEnabled());
        EXPECT_TRUE(ClickButton(withoutCodes, IDC_SEC_IPSEC_ENABLED));
        EXPECT_TRUE(ClickButton(sheet, IDOK));
    });
    // The click cleared the box and OK wrote the 0 through the pointer, although there were no
    // codes to choose.
    EXPECT_EQ(enabled, 0);
}
