// The GU release load through the real program: the simulated OMC logs the user in, lists its releases, and relays
// the acknowledges and completions of four units (one of them failing); the window is the real one, reached by the
// OMC link's group dispatcher. In direct mode four simulated units answer the datagrams themselves. The result is
// saved and read back with an independent workbook reader.
#include "AppTestSupport.h"
#include "MainWindowFixture.h"

#include "baselib/omc_errors.h"
#include "controls/DateTimeDlg.h"

#include "database/TerritoryFixture.h"
#include "peers/SimulatedOmc.h"
#include "peers/SimulatedUnit.h"
#include "platform/FileDialog.h"
#include "support/RunPython.h"
#include "support/Screenshot.h"
#include "sysload/ReleaseLoadDlg.h"

#include <arpa/inet.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace mainwindowtest {
namespace {

using namespace fixture;

// The four units are 61 to 64. All of these fit in one byte, so a script can recognise a unit by
// the low byte of its two-byte id.
constexpr WORD kFirstUnit = 61;
// The result byte is signed: -2 travels as 0xFE, and the expected error text is looked up with the
// same -2.
constexpr signed char kFailure = -2;

// The explicit length of 4 keeps the zero bytes, which a plain C string would end at: 1 becomes 00
// 00 00 01.
std::string Be32(std::uint32_t value)
{
    const std::uint32_t net = htonl(value);
    return std::string(reinterpret_cast<const char*>(&net), 4);
}

// Pads with NULs to the fixed 20-byte field. A longer text would be cut at 20, so the fields after
// it keep their offsets.
std::string Name(const std::string& text)
{
    std::string field = text;
    field.resize(20, '\0');
    return field;
}

// An answer of group 14: name, overall status at 32, entries (id and result) from 41.
std::string LoadAnswer(int id, signed char status, const std::vector<std::pair<std::string, signed char>>& entries)
{
    // The group, the id, a 3 and five zeros make the eight-byte header, so the name starts at
    // offset 8 as it does in the requests.
    std::string body{14, static_cast<char>(id), 3, 0, 0, 0, 0, 0};
    // The offsets add up as 8 + 20 for the name and 4 zeros, which puts the status at 32. Four
    // more zeros bring the count to 37 and the entries to 41.
    body += Name("R5.0") + std::string(4, '\0') + std::string(1, static_cast<char>(status)) + std::string(4, '\0');
    body += Be32(static_cast<std::uint32_t>(entries.size()));
    for (const auto& [idNet, result] : entries)
        body += idNet + std::string(1, static_cast<char>(result));
    return body;
}

// The ids (as sent, network order) of a download or activation request.
std::vector<std::string> RequestIds(const std::string& body, std::size_t countAt)
{
    // The ids stay as raw two-byte strings, so they can be put back into an answer without any
    // conversion.
    std::vector<std::string> ids;
    // A body too short to hold the count gives an empty list instead of a read past its end.
    if (body.size() < countAt + 4)
        return ids;
    // The count is copied out bytewise because its offset, 73 for instance, need not be aligned
    // for a 32-bit read.
    std::uint32_t count = 0;
    std::memcpy(&count, body.data() + countAt, 4);
    count = ntohl(count);
    // The loop ends at the count or at the last complete id, whichever comes first, so a count
    // larger than the body only yields fewer ids. With the count at 73, four ids lie at 77, 79, 81
    // and 83 of an 85-byte body.
    for (std::uint32_t i = 0; i < count && countAt + 4 + 2 * i + 2 <= body.size(); ++i)
        ids.push_back(body.substr(countAt + 4 + 2 * i, 2));
    return ids;
}

// Each test scripts its peers, opens and logs in the main window, adds the units and only then
// opens the release window, whose rows come from that database. The helpers take the dialog as an
// argument because its singleton exists only between OpenReleaseLoad and CloseReleaseLoadDlg.
class ReleaseLoadRoadTest : public MainWindowFixture {
protected:
    // The OMC lists one release and relays each unit's acknowledge and completion; the unit 63 fails its download.
    void ScriptOmc(peers::SimulatedOmc& omc)
    {
        // The strings returned for one request are its answers in sending order. Frames outside
        // group 14, the login among them, get nothing from this script.
        omc.SetScript([](const peers::ReceivedFrame& frame) -> std::vector<std::string> {
            if (frame.Group() != 14)
                return {};
            if (frame.Id() == 4) {
                // Bytes 8 and 9 hold the number 1, and one 20-byte name with a trailing byte of 1
                // follows. This is the single release OpenReleaseLoad waits for.
                std::string list{14, 4, 3, 0, 0, 0, 0, 0, 0, 1};
                return {peers::Frame(list + Name("R5.0") + std::string(1, '\1'))};
            }
            std::vector<std::string> answers;
            if (frame.Id() == 7 || frame.Id() == 12) {
                const bool download = frame.Id() == 7;
                // The count of units stands at 73 in a download request, behind the FTP fields,
                // and at 38 in an activation request.
                const auto ids = RequestIds(frame.body, download ? 73 : 38);
                std::vector<std::pair<std::string, signed char>> acks;
                for (const std::string& id : ids)
                    acks.emplace_back(id, 0);
                // One acknowledge covers all the requested ids with result 0. It has the id 8 for
                // request 7 and the id 13 for request 12.
                answers.push_back(peers::Frame(LoadAnswer(download ? 8 : 13, 0, acks)));
                for (const std::string& id : ids) {
                    // The second byte of a network-order id is its low byte, so this picks 61 + 2
                    // = 63. The failure is limited to downloads, which is why the later activation
                    // can reach 4 out of 4.
                    const bool failing = download && static_cast<unsigned char>(id[1]) == kFirstUnit + 2;
                    if (download)
                        answers.push_back(peers::Frame(LoadAnswer(7, 0, {{id, 0}})));
                    // The closing answer for each unit is 9 for a download and 12 for an
                    // activation. In a download it follows a successful 7 for the same unit, so
                    // unit 63 fails only at the last step.
                    answers.push_back(peers::Frame(LoadAnswer(download ? 9 : 12, 0, {{id, failing ? kFailure : 0}})));
                }
            }
            return answers;
        });
    }

    // Four units of the Aspen PSAP on their own loopback addresses, known to the unit store.
    void AddFourUnits(const std::vector<std::uint32_t>& addresses)
    {
        // The territory has to exist first, because the units are then placed in its Aspen PSAP.
        BuildTerritory(Db());
        for (int i = 0; i < 4; ++i) {
            // Resource ids run from 160 to 163 beside the unit numbers 61 to 64, so a mix-up of
            // the two numbers would show in the requests.
            const WORD unit = static_cast<WORD>(kFirstUnit + i);
            const std::string ip = peers::AddressText(addresses[i]);
            AddTerritoryResource(Db(), static_cast<WORD>(160 + i), unit, ("Load" + std::to_string(i)).c_str(),
                                 ip.c_str(), RESOURCE_TYPE_RADIO, Territory(kAspen, kAlpha, kNorth, kFire),
                                 RESOURCE_ON_LINE, RADIO_TYPE_NONE, kDispatchHost);
            // The unit store gets the same number and address as the resource, so both sources
            // agree about each unit.
            Db().InsertGuIntoGUDB(Unit(unit, ip.c_str()));
        }
    }

    // Returns null when no window came up. A function with a return value cannot use ASSERT, so
    // the callers make that check fatal. The release list comes from the simulated OMC in both
    // modes, so ScriptOmc and LogIn must have run before.
    CReleaseLoadDlg* OpenReleaseLoad(bool viaOmc)
    {
        EXPECT_TRUE(OpenReleaseLoadDlg(&Db(), FALSE, FALSE, nullptr, ResourceDBIter{}, FALSE));
        CReleaseLoadDlg* dialog = GetReleaseLoadDlgInstance();
        if (dialog == nullptr)
            return nullptr;
        // The opener's caller chooses the mode; the window starts direct.
        if (viaOmc)
            dialog->ChangeMode(TRUE);
        EXPECT_TRUE(PumpUntil([&] { return dialog->VersionList().GetItemCount() == 1; }, 10000));
        EXPECT_EQ(StatusText(*dialog), "\n1 Release(s) found.");
        return dialog;
    }

    // Checks the rows present at the time of the call, so the units must be listed already.
    void CheckAll(CReleaseLoadDlg& dialog)
    {
        for (int row = 0; row < dialog.GUList().GetItemCount(); ++row)
            dialog.GUList().SetCheck(row, TRUE);
    }

    // Rows are found by the unit number in network order, hence the htons. A missing row gives a
    // marker text, which makes the comparison fail readably.
    std::string StatusCell(CReleaseLoadDlg& dialog, WORD unit)
    {
        const int row = dialog.Control().FindRow(htons(unit));
        return row < 0 ? std::string("(no row)") : dialog.GUList().GetItemText(row, SL_COL_STATUS);
    }

    std::string StatusText(CReleaseLoadDlg& dialog)
    {
        std::string text;
        dialog.GetDlgItemText(IDC_SL_STATUS, text);
        return text;
    }
};

// The units have addresses but no simulated peers here, since the OMC's script answers for them.
// The activation reuses the window and the checked rows left by the download.
TEST_F(ReleaseLoadRoadTest, DownloadAndActivationThroughTheOmcWithOneUnitFailing)
{
    peers::SimulatedOmc omc(peers::LoopbackAddressFor(TestName() + ".omc"));
    ASSERT_TRUE(omc.Listening());
    ScriptOmc(omc);
    MakeWindow();
    OpenWindow();
    LogIn(omc.Address());
    // A fatal assertion inside LogIn leaves only LogIn, so the test has to stop itself here.
    if (HasFatalFailure())
        return;
    std::vector<std::uint32_t> addresses;
    for (int i = 0; i < 4; ++i)
        addresses.push_back(peers::LoopbackAddressFor(TestName() + ".unit" + std::to_string(i)));
    AddFourUnits(addresses);

    CReleaseLoadDlg* dialog = OpenReleaseLoad(true);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->GUList().GetItemCount(), 4);
    CheckAll(*dialog);

    dialog->OnButtonDownload();
    // State 11 goes with the text "Operation Completed." and is reached although one unit fails. A
    // timeout prints the status text to show how far the operation came.
    ASSERT_TRUE(PumpUntil([&] { return dialog->Control().m_nState == 11; }, 15000)) << StatusText(*dialog);
    EXPECT_EQ(StatusText(*dialog), "3 out of 4 units have successfully downloaded release\nOperation Completed.");
    for (WORD unit : {61, 62, 64})
        EXPECT_EQ(StatusCell(*dialog, unit), "Completed") << unit;
    EXPECT_EQ(StatusCell(*dialog, 63), "Failed: " + GetOMCErrorString(kFailure));
    // The request as the OMC received it: name, no FTP site, the four ids.
    std::string download;
    for (const peers::ReceivedFrame& frame : omc.Frames())
        if (frame.Group() == 14 && frame.Id() == 7)
            download = frame.body;
    // The count at 73 ends at 77, and four two-byte ids add 8, which makes 85 bytes.
    ASSERT_EQ(download.size(), 77u + 8u);
    EXPECT_EQ(download.substr(8, 20), Name("R5.0"));
    // These 36 bytes are the FTP address (4), user (16) and password (16) that a direct download
    // fills in.
    EXPECT_EQ(download.substr(33, 36), std::string(36, '\0'));
    EXPECT_EQ(RequestIds(download, 73).size(), 4u);

    // The result, saved and read back.
    const std::string saved = (root / "saved-report.xlsx").string();
    auto files = std::make_shared<ScriptedFileDialogs>();
    files->answers.push_back(saved);
    auto previous = SetFileDialogService(files);
    dialog->OnButtonSave();
    // The earlier service is put back before the assertions, so a fatal one cannot leave the
    // scripted dialogs installed for later tests.
    SetFileDialogService(previous);
    ASSERT_EQ(files->requests.size(), 1u);
    EXPECT_NE(files->requests[0].fileName.find("SystemLoadStatus_"), std::string::npos) << files->requests[0].fileName;
    // Each row prints as its cells joined by bars, with empty cells as nothing, so the searches
    // below can match neighbouring cells.
    const std::string book = RunPython("import sys, openpyxl\n"
                                       "book = openpyxl.load_workbook(open(sys.argv[1], 'rb'))\n"
                                       "for row in book.worksheets[0].iter_rows(values_only=True):\n"
                                       "    print('|'.join('' if v is None else str(v) for v in row))\n",
                                       saved);
    EXPECT_NE(book.find("GU SW Release Load|R5.0|3 out of 4 units"), std::string::npos) << book;
    EXPECT_NE(book.find("|63|"), std::string::npos) << book;
    EXPECT_NE(book.find("Failed: "), std::string::npos) << book;
    SaveScreenshot(*dialog, "release-load-download");

    // Activation at once (the date picker answered with a time already past).
    ScriptNextModal(IDD_DATE_TIME, [](CDialog& shown) { ClickButton(shown, IDOK); });
    // The date picker runs as a modal dialog inside this call, so its answer had to be scripted
    // beforehand.
    dialog->OnButtonActivate();
    // The failed state 12 ends the wait as well, so a failure shows up in the status text
    // comparison and not as a bare timeout.
    ASSERT_TRUE(PumpUntil([&] { return dialog->Control().m_nState == 11 || dialog->Control().m_nState == 12; }, 15000));
    EXPECT_EQ(StatusText(*dialog),
              "4 out of 4 units have successfully received activation command\nOperation Completed.");
    std::string activation;
    for (const peers::ReceivedFrame& frame : omc.Frames())
        if (frame.Group() == 14 && frame.Id() == 12)
            activation = frame.body;
    // The count at 38 ends at 42, and four two-byte ids bring the body to 50 bytes.
    ASSERT_EQ(activation.size(), 42u + 8u);
    EXPECT_EQ(activation.substr(8, 20), Name("R5.0"));
    EXPECT_EQ(activation.substr(30, 4), Be32(0));  // a time already past: at once
    EXPECT_EQ(RequestIds(activation, 38).size(), 4u);
    CloseReleaseLoadDlg();
    EXPECT_EQ(GetReleaseLoadDlgInstance(), nullptr);
}

// Directly: the operator gives the FTP site once, each unit gets a datagram naming only itself and answers it.
TEST_F(ReleaseLoadRoadTest, DirectDownloadOverUdpToFourUnits)
{
    // An OMC is needed in direct mode too, for the login and the release list. The download itself
    // bypasses it.
    peers::SimulatedOmc omc(peers::LoopbackAddressFor(TestName() + ".omc"));
    ASSERT_TRUE(omc.Listening());
    ScriptOmc(omc);
    MakeWindow();
    OpenWindow();
    LogIn(omc.Address());
    if (HasFatalFailure())
        return;
    std::vector<std::unique_ptr<peers::SimulatedUnit>> units;
    std::vector<std::uint32_t> addresses;
    for (int i = 0; i < 4; ++i) {
        addresses.push_back(peers::LoopbackAddressFor(TestName() + ".unit" + std::to_string(i)));
        units.push_back(std::make_unique<peers::SimulatedUnit>(addresses.back()));
        ASSERT_TRUE(units.back()->Listening());
        const bool failing = i == 2;
        // The flag is captured by value because the script runs when a datagram arrives, long
        // after this loop pass has ended.
        units.back()->SetDatagramScript([failing](const peers::ReceivedDatagram& datagram) -> std::vector<std::string> {
            if (datagram.Group() != 14 || datagram.Id() != 5 || datagram.bytes.size() < 79)
                return {};
            // A request for one unit is 73 + 4 + 2 = 79 bytes long, so its only id stands at 77.
            // The size check above keeps this read inside the datagram.
            const std::string id = datagram.bytes.substr(77, 2);
            // The unit itself sends the acknowledge 6, the successful 5 and the closing 9. The
            // third unit, 63, reports its failure only in the 9.
            return {LoadAnswer(6, 0, {{id, 0}}), LoadAnswer(5, 0, {{id, 0}}),
                    LoadAnswer(9, 0, {{id, failing ? kFailure : 0}})};
        });
    }
    AddFourUnits(addresses);
    CReleaseLoadDlg* dialog = OpenReleaseLoad(false);
    ASSERT_NE(dialog, nullptr);
    CheckAll(*dialog);

    const std::uint32_t ftpNet = peers::LoopbackAddressFor(TestName() + ".ftp");
    // The connect dialog's answer must be ready before the button is pressed. The password has 15
    // characters, the most that leaves room for a NUL in its 16-byte field.
    ScriptConnectDialog(ftpNet, "loader", "pw-15-chars-max");
    dialog->OnButtonDownload();
    ASSERT_TRUE(PumpUntil([&] { return dialog->Control().m_nState == 11; }, 15000)) << StatusText(*dialog);
    EXPECT_EQ(StatusText(*dialog), "3 out of 4 units have successfully downloaded release\nOperation Completed.");
    EXPECT_EQ(StatusCell(*dialog, kFirstUnit + 2).rfind("Failed: ", 0), 0u);
    for (int i = 0; i < 4; ++i) {
        const auto datagrams = units[i]->Datagrams();
        // Exactly one datagram per unit shows that no unit was sent a neighbour's request or a
        // repeat.
        ASSERT_EQ(datagrams.size(), 1u) << i;
        const std::string& request = datagrams[0].bytes;
        ASSERT_EQ(request.size(), 79u);
        // The address is already in network order, so its bytes are compared as they lie in
        // memory.
        EXPECT_EQ(request.substr(33, 4), std::string(reinterpret_cast<const char*>(&ftpNet), 4));
        // Name pads to 20 bytes, and the FTP user field holds 16, so the padded text is cut to
        // fit.
        EXPECT_EQ(request.substr(37, 16), Name("loader").substr(0, 16));
        EXPECT_EQ(request.substr(53, 16), std::string("pw-15-chars-max") + '\0');
        const std::string idNet{0, static_cast<char>(kFirstUnit + i)};
        // A count of 1 and the unit's own id end the request: for unit 63 the bytes are 0 0 0 1 0
        // 63.
        EXPECT_EQ(request.substr(73, 6), Be32(1) + idNet);
    }
    CloseReleaseLoadDlg();
}

}  // namespace
}  // namespace mainwindowtest
