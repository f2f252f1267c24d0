/*
 * Exercises the page that edits the main, secondary and regional sites of a system parameters
 * record, from listing and validation to writing back on OK. A test takes a sample record, lets
 * the page work on its own copy, and then compares the record's network image byte for byte with
 * an expected one. Most tests drive the page inside a modal sheet; those that need no controls
 * construct it without a window and call it directly. The region database is not passed to the
 * page, so SitesDatabase has to be built first and stay alive while the page is used. Combo
 * indexes depend on order, because the first choice removes the "Select Site ..." entry and moves
 * the others up by one.
 */
#include "SystemParamsSamples.h"

#include "comm/UdpMessanger.h"
#include "config/ChangeNameDlg.h"
#include "config/ConfigPageHelpers.h"
#include "config/KTRNSitesParamDlg.h"
#include "database/ByteOrder.h"
#include "database/DBConfigUpdate.h"
#include "database/DbTestRecords.h"
#include "database/RoutingTblIterator.h"
#include "peers/SimulatedOmc.h"
#include "peers/SimulatedUnit.h"
#include "platform/ComboBox.h"
#include "platform/PropertySheet.h"
#include "platform/WindowMessages.h"
#include "support/DialogDriver.h"
#include "support/LogCapture.h"
#include "support/Screenshot.h"
#include "support/ScriptedMessageBoxes.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Offsets in the record.
constexpr std::size_t kMain = 58;
constexpr std::size_t kSecondary = 169;
// Regional sites follow one another every 98 bytes, so Regional(1) is 286 + 98 = 384. The field
// offsets below count from the start of a site. kOmcIp fits the main and secondary sites alone: at
// 103 it is past the end of a regional site, and 286 + 103 = 389 would already lie in the next
// one.
constexpr std::size_t Regional(int n)
{
    return 286 + 98 * static_cast<std::size_t>(n);
}
// Offsets in a site.
constexpr std::size_t kProxy = 2, kFirewall = 26, kKey = 30, kIke = 50, kIpSec = 54, kNetwork = 68, kPrefix = 72,
                      kDomainOn = 73, kName = 74, kOmcIp = 103;

// These texts are compared whole with the page's pending message, so a changed word, line break or
// trailing newline makes the table test fail.
const char* const kKeyTail = "\nA string can contain\n only alphanumeric symbols, '-' and '.'.\n";
const char* const kSipTail = "\nSip Proxy address name can contain\n only alphanumeric symbols, '-' and '.'.\n";
const char* const kContiguous =
    "Invalid Encryption Domain Subnet Mask - it must be contiguous\n\"0.0.0.0\" is not legal either\n"
    "(10000000=128\n 11000000=192\n 11100000=224\n 11110000=240\n 11111000=248\n 11111100=252\n 11111110=254\n"
    " 11111111=255)";
const char* const kIkeRange =
    "Invalid IKE Lifetime!\nPlease insert number between 3600 and 4294967294.\n(Change through Main Site only)";
const char* const kIpSecRange =
    "Invalid IP-Sec Lifetime!\nPlease insert number between 60 and 4294967294.\n(Change through Main Site only)";

// Points into the record itself rather than at a copy. The page receives both this pointer and the
// record's own address, so the two arguments must come from the same record.
BYTE* SiteArea(sSystemParamsRecord& record)
{
    return reinterpret_cast<BYTE*>(&record) + kMain;
}

// Reads the entries in display order, so a position in the returned vector is the same index that
// ChooseComboItem takes at that moment.
std::vector<std::string> ComboTexts(CWnd& page)
{
    auto* combo = static_cast<CComboBox*>(page.GetDlgItem(IDC_SITES_COMBO));
    std::vector<std::string> texts;
    for (int i = 0; i < combo->GetCount(); ++i)
        texts.push_back(combo->GetLBText(i));
    return texts;
}

CIPAddressCtrl& Ip(CWnd& page, int id)
{
    return *static_cast<CIPAddressCtrl*>(page.GetDlgItem(id));
}

// The value has the first octet in the highest byte: 0x0A000105 is 10.0.1.5. It can be compared
// directly with the record's host-order addresses, but not with encDomainNetworkNet, which is in
// network order.
DWORD AddressOf(CWnd& page, int id)
{
    DWORD address = 0;
    Ip(page, id).GetAddress(address);
    return address;
}

bool Enabled(CWnd& page, int id)
{
    return page.GetDlgItem(id)->IsWindowEnabled() != FALSE;
}

// A password character of 0 means the edit control shows its text in clear.
bool KeyMasked(CWnd& page)
{
    return static_cast<CEdit*>(page.GetDlgItem(IDC_SITES_KEY))->GetPasswordChar() != 0;
}

// A system database with regions North (1), South (2) and the default region, and units placed in regions.
class SitesDatabase {
public:
    // Id() turns a host-order number into the form the database keys regions by.
    // DEFAULT_REGION_ID_RAW is already in that form and is passed as it stands. Without the
    // default region, a test can check the site list with nothing added beyond regions that have
    // units.
    explicit SitesDatabase(bool withDefaultRegion = true)
    {
        db.AddRegion(Head(Id(1), "North"));
        db.AddRegion(Head(Id(2), "South"));
        if (withDefaultRegion)
            db.AddRegion(Head(DEFAULT_REGION_ID_RAW, "Default Region"));
    }
    void AddRegion(WORD idHost, const char* name) { db.AddRegion(Head(Id(idHost), name)); }
    // A unit with one radio resource in the region.
    void PlaceUnit(WORD unitHost, WORD regionNet)
    {
        const std::string ip = "127.9.0." + std::to_string(unitHost);
        db.InsertGuIntoGUDB(Unit(unitHost, ip.c_str()));
        sRoutingTblBinRecord resource = ::Resource(static_cast<WORD>(1000 + unitHost), unitHost, "R", ip.c_str());
        // This is where the helper ties the unit to its region: regionNet goes into the resource's
        // territory, not into the unit's own record.
        resource.territory.regionIdNet = regionNet;
        CopyText(resource.resourceName, sizeof resource.resourceName, ("R" + std::to_string(unitHost)).c_str());
        db.InsertResourceRecord(resource);
    }
    CRoutingTblIterator db;
};

// Builds the page over the caller's record and puts it in a sheet, so OK and Cancel take the route
// they have in the application. The record, and the unit if one is given, are handed over by
// address and must outlive this object.
struct SitesPageInSheet {
    SitesPageInSheet(sSystemParamsRecord& record, const DBConfigUpdate* unit = nullptr, BOOL guMode = FALSE,
                     bool viewOnly = false)
        : page(SiteArea(record), unit, &record, guMode)
    {
        page.SetViewOnly(viewOnly ? TRUE : FALSE);
        sheet.AddPage(&page);
    }
    // Declared before the page, so it is constructed first and destroyed last. The sheet is given
    // the address of the page member, so an instance must stay where it was built and not be
    // copied.
    CPropertySheet sheet{"System Parameters"};
    CKTRNSitesParamDlg page;
};

}  // namespace

// Walks from the untouched page to OK: edit the main site, move to a regional site, edit that,
// then save. The assertions along the way show which fields belong to the main site and which stay
// disabled elsewhere.
TEST(KTRNSitesParamDlg, SitesAreListedWithTheirRegionsAndEditsLandAtTheirOffsetsOnOk)
{
    SitesDatabase data;
    sSystemParamsRecord record = SampleSystemParamsHost();
    // Taken before the page exists and then patched by hand at the listed offsets. Every byte not
    // patched here must come back unchanged, so a stray write anywhere in the record fails the
    // final comparison.
    GoldenBytes expected = NetworkImage(record);
    // The main site's OMC address, key and lifetimes; the key and lifetimes reach every site.
    expected.U32BE(kMain + kOmcIp, 0x0A000106);
    // The new key and lifetimes are typed once, on the main site, yet are expected in all four
    // sites of the sample, including the secondary and default-region sites that this test does
    // not open.
    for (std::size_t site : {kMain, kSecondary, Regional(0), Regional(1)}) {
        expected.Text(site + kKey, 20, "New-Key.2");
        expected.U32BE(site + kIke, 3600);
        expected.U32BE(site + kIpSec, 60);
    }
    // Regional site 1: proxy, firewall and its encryption domain (network address kept in network order).
    expected.Text(Regional(1) + kProxy, 24, "10.0.4.11");
    expected.U32BE(Regional(1) + kFirewall, 0x0A0004FD);
    expected.Raw(Regional(1) + kNetwork, {10, 4, 0, 0});
    expected.U8(Regional(1) + kPrefix, 16);
    expected.U8(Regional(1) + kDomainOn, 1);

    SitesPageInSheet s(record);
    const INT_PTR result = RunModal(s.sheet, [&]() {
        CKTRNSitesParamDlg& page = s.page;
        EXPECT_EQ(ComboTexts(page), (std::vector<std::string>{
                                        "Select Site ...", "MAIN SITE: [  0] Central", "SECONDARY SITE: [  0] Backup",
                                        "REGIONAL SITE: [Default Region] Default", "REGIONAL SITE: [North] North"}));
        EXPECT_EQ(ControlText(page, IDC_SITES_VERSION), "7");
        EXPECT_FALSE(Enabled(page, IDC_SITES_SIP_PROXY)) << "nothing to edit before a site is chosen";
        EXPECT_FALSE(page.GetDlgItem(IDC_SITES_SET_REGIONAL_ACTIVE)->IsWindowVisible());

        EXPECT_TRUE(ChooseComboItem(page, IDC_SITES_COMBO, 1));
        EXPECT_EQ(ComboTexts(page).size(), 4u) << "\"Select Site ...\" is gone";
        EXPECT_EQ(AddressOf(page, IDC_SITES_OMC_IP), 0x0A000105u);
        EXPECT_EQ(AddressOf(page, IDC_SITES_SIP_PROXY), 0x0A00010Au);
        EXPECT_EQ(AddressOf(page, IDC_SITES_FIREWALL), 0x0A0001FEu);
        EXPECT_EQ(AddressOf(page, IDC_SITES_MASK), 0xFFFFFF00u);
        EXPECT_EQ(AddressOf(page, IDC_SITES_NETWORK), 0x0A010000u);
        EXPECT_EQ(ControlText(page, IDC_SITES_IKE_LIFETIME), "7200");
        EXPECT_EQ(ControlText(page, IDC_SITES_IPSEC_LIFETIME), "600");
        EXPECT_TRUE(KeyMasked(page));
        EXPECT_TRUE(Enabled(page, IDC_SITES_KEY));
        EXPECT_TRUE(Enabled(page, IDC_SITES_MASK));

        Ip(page, IDC_SITES_OMC_IP).SetAddress(0x0A000106);
        TypeText(page, IDC_SITES_KEY, "New-Key.2");
        TypeText(page, IDC_SITES_IKE_LIFETIME, "3600");
        TypeText(page, IDC_SITES_IPSEC_LIFETIME, "60");

        // With "Select Site ..." gone the indexes are 0 main, 1 secondary, 2 default region and 3
        // North. Changing the selection also saves the main site's controls into the copy, which
        // is why the new lifetime shows up on North right away.
        EXPECT_TRUE(ChooseComboItem(page, IDC_SITES_COMBO, 3));
        EXPECT_FALSE(Enabled(page, IDC_SITES_OMC_IP)) << "a regional site has no OMC";
        EXPECT_FALSE(Enabled(page, IDC_SITES_KEY)) << "changed through the main site only";
        EXPECT_EQ(ControlText(page, IDC_SITES_IKE_LIFETIME), "3600") << "taken from the main site";
        EXPECT_FALSE(Enabled(page, IDC_SITES_MASK)) << "its encryption domain is off";
        Ip(page, IDC_SITES_SIP_PROXY).SetAddress(0x0A00040B);
        Ip(page, IDC_SITES_FIREWALL).SetAddress(0x0A0004FD);
        // The mask and network fields are disabled until the encryption domain is switched on, so
        // this click has to come before they are filled in.
        EXPECT_TRUE(ClickButton(page, IDC_SITES_ENC_DOMAIN));
        EXPECT_TRUE(Enabled(page, IDC_SITES_MASK));
        Ip(page, IDC_SITES_MASK).SetAddress(0xFFFF0000);
        Ip(page, IDC_SITES_NETWORK).SetAddress(0x0A040000);
        SaveScreenshot(s.sheet, "sites_page");
        // Run on its own before OK so that a refusal is reported with the page's message, not just
        // as a different modal result.
        EXPECT_TRUE(page.Validate()) << page.GetPendingMessage();
        EXPECT_TRUE(ClickButton(s.sheet, IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(SameBytes(expected.bytes(), NetworkImage(record).bytes()));
}

TEST(KTRNSitesParamDlg, CancelLeavesTheRecordByteIdentical)
{
    SitesDatabase data;
    sSystemParamsRecord record = SampleSystemParamsHost();
    const GoldenBytes before = NetworkImage(record);
    SitesPageInSheet s(record);
    RunModal(s.sheet, [&]() {
        EXPECT_TRUE(ChooseComboItem(s.page, IDC_SITES_COMBO, 1));
        Ip(s.page, IDC_SITES_OMC_IP).SetAddress(0x0A000199);
        TypeText(s.page, IDC_SITES_KEY, "Other-Key");
        // Leaving the main site moves its edits into the page's copy. Cancelling after that,
        // rather than straight after typing, shows that the copy is separate from the record.
        EXPECT_TRUE(ChooseComboItem(s.page, IDC_SITES_COMBO, 2));
        EXPECT_TRUE(ClickButton(s.sheet, IDCANCEL));
    });
    EXPECT_TRUE(SameBytes(before.bytes(), NetworkImage(record).bytes()));
}

// Each case changes one aspect of a fresh sample and validates it without a window. The result is
// read from the page's pending state: the failing site, the control at fault and the complete
// message.
TEST(KTRNSitesParamDlg, EachFieldIsCheckedInSiteOrderWithItsOwnText)
{
    // Sites are numbered main 0, secondary 1, then 2 + n for regional site n, so a fault in
    // regionalSites[1] is expected as 3. For an accepted record the selection stays -1, the
    // control id 0 and the message empty.
    struct Case {
        const char* what;
        std::function<void(sSystemParamsRecord&)> change;
        int failingSite;  // -1: accepted
        int pendingId;
        std::string pending;
        // May be empty, and is tested before use because calling an empty std::function throws. It
        // shows that illegal characters are replaced in the copy even when validation fails:
        // "proxy!north" becomes "proxy-north".
        std::function<void(const sSitesArea&)> after;  // checks of the page's copy afterwards
    };
    const Case cases[] = {
        {"the sample", [](sSystemParamsRecord&) {}, -1, 0, "", nullptr},
        {"main OMC IP 0", [](sSystemParamsRecord& r) { r.mainSite.omcIp = 0; }, 0, IDC_SITES_OMC_IP, "Invalid OMC IP",
         nullptr},
        {"secondary OMC IP 0 means none", [](sSystemParamsRecord& r) { r.secondarySite.omcIp = 0; }, -1, 0, "",
         nullptr},
        {"secondary OMC IP ending in 0", [](sSystemParamsRecord& r) { r.secondarySite.omcIp = 0x0A000200; }, 1,
         IDC_SITES_OMC_IP, "Invalid OMC IP", nullptr},
        {"empty proxy becomes 0.0.0.0", [](sSystemParamsRecord& r) { r.regionalSites[0].sipProxy[0] = 0; }, -1, 0, "",
         [](const sSitesArea& a) { EXPECT_EQ(TextFromField(a.regionalSites[0].sipProxy, 24), "0.0.0.0"); }},
        {"proxy that is no host", [](sSystemParamsRecord& r) { CopyText(r.regionalSites[1].sipProxy, 24, "10.0.4.0"); },
         3, IDC_SITES_SIP_PROXY, "Invalid Proxy Addr", nullptr},
        {"proxy with an illegal character",
         [](sSystemParamsRecord& r) { CopyText(r.regionalSites[1].sipProxy, 24, "proxy!north"); }, 3,
         IDC_SITES_SIP_PROXY, std::string("Invalid Proxy Addr") + kSipTail,
         [](const sSitesArea& a) { EXPECT_EQ(TextFromField(a.regionalSites[1].sipProxy, 24), "proxy-north"); }},
        {"firewall ending in 0", [](sSystemParamsRecord& r) { r.mainSite.site.firewallIp = 0x0A000100; }, 0,
         IDC_SITES_FIREWALL, "Invalid Firewall IP", nullptr},
        {"key with a blank", [](sSystemParamsRecord& r) { CopyText(r.mainSite.site.preSharedKey, 20, "bad key"); }, 0,
         IDC_SITES_KEY, std::string("Invalid Preshared Key\n(Change through Main Site only)") + kKeyTail,
         [](const sSitesArea& a) { EXPECT_EQ(TextFromField(a.mainSite.site.preSharedKey, 20), "bad-key"); }},
        {"empty key behind a firewall", [](sSystemParamsRecord& r) { r.regionalSites[1].preSharedKey[0] = 0; }, 3,
         IDC_SITES_KEY, std::string("Invalid Preshared Key\n(Change through Main Site only)") + kKeyTail, nullptr},
        {"no firewall, no key needed",
         [](sSystemParamsRecord& r) {
             // Both values would be refused where the key settings count: the case above rejects
             // an empty key on regionalSites[1], and 0 is below the 3600 minimum. On this site
             // they are accepted together.
             r.regionalSites[0].preSharedKey[0] = 0;
             r.regionalSites[0].ikeLifetime = 0;
         },
         -1, 0, "", nullptr},
        {"IKE lifetime 3599", [](sSystemParamsRecord& r) { r.mainSite.site.ikeLifetime = 3599; }, 0,
         IDC_SITES_IKE_LIFETIME, kIkeRange, nullptr},
        {"IKE lifetime 3600", [](sSystemParamsRecord& r) { r.mainSite.site.ikeLifetime = 3600; }, -1, 0, "", nullptr},
        {"IKE lifetime 4294967294", [](sSystemParamsRecord& r) { r.mainSite.site.ikeLifetime = LIFETIME_MAX; }, -1, 0,
         "", nullptr},
        {"IKE lifetime empty", [](sSystemParamsRecord& r) { r.mainSite.site.ikeLifetime = LIFETIME_EMPTY; }, 0,
         IDC_SITES_IKE_LIFETIME, kIkeRange, nullptr},
        {"IP-Sec lifetime 59", [](sSystemParamsRecord& r) { r.regionalSites[1].ipSecLifetime = 59; }, 3,
         IDC_SITES_IPSEC_LIFETIME, kIpSecRange, nullptr},
        {"IP-Sec lifetime 60", [](sSystemParamsRecord& r) { r.mainSite.site.ipSecLifetime = 60; }, -1, 0, "", nullptr},
        {"mask not contiguous", [](sSystemParamsRecord& r) { r.mainSite.site.encDomainPrefixLength = 255; }, 0,
         IDC_SITES_MASK, kContiguous, nullptr},
        {"mask 0.0.0.0", [](sSystemParamsRecord& r) { r.mainSite.site.encDomainPrefixLength = 0; }, 0, IDC_SITES_MASK,
         kContiguous, nullptr},
        {"prefix 33", [](sSystemParamsRecord& r) { r.mainSite.site.encDomainPrefixLength = 33; }, 0, IDC_SITES_MASK,
         kContiguous, nullptr},
        {"prefix 1 with network 0.0.0.0",
         [](sSystemParamsRecord& r) {
             r.mainSite.site.encDomainPrefixLength = 1;
             r.mainSite.site.encDomainNetworkNet = 0;
         },
         -1, 0, "", nullptr},
        {"bad mask while the domain is off",
         [](sSystemParamsRecord& r) {
             // The same 255 is refused in the "mask not contiguous" case. Switching the domain off
             // as well is what makes it acceptable, so both assignments are needed.
             r.mainSite.site.encDomainPrefixLength = 255;
             r.mainSite.site.supportKeyExchangeForSubnets = 0;
         },
         -1, 0, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sSystemParamsRecord record = SampleSystemParamsHost();
        c.change(record);
        // The page reads the record in its constructor, so the change has to be made before this
        // line. With no window there are no controls to load or save, and Validate works on the
        // copy alone.
        CKTRNSitesParamDlg page(SiteArea(record), nullptr, &record, FALSE);
        EXPECT_EQ(page.Validate(), c.failingSite < 0 ? TRUE : FALSE);
        EXPECT_EQ(page.GetSelectedSite(), c.failingSite);
        EXPECT_EQ(page.GetPendingControlId(), c.pendingId);
        EXPECT_EQ(page.GetPendingMessage(), c.pending);
        if (c.after)
            c.after(page.GetCopy());
        EXPECT_EQ(page.GetPendingMessage().find("bad key"), std::string::npos) << "the key is never in a message";
    }
}

TEST(KTRNSitesParamDlg, NetworkOutsideItsMaskOffersTheNetworkOrRefusesWithTheDomainText)
{
    SitesDatabase data;
    for (const int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        sSystemParamsRecord record = SampleSystemParamsHost();
        // This field is held in network order, hence the conversion; the OMC and firewall
        // addresses in the same record are assigned in host order.
        record.mainSite.site.encDomainNetworkNet = HostToNet32(0x0A010203);  // 10.1.2.3 with 255.255.255.0
        SitesPageInSheet s(record);
        RunModal(s.sheet, [&]() {
            ScriptedMessageBoxes boxes(answer);
            EXPECT_FALSE(s.page.Validate());
            ASSERT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().request.caption, "System Parameters");
            EXPECT_EQ(boxes.Last().Buttons(), static_cast<UINT>(MB_YESNO));
            EXPECT_NE(boxes.Last().request.text.find("10.1.2.0"), std::string::npos) << boxes.Last().request.text;
            EXPECT_EQ(s.page.GetSelectedSite(), SITE_INDEX_MAIN) << "the failing site is shown";
            EXPECT_EQ(ComboTexts(s.page).front(), "MAIN SITE: [  0] Central");
            if (answer == IDYES) {
                EXPECT_EQ(AddressOf(s.page, IDC_SITES_NETWORK), 0x0A010200u);
                EXPECT_TRUE(s.page.Validate()) << "confirmed the second time";
            } else {
                EXPECT_EQ(s.page.GetPendingControlId(), IDC_SITES_NETWORK);
                EXPECT_EQ(s.page.GetPendingMessage(), "Encryption Domain Subnet Mask and Network Address do not suit");
                // Validate has only stored this error. The box with the message appears when
                // ShowPendingError is called, and it then replaces the Yes/No question as the last
                // box recorded.
                s.page.ShowPendingError("System Parameters");
                EXPECT_EQ(boxes.Last().request.text, "Encryption Domain Subnet Mask and Network Address do not suit");
            }
            EXPECT_TRUE(ClickButton(s.sheet, IDCANCEL));
        });
    }

    // Without a window there is no control in which to correct the address, so the page shows a
    // message that asks for the change instead of a Yes/No question, and still refuses.
    sSystemParamsRecord record = SampleSystemParamsHost();
    record.mainSite.site.encDomainNetworkNet = HostToNet32(0x0A010203);
    CKTRNSitesParamDlg windowless(SiteArea(record), nullptr, &record, FALSE);
    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(windowless.Validate());
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().request.text,
              "Encryption Domain Subnet Mask and Network Address do not suit\nYou should change System Parameters");
    EXPECT_EQ(boxes.Last().request.caption, "System Parameters");
}

TEST(KTRNSitesParamDlg, AMaskWithAHoleIsKeptForDisplayAndRefusedWhileTheDomainIsOn)
{
    SitesDatabase data;
    sSystemParamsRecord record = SampleSystemParamsHost();
    SitesPageInSheet s(record);
    LogCapture log;
    RunModal(s.sheet, [&]() {
        ScriptedMessageBoxes boxes;
        EXPECT_TRUE(ChooseComboItem(s.page, IDC_SITES_COMBO, 1));
        Ip(s.page, IDC_SITES_MASK).SetAddress(0xFF00FF00);
        // Index 1 was the main site a moment ago and is now the secondary one, because the first
        // choice removed the placeholder. Leaving the main site saves its mask, and index 0 then
        // returns to it.
        EXPECT_TRUE(ChooseComboItem(s.page, IDC_SITES_COMBO, 1));
        EXPECT_TRUE(ChooseComboItem(s.page, IDC_SITES_COMBO, 0));
        EXPECT_EQ(s.page.GetCopy().mainSite.site.encDomainPrefixLength, 255);
        EXPECT_EQ(AddressOf(s.page, IDC_SITES_MASK), 0xFF00FF00u) << "the saved mask is shown again";
        EXPECT_FALSE(s.page.Validate());
        EXPECT_EQ(s.page.GetPendingControlId(), IDC_SITES_MASK);
        EXPECT_EQ(s.page.GetPendingMessage(), kContiguous);
        s.page.ShowPendingError("System Parameters");
        // Exactly one box means that Validate raised none itself and that ShowPendingError raised
        // the one counted here.
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().request.caption, "System Parameters");
        EXPECT_TRUE(ClickButton(s.sheet, IDCANCEL));
    });
    EXPECT_TRUE(log.Has("System Params Version 7, MAIN SITE:  Encryption Domain Subnet is 255, legality: 0-32"));
}

// Every way the key could reach the log is taken while the capture runs: loading it, showing and
// hiding it, typing a new one and failing validation.
TEST(KTRNSitesParamDlg, ThePreSharedKeyIsMaskedUntilAskedForAndNeverLogged)
{
    SitesDatabase data;
    sSystemParamsRecord record = SampleSystemParamsHost();
    record.mainSite.site.encDomainPrefixLength = 200;  // makes the page log while the key is shown
    SitesPageInSheet s(record);
    LogCapture log;
    RunModal(s.sheet, [&]() {
        ScriptedMessageBoxes boxes;
        EXPECT_TRUE(ChooseComboItem(s.page, IDC_SITES_COMBO, 1));
        EXPECT_EQ(ControlText(s.page, IDC_SITES_KEY), "Main-Key.1");
        EXPECT_TRUE(KeyMasked(s.page));
        EXPECT_TRUE(ClickButton(s.page, IDC_SITES_SHOW_KEY));
        EXPECT_FALSE(KeyMasked(s.page));
        SaveScreenshot(s.sheet, "sites_page_key_shown");
        EXPECT_TRUE(ClickButton(s.page, IDC_SITES_SHOW_KEY));
        EXPECT_TRUE(KeyMasked(s.page));
        // The blank makes the key illegal, so Validate has to refuse while a freshly typed secret
        // is in the control.
        TypeText(s.page, IDC_SITES_KEY, "Secret Key");
        EXPECT_FALSE(s.page.Validate());
        EXPECT_TRUE(ClickButton(s.sheet, IDCANCEL));
    });
    // Without at least one captured line the loop below would pass without checking anything. The
    // out-of-range prefix set at the start is there to produce such lines.
    ASSERT_FALSE(log.Lines().empty());
    for (const std::string& line : log.Lines()) {
        EXPECT_EQ(line.find("Main-Key"), std::string::npos) << line;
        // Searching for the first word also catches the corrected form, in which the blank has
        // become a dash.
        EXPECT_EQ(line.find("Secret"), std::string::npos) << line;
    }
}

// The page settles its regional sites while it is constructed: it keeps the record's sites, adds
// one for a region that has units, and adds one for the default region if the database holds it.
// Slots are given up only when all 20 are taken, and only if their region has no unit.
TEST(KTRNSitesParamDlg, RegionsWithUnitsGetSitesAndAFullListGivesUpOnlyUnusedRegions)
{
    struct Case {
        const char* what;
        int slots;                 // regional sites in the record: region ids 101, 102, ...
        std::vector<int> unused;   // of those, the regions no unit lies in
        std::vector<WORD> expect;  // region ids (host order) of the slots afterwards
        bool refusedLine;
        bool defaultRegion;  // the database holds the default region, which always gets a site
    };
    std::vector<WORD> full(20);
    for (int i = 0; i < 20; ++i)
        full[i] = static_cast<WORD>(101 + i);
    // Regions 105 and 110 are unused, but one free slot is enough. Slot 4, which held 105, takes
    // over region 120 from slot 19, and slot 19 goes to South, region 2. Region 110 keeps its site
    // although no unit lies in it.
    std::vector<WORD> dropped = full;
    dropped[4] = 120;
    dropped[19] = 2;
    const WORD defaultRegionHost = NetToHost16(DEFAULT_REGION_ID_RAW);
    const Case cases[] = {
        {"room left: the used region is added", 2, {}, {101, 102, 2}, false, false},
        {"the default region is added without units", 2, {}, {101, 102, 2, defaultRegionHost}, false, true},
        {"full: the first unused region's slot takes slot 19", 20, {105, 110}, dropped, false, false},
        {"full of used regions: the new region is refused", 20, {}, full, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SitesDatabase data(c.defaultRegion);
        data.PlaceUnit(1, Id(2));  // region South has a unit; North has none
        sSystemParamsRecord record = SampleSystemParamsHost();
        record.regionalSitesNum = static_cast<WORD>(c.slots);
        for (int i = 0; i < c.slots; ++i) {
            const WORD region = static_cast<WORD>(101 + i);
            // Slot 1 serves as the pattern, so each slot starts as a filled site and only its
            // region id differs. Slot 1 gets a new id during the loop, which does no harm because
            // every copy has its id overwritten on the next line.
            record.regionalSites[i] = record.regionalSites[1];
            record.regionalSites[i].regionIdNet = Id(region);
            data.AddRegion(region, ("Region" + std::to_string(region)).c_str());
            bool unused = false;
            for (int u : c.unused)
                unused = unused || u == region;
            if (!unused)
                data.PlaceUnit(static_cast<WORD>(region), Id(region));
        }
        LogCapture log;
        // The capture must already be running, because the refusal is logged while the constructor
        // builds the site list.
        CKTRNSitesParamDlg page(SiteArea(record), nullptr, &record, FALSE);
        std::vector<WORD> regions;
        for (int i = 0; i < page.GetRegionalCount(); ++i)
            regions.push_back(NetToHost16(page.GetCopy().regionalSites[i].regionIdNet));
        EXPECT_EQ(regions, c.expect);
        EXPECT_EQ(page.GetCopy().regionalSitesNum, c.expect.size());
        EXPECT_EQ(log.Has("Regional site of region South not added: all 20 regional sites are in use"), c.refusedLine);
        if (c.slots == 2) {
            // Slots 0 and 1 are copies of a filled site, so the new site in slot 2 must not take
            // its addresses from its neighbours.
            const sRegionalSite& added = page.GetCopy().regionalSites[2];
            EXPECT_EQ(DWORD{added.firewallIp}, 0u) << "a new site starts empty";
            EXPECT_EQ(added.sipProxy[0], 0);
        }
    }
}

// Opens the page on a unit's own copy of the parameters and follows the request to a simulated
// unit on loopback. The messenger is not passed to the page, so it has to exist with its socket
// open before the button is clicked.
TEST(KTRNSitesParamDlg, AUnitsOwnCopyMarksItsActiveProxyAndAsksTheUnitToMakeTheRegionalProxyActive)
{
    SitesDatabase data;
    peers::SimulatedUnit unit(peers::LoopbackAddressFor("KTRNSitesParamDlg.ActiveProxy"));
    ASSERT_TRUE(unit.Listening());
    Udp_messanger messenger{UDP_MESSANGER_UNITS};
    ASSERT_TRUE(messenger.OpenSocket(0));

    sSystemParamsRecord record = SampleSystemParamsHost();
    record.regionalSitesNum = 1;
    DBConfigUpdate unitRecord{};
    unitRecord.ipAddress = NetToHost32(unit.Address());  // host order while the unit's sheet is open
    // Written through the byte offset in the unit's record; the page reads it and marks the
    // matching combo entry, here the secondary site.
    reinterpret_cast<BYTE*>(&unitRecord)[GU_ACTIVE_PROXY_OFFSET] = ACTIVE_PROXY_SECONDARY;
    SitesPageInSheet s(record, &unitRecord, TRUE);
    RunModal(s.sheet, [&]() {
        // In this mode the entries carry neither region nor site names, and although the database
        // holds the default region, no site is added: the list keeps the single regional site of
        // the record.
        EXPECT_EQ(ComboTexts(s.page),
                  (std::vector<std::string>{"Select Site ...", "MAIN SITE: ",
                                            "SECONDARY SITE: *CURRENTLY THE ACTIVE PROXY* ", "REGIONAL SITE: "}));
        EXPECT_TRUE(ChooseComboItem(s.page, IDC_SITES_COMBO, 3));
        EXPECT_TRUE(s.page.GetDlgItem(IDC_SITES_SET_REGIONAL_ACTIVE)->IsWindowVisible());
        ScriptedMessageBoxes boxes;
        EXPECT_TRUE(ClickButton(s.page, IDC_SITES_SET_REGIONAL_ACTIVE));
        // The datagram arrives independently of the click, so the test waits for it before reading
        // its bytes.
        ASSERT_TRUE(unit.WaitForDatagrams(1));
        // The explicit length of 8 is needed because the message contains zero bytes; built from
        // the literal alone, the string would end after the third byte.
        EXPECT_EQ(unit.Datagrams().at(0).bytes, std::string("\x08\x09\x03\x00\x00\x00\x00\x00", 8));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().request.caption, "Active proxy setting");
        EXPECT_EQ(boxes.Last().request.text, "Your request to change active proxy sent successfully.\nTo check status "
                                             "of your request reopen this dialog in about 5 minutes.");
        EXPECT_EQ(boxes.Last().Icon(), 0u);
        SaveScreenshot(s.sheet, "sites_page_unit_copy");
        EXPECT_TRUE(ClickButton(s.sheet, IDCANCEL));
    });
    messenger.CloseSocket();
}

// The field has 20 bytes, which leaves 19 characters and a terminator. A longer name is cut
// without a warning, while a replaced character does bring one. The two UTF-8 bytes of the
// u-umlaut count as one character and give one dash, and the blank gives another. Cancelling keeps
// "North".
TEST(KTRNSitesParamDlg, ChangeNameKeepsNineteenLegalCharactersAndRebuildsTheEntry)
{
    struct Case {
        const char* typed;
        const char* stored;
        bool warned;
        int answer;
    };
    const Case cases[] = {
        {"Eastern", "Eastern", false, IDOK},
        {"A-very-long-site-name-of-36-characters", "A-very-long-site-na", false, IDOK},
        {"bad/name..x", "bad-name..x", true, IDOK},
        {"Z\xC3\xBCrich Nord", "Z-rich-Nord", true, IDOK},  // one character, one -
        {"", "", false, IDOK},
        {"Ignored", "North", false, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SitesDatabase data;
        sSystemParamsRecord record = SampleSystemParamsHost();
        // The sheet is closed with OK even in the case where the name dialog is cancelled, so the
        // shown site is saved every time and the prefix changes along with, or without, the name.
        GoldenBytes expected = NetworkImage(record);
        expected.Text(Regional(1) + kName, 20, c.stored);
        // The shown site is saved from the controls: its blank mask (prefix 0) reads back as "not contiguous".
        expected.U8(Regional(1) + kPrefix, 255);
        SitesPageInSheet s(record);
        RunModal(s.sheet, [&]() {
            ScriptedMessageBoxes boxes;
            EXPECT_FALSE(s.page.GetDlgItem(IDC_SITES_CHANGE_NAME)->IsWindowVisible()) << "the template hides it";
            EXPECT_TRUE(ChooseComboItem(s.page, IDC_SITES_COMBO, 4));
            // The script has to be in place before the command is sent, because the name dialog
            // opens and closes inside SendMessage.
            ScriptNextModal(IDD_CHANGE_NAME, [&](CDialog& dialog) {
                EXPECT_EQ(ControlText(dialog, IDC_CHANGE_NAME_EDIT), "North");
                TypeText(dialog, IDC_CHANGE_NAME_EDIT, c.typed);
                if (std::string(c.typed) == "Eastern")
                    SaveScreenshot(dialog, "change_name_dialog");
                EXPECT_TRUE(ClickButton(dialog, c.answer));
            });
            // Sends the button's click notification directly to the page, since the button is
            // hidden and cannot be clicked like a visible one.
            s.page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SITES_CHANGE_NAME, BN_CLICKED), 0);
            // North was chosen as index 4 and is now 3, as the placeholder has gone. The entry is
            // rebuilt in place and stays selected, so the shown site does not change.
            EXPECT_EQ(ComboTexts(s.page).at(3), std::string("REGIONAL SITE: [North] ") + c.stored);
            EXPECT_EQ(static_cast<CComboBox*>(s.page.GetDlgItem(IDC_SITES_COMBO))->GetCurSel(), 3);
            EXPECT_EQ(boxes.Count(), c.warned ? 1u : 0u);
            if (c.warned) {
                EXPECT_EQ(boxes.Last().request.caption, "Change Name");
            }
            EXPECT_TRUE(ClickButton(s.sheet, IDOK));
        });
        EXPECT_TRUE(SameBytes(expected.bytes(), NetworkImage(record).bytes()));
    }
}

// The terminator is written after the copied characters, so a buffer needs one byte more than the
// maximum: 7 is the most that fits in these 8 bytes. Filling with 'x' first makes a missing
// terminator visible.
TEST(ChangeNameDlg, CopyNameCopiesAtMostTheMaximumAndTerminates)
{
    CChangeNameDlg dialog(std::string("Eastern"), nullptr);
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    dialog.CopyName(buffer, 4);
    EXPECT_STREQ(buffer, "East");
    dialog.CopyName(buffer, 7);
    EXPECT_STREQ(buffer, "Eastern");
    dialog.CopyName(nullptr, 4);  // nothing to copy into: nothing happens
}

// CollectProtectedChanges returns true when no OMC address differs, and otherwise names each one
// that does. RestoreProtectedFields then puts back the original addresses.
TEST(KTRNSitesParamDlg, ChangedOmcAddressesAreProtectedAndCanBeRestored)
{
    SitesDatabase data;
    sSystemParamsRecord record = SampleSystemParamsHost();
    SitesPageInSheet s(record);
    RunModal(s.sheet, [&]() {
        std::vector<std::string> changes;
        EXPECT_TRUE(s.page.CollectProtectedChanges(changes));
        EXPECT_TRUE(changes.empty());
        EXPECT_TRUE(ChooseComboItem(s.page, IDC_SITES_COMBO, 1));
        Ip(s.page, IDC_SITES_OMC_IP).SetAddress(0x0A000107);
        EXPECT_TRUE(ChooseComboItem(s.page, IDC_SITES_COMBO, 1));
        Ip(s.page, IDC_SITES_OMC_IP).SetAddress(0x0A000207);
        EXPECT_FALSE(s.page.CollectProtectedChanges(changes));
        EXPECT_EQ(changes, (std::vector<std::string>{"VELDRAN Sites Parameters, Main Site, OMC IP",
                                                     "VELDRAN Sites Parameters, Secondary Site, OMC IP"}));
        EXPECT_TRUE(s.page.RestoreProtectedFields());
        EXPECT_EQ(AddressOf(s.page, IDC_SITES_OMC_IP), 0x0A000205u) << "the shown site is reloaded";
        // Emptied so that the next check sees only what the second call reports.
        changes.clear();
        EXPECT_TRUE(s.page.CollectProtectedChanges(changes));
        EXPECT_TRUE(changes.empty());
        EXPECT_TRUE(ClickButton(s.sheet, IDCANCEL));
    });
}

// The site can still be chosen and its values are loaded, so view-only affects editing and not
// display. The encryption-domain check box is covered as well, since it would otherwise enable the
// mask and network fields.
TEST(KTRNSitesParamDlg, ViewOnlyShowsASiteWithEveryFieldDisabled)
{
    SitesDatabase data;
    sSystemParamsRecord record = SampleSystemParamsHost();
    SitesPageInSheet s(record, nullptr, FALSE, true);
    RunModal(s.sheet, [&]() {
        EXPECT_TRUE(ChooseComboItem(s.page, IDC_SITES_COMBO, 1));
        EXPECT_EQ(AddressOf(s.page, IDC_SITES_FIREWALL), 0x0A0001FEu);
        for (int id : {IDC_SITES_OMC_IP, IDC_SITES_SIP_PROXY, IDC_SITES_FIREWALL, IDC_SITES_MASK, IDC_SITES_NETWORK,
                       IDC_SITES_IKE_LIFETIME, IDC_SITES_IPSEC_LIFETIME, IDC_SITES_KEY, IDC_SITES_ENC_DOMAIN})
            EXPECT_FALSE(Enabled(s.page, id)) << id;
        EXPECT_TRUE(ClickButton(s.sheet, IDCANCEL));
    });
}

// The received record is a separate object whose version and main firewall differ.
// UpdateFromRecord refreshes the page's copy and the controls of the site on screen, but the
// record the page was opened on keeps its old firewall address.
TEST(KTRNSitesParamDlg, ANewRecordReplacesTheCopyAndReloadsTheShownSite)
{
    SitesDatabase data;
    sSystemParamsRecord record = SampleSystemParamsHost();
    sSystemParamsRecord received = record;
    received.versionNumber = 8;
    received.mainSite.site.firewallIp = 0x0A0001FD;
    SitesPageInSheet s(record);
    RunModal(s.sheet, [&]() {
        EXPECT_TRUE(ChooseComboItem(s.page, IDC_SITES_COMBO, 1));
        s.page.UpdateFromRecord(SiteArea(received), &received);
        EXPECT_EQ(AddressOf(s.page, IDC_SITES_FIREWALL), 0x0A0001FDu);
        EXPECT_EQ(ControlText(s.page, IDC_SITES_VERSION), "8");
        EXPECT_TRUE(ClickButton(s.sheet, IDCANCEL));
    });
    EXPECT_EQ(record.mainSite.site.firewallIp, 0x0A0001FEu) << "the record waits for OK";
}

// An empty text has its own marker value instead of reading as 0. Larger numbers wrap at 32 bits:
// 4294967296 is 2^32 and gives 0, and one more gives 1.
TEST(KTRNSitesParamDlg, LifetimeTextsReadBackAsTheUnitExpects)
{
    EXPECT_EQ(LifetimeFromText(""), LIFETIME_EMPTY);
    EXPECT_EQ(LifetimeFromText("3600"), 3600u);
    EXPECT_EQ(LifetimeFromText("4294967296"), 0u) << "modulo 2^32";
    EXPECT_EQ(LifetimeFromText("4294967297"), 1u);
    // The limits passed in do not clamp the text: 59 is below the minimum of 60 and is still shown
    // as 59, so the user sees the value that validation refuses.
    EXPECT_EQ(LifetimeText(59, 60, LIFETIME_MAX), "59");
    EXPECT_EQ(LifetimeText(4294967295u, 60, LIFETIME_MAX), "4294967295");
}

// The sample has two regional sites, so South becomes the third, at Regional(2) = 286 + 2 * 98 =
// 482. The count must grow with it, or the new site would not be part of the record's list.
TEST(KTRNSitesParamDlg, ANewRegionalSiteReachesTheRecordWithItsCountOnOk)
{
    SitesDatabase data;
    data.PlaceUnit(1, Id(2));  // South has a unit but no site yet
    sSystemParamsRecord record = SampleSystemParamsHost();
    GoldenBytes expected = NetworkImage(record);
    expected.U16BE(280, 3);
    expected.Raw(Regional(2), {0x00, 0x02});  // the region id as the database keys it
    expected.Text(Regional(2) + kProxy, 24, "10.0.5.10");
    expected.Text(Regional(2) + kKey, 20, "Main-Key.1");  // key and lifetimes follow the main site
    expected.U32BE(Regional(2) + kIke, 7200);
    expected.U32BE(Regional(2) + kIpSec, 600);
    expected.U8(Regional(2) + kPrefix, 255);  // shown with a blank mask

    SitesPageInSheet s(record);
    RunModal(s.sheet, [&]() {
        EXPECT_EQ(ComboTexts(s.page).back(), "REGIONAL SITE: [South] ");
        // Visiting the main site first matters: its key and lifetimes are passed on to the other
        // sites when it is left, and the new site starts without any. Index 4 is South, after
        // main, secondary, default region and North.
        EXPECT_TRUE(ChooseComboItem(s.page, IDC_SITES_COMBO, 1));
        EXPECT_TRUE(ChooseComboItem(s.page, IDC_SITES_COMBO, 4));
        Ip(s.page, IDC_SITES_SIP_PROXY).SetAddress(0x0A00050A);
        EXPECT_TRUE(s.page.Validate()) << s.page.GetPendingMessage();
        EXPECT_TRUE(ClickButton(s.sheet, IDOK));
    });
    EXPECT_TRUE(SameBytes(expected.bytes(), NetworkImage(record).bytes()));
}
