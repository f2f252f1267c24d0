// The connections view over a database of its own: the row kinds (two radios, a one-way talk path, a SIP call that
// uses a radio), the total, and a talk-path change while real-time update is off.
#include "app/ConnectionsViewDlg.h"
#include "database/ByteOrder.h"
#include "database/RoutingTblIterator.h"
#include "support/DialogDriver.h"
#include "support/MouseDriver.h"
#include "support/ScriptedMessageBoxes.h"

#include <arpa/inet.h>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

class ConnectionsViewTest : public ::testing::Test {
protected:
    // Four resources and three talk paths: radios 1 and 2 are joined both ways, desk 3 to desk 4
    // one way. The SIP line is stored at desk 4 and uses radio 1, so it gives two rows in the
    // view, one for the radio and one for the desk.
    void SetUp() override
    {
        Add(1, "Radio A", RESOURCE_TYPE_RADIO);
        Add(2, "Radio B", RESOURCE_TYPE_RADIO);
        Add(3, "Desk C", RESOURCE_TYPE_WS);
        Add(4, "Desk D", RESOURCE_TYPE_WS);
        Join(1, 2);
        Join(2, 1);
        Join(3, 4);  // no talk path back from Desk D
        sSipCallRecord line{};
        line.lineState = SIP_LINE_CONNECTED;
        line.wsResourceIdNet = htons(4);
        line.radioResourceIdNet = htons(1);
        line.lineIndex = 0;
        std::strcpy(line.sipPhoneName, "Harbour Phone");
        std::strcpy(line.callId, "7f01");
        ASSERT_TRUE(db->SetSipCallLine(htons(4), line));
    }

    void Add(unsigned id, const char* name, BYTE type)
    {
        sRoutingTblBinRecord record{};
        record.resourceIdNet = htons(static_cast<WORD>(id));
        // Copies at most one byte less than the field holds; record{} has zeroed the rest, so even
        // a cut name ends in NUL.
        std::strncpy(record.resourceName, name, sizeof record.resourceName - 1);
        record.guIpNet = htonl(0x7F0B0B01);
        record.resourceType = type;
        ASSERT_TRUE(db->AddResourceRecord(record).second);
    }
    // Adds one direction only; a two-way talk path takes a second call with the ids swapped. Both
    // ids must have been added before, since the lookup results are used unchecked.
    void Join(unsigned from, unsigned to, DWORD time = 0)
    {
        sConnectionRecord path;
        path.connTime = time;
        SetConnectionName(path, "Patch");
        db->AddConnection(db->FindResourceById(htons(static_cast<WORD>(from))).first,
                          db->FindResourceById(htons(static_cast<WORD>(to))).first, path);
    }

    // Image, From, To, Connection Type and Direction Type of every row.
    static std::vector<std::string> Rows(CConnectionsViewDlg& view)
    {
        std::vector<std::string> rows;
        CTTListCtrl& list = view.List();
        for (int row = 0; row < list.GetItemCount(); ++row) {
            // The image index isn't part of the item text, so it is fetched with GetItem, and the
            // mask says that only this member is wanted. Columns 4 and 5 are left out of the
            // result; 5 is the creation time that the sorting test clicks on.
            LVITEM item;
            item.mask = LVIF_IMAGE;
            item.iItem = row;
            item.iSubItem = 0;
            list.GetItem(&item);
            rows.push_back(std::to_string(item.iImage) + "|" + list.GetItemText(row, 1) + "|" +
                           list.GetItemText(row, 2) + "|" + list.GetItemText(row, 3) + "|" + list.GetItemText(row, 6));
        }
        return rows;
    }

    std::unique_ptr<CRoutingTblIterator> db = std::make_unique<CRoutingTblIterator>();
    ScriptedMessageBoxes boxes;
};

TEST_F(ConnectionsViewTest, EachKindOfTalkPathGetsItsRowAndAChangeWaitsForRefresh)
{
    // Filled by the steps below and compared after the view has closed. They are declared out here
    // because the view's list can't be read any more once RunConnectionsView returns.
    std::vector<std::string> before;
    std::vector<std::string> afterChange;
    std::vector<std::string> afterRefresh;
    std::string total;
    bool refreshOffered = false;
    ScriptNextModal(IDD_CONNECTIONS_VIEW, [&](CDialog& shown) {
        auto& view = static_cast<CConnectionsViewDlg&>(shown);
        before = Rows(view);
        view.GetDlgItemText(IDC_CONNECTIONS_TOTAL, total);
        EXPECT_FALSE(view.GetDlgItem(IDC_CONNECTIONS_REFRESH)->IsWindowEnabled());
        // The reverse path is in the database at once, but RefreshConnectionsView only enables the
        // Refresh button here and the rows stay as they were. After the click, Desk C's row turns
        // from image 4, ONE WAY, to image 0, BIDIRECTIONAL, and Desk D's number rises from 1 to 2.
        Join(4, 3);
        RefreshConnectionsView();
        afterChange = Rows(view);
        refreshOffered = view.GetDlgItem(IDC_CONNECTIONS_REFRESH)->IsWindowEnabled() != FALSE;
        ClickButton(view, IDC_CONNECTIONS_REFRESH);
        afterRefresh = Rows(view);
        EXPECT_FALSE(view.GetDlgItem(IDC_CONNECTIONS_REFRESH)->IsWindowEnabled());
        ClickButton(view, IDCANCEL);
    });
    RunConnectionsView();
    EXPECT_FALSE(IsConnectionsViewVisible());
    // The radio of the SIP line comes first; the two-way pair of radios is listed once, Desk C's one-way talk path
    // once, white.
    const std::vector<std::string> expected = {
        "6|Radio A (1)|Harbour Phone|R to Phone|BIDIRECTIONAL",
        "5|Radio A (1)|Radio B (1)|R to R|BIDIRECTIONAL",
        "4|Desk C (1)|Desk D (1)|Regular Talkpath|ONE WAY",
        "6|Desk D (1)|Harbour Phone|WS to Phone|BIDIRECTIONAL",
    };
    EXPECT_EQ(before, expected);
    EXPECT_EQ(total, "Total number of Talkpath's is 4");
    EXPECT_EQ(afterChange, expected);
    EXPECT_TRUE(refreshOffered);
    EXPECT_EQ(afterRefresh, (std::vector<std::string>{
                                "6|Radio A (1)|Harbour Phone|R to Phone|BIDIRECTIONAL",
                                "5|Radio A (1)|Radio B (1)|R to R|BIDIRECTIONAL",
                                "0|Desk C (1)|Desk D (2)|WS to WS|BIDIRECTIONAL",
                                "6|Desk D (2)|Harbour Phone|WS to Phone|BIDIRECTIONAL",
                            }));
}

TEST_F(ConnectionsViewTest, RefreshAfterChangeRefillsAtOnceAndCloseIfOpenEndsTheView)
{
    std::vector<std::string> afterRefresh;
    // The start values differ from the expected 0 and -1, so the checks fail if the steps never
    // run.
    int lineZero = 1;
    int lineOne = 0;
    ScriptNextModal(IDD_CONNECTIONS_VIEW, [&](CDialog& shown) {
        auto& view = static_cast<CConnectionsViewDlg&>(shown);
        ResourceDBIter deskD = db->FindResourceById(htons(4)).first;
        lineZero = view.HasSipLine(deskD, 0);
        lineOne = view.HasSipLine(db->FindResourceById(htons(3)).first, 0);  // Desk C has no SIP line
        Join(4, 3);
        // Unlike RefreshConnectionsView above, this refills the rows without a click on Refresh.
        view.RefreshAfterChange();
        afterRefresh = Rows(view);
        // Takes the place of a click on Cancel: it ends the modal view so that RunConnectionsView
        // can return.
        view.CloseIfOpen();
    });
    RunConnectionsView();
    EXPECT_FALSE(IsConnectionsViewVisible());
    EXPECT_EQ(lineZero, 0);
    EXPECT_EQ(lineOne, -1);
    EXPECT_EQ(afterRefresh, (std::vector<std::string>{
                                "6|Radio A (1)|Harbour Phone|R to Phone|BIDIRECTIONAL",
                                "5|Radio A (1)|Radio B (1)|R to R|BIDIRECTIONAL",
                                "0|Desk C (1)|Desk D (2)|WS to WS|BIDIRECTIONAL",
                                "6|Desk D (2)|Harbour Phone|WS to Phone|BIDIRECTIONAL",
                            }));
    CConnectionsViewDlg closed;
    closed.CloseIfOpen();  // no window: nothing to end
}

TEST_F(ConnectionsViewTest, ClickingCreationTimeTwiceSortsByTimeUpThenDown)
{
    // Removes the talk paths from SetUp, which have time 0, before adding them again with times.
    // The SIP line at desk 4 stays, so the view has four rows again.
    db->ClearResourceConnections(db->FindResourceById(htons(1)).first);
    db->ClearResourceConnections(db->FindResourceById(htons(2)).first);
    db->ClearResourceConnections(db->FindResourceById(htons(3)).first);
    // Both directions of the pair get the same time, so it doesn't matter which of them the row
    // takes its time from.
    Join(1, 2, 2000000000);  // 2033
    Join(2, 1, 2000000000);
    Join(3, 4, 1000000000);  // 2001
    std::vector<std::string> up;
    std::vector<std::string> down;
    ScriptNextModal(IDD_CONNECTIONS_VIEW, [&](CDialog& shown) {
        auto& view = static_cast<CConnectionsViewDlg&>(shown);
        // Clicks in the middle of header item 5, in the header's own coordinates. PumpEvents lets
        // the click take effect before the rows are read.
        auto clickTimeTitle = [&] {
            CHeaderCtrl* header = view.List().GetHeaderCtrl();
            RECT rect;
            header->GetItemRect(5, &rect);
            ClickAt(*header, POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
            PumpEvents();
        };
        auto toColumn = [&] {
            // Column 2 is enough to tell the two timed rows apart; both SIP rows read "Harbour
            // Phone" there.
            std::vector<std::string> texts;
            for (int row = 0; row < view.List().GetItemCount(); ++row)
                texts.push_back(view.List().GetItemText(row, 2));
            return texts;
        };
        clickTimeTitle();
        up = toColumn();
        clickTimeTitle();
        down = toColumn();
        ClickButton(view, IDCANCEL);
    });
    RunConnectionsView();
    // The two SIP rows carry no time (1970): first going up, last going down.
    ASSERT_EQ(up.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(up.begin() + 2, up.end()),
              (std::vector<std::string>{"Desk D (1)", "Radio B (1)"}));
    // Asserted before begin() + 2 is formed, which would lie outside a shorter list.
    ASSERT_EQ(down.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(down.begin(), down.begin() + 2),
              (std::vector<std::string>{"Radio B (1)", "Desk D (1)"}));
}

}  // namespace
