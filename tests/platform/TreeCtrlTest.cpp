/*
 * Drives a CTreeCtrl inside a real parent window and checks insertion order, navigation, item
 * data, deletion, sorting and the notifications that reach the parent. Each test builds its own
 * TreeHost, calls the tree directly and compares what the tree gives back with the expected texts
 * and handles. The parent copies the notifications into one list in the order they arrive, so a
 * test clears that list before a step it wants to see alone. Mouse and key steps go to the tree's
 * Qt widget, which needs a running QApplication.
 */
#include "platform/TreeCtrl.h"
#include "platform/ImageList.h"
#include "support/MouseDriver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Holds values copied out of a notification, so a test can look at them after the handler has
// returned. Fields that a notification's code does not fill keep their zero or null.
struct TreeNotification {
    UINT code = 0;
    UINT action = 0;
    HTREEITEM oldItem = nullptr;
    HTREEITEM newItem = nullptr;
    LPARAM newParam = 0;
    WORD key = 0;
};

// A parent window holding one tree (id 300) and recording what the tree tells it.
class TreeHost : public CWnd {
public:
    TreeHost()
    {
        auto* widget = new QWidget();
        widget->resize(320, 400);
        // The host gets its widget before the tree is created, because Create takes this window as
        // the parent.
        AttachWidget(widget);
        // A constructor has no return value, so the outcome of Create is kept for a test to
        // assert.
        created = tree.Create(WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                              RECT{0, 0, 320, 400}, this, 300);
        GetWidget()->show();
    }

    CTreeCtrl tree;
    bool created = false;
    std::vector<TreeNotification> received;

    // Reduces the record to its codes, so that one comparison checks both how many notifications
    // came and in which order.
    std::vector<UINT> Codes() const
    {
        std::vector<UINT> codes;
        for (const TreeNotification& n : received)
            codes.push_back(n.code);
        return codes;
    }

protected:
    // Reads lParam as the common NMHDR first, since the code found there decides which larger
    // structure the pointer may be read as.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT*) override
    {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        TreeNotification n;
        n.code = header->code;
        // Only these two codes are read as NMTREEVIEW. Others, such as NM_CLICK, are recorded by
        // their code alone.
        if (header->code == TVN_SELCHANGED || header->code == TVN_ITEMEXPANDED) {
            auto* tree = reinterpret_cast<NMTREEVIEW*>(lParam);
            n.action = tree->action;
            n.oldItem = tree->itemOld.hItem;
            n.newItem = tree->itemNew.hItem;
            n.newParam = tree->itemNew.lParam;
        }
        if (header->code == TVN_KEYDOWN)
            n.key = reinterpret_cast<NMTVKEYDOWN*>(lParam)->wVKey;
        received.push_back(n);
        return TRUE;
    }
};

// Collects one level only: it starts at the first child and follows the next siblings until null,
// without going down. A parent with no children gives an empty list, and TVI_ROOT gives the
// top-level items.
std::vector<std::string> ChildTexts(const CTreeCtrl& tree, HTREEITEM parent)
{
    std::vector<std::string> texts;
    for (HTREEITEM item = tree.GetChildItem(parent); item != nullptr; item = tree.GetNextSiblingItem(item))
        texts.push_back(tree.GetItemText(item));
    return texts;
}

}  // namespace

TEST(TreeCtrl, InsertsSortedFirstLastAndAfterASibling)
{
    TreeHost host;
    ASSERT_TRUE(host.created);
    CTreeCtrl& tree = host.tree;
    HTREEITEM parent = tree.InsertItem("parent");
    // The mixed cases tell the two possible orders apart: comparing bytes would put Bravo before
    // alpha, since capitals have the lower codes.
    for (const char* text : {"delta", "Alpha", "charlie", "Bravo", "alpha"})
        ASSERT_NE(tree.InsertItem(text, parent, TVI_SORT), nullptr);
    EXPECT_EQ(ChildTexts(tree, parent), (std::vector<std::string>{"Alpha", "alpha", "Bravo", "charlie", "delta"}))
        << "sorted without regard to case; an equal text goes behind the ones already there";

    // The list grows as b, then a b, then a b c, and the handle of b puts b2 straight behind it.
    // At the top level the default position is the end, so "list" stays behind "parent" although
    // it sorts before it.
    HTREEITEM list = tree.InsertItem("list");
    HTREEITEM b = tree.InsertItem("b", list);
    tree.InsertItem("a", list, TVI_FIRST);
    tree.InsertItem("c", list, TVI_LAST);
    tree.InsertItem("b2", list, b);
    EXPECT_EQ(ChildTexts(tree, list), (std::vector<std::string>{"a", "b", "b2", "c"}));
    EXPECT_EQ(ChildTexts(tree, TVI_ROOT), (std::vector<std::string>{"parent", "list"}));

    EXPECT_EQ(tree.InsertItem("x", list, tree.GetChildItem(parent)), nullptr)
        << "the item to insert after must be a child of the parent";
    // Two top-level items, five below "parent" and four below "list" make 11; the refused "x" adds
    // nothing.
    EXPECT_EQ(tree.GetCount(), 11U);
}

TEST(TreeCtrl, NavigatesAndKeepsTextImagesDataAndState)
{
    TreeHost host;
    CTreeCtrl& tree = host.tree;
    // The mask says which of the arguments count. The state bits are not in it, so the two zeros
    // after the images are mere fillers, and 0xFFFE is the item's data.
    HTREEITEM region = tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, "Region{1/0}", 2, 3, 0,
                                       0, 0xFFFE, TVI_ROOT, TVI_SORT);
    HTREEITEM county = tree.InsertItem("County", 4, 5, region);
    HTREEITEM psap1 = tree.InsertItem("P1", county);
    HTREEITEM psap2 = tree.InsertItem("P2", county);

    EXPECT_EQ(tree.GetRootItem(), region);
    EXPECT_EQ(tree.GetChildItem(nullptr), region);
    EXPECT_EQ(tree.GetParentItem(region), nullptr);
    EXPECT_EQ(tree.GetParentItem(psap2), county);
    EXPECT_EQ(tree.GetNextSiblingItem(psap1), psap2);
    EXPECT_EQ(tree.GetPrevSiblingItem(psap2), psap1);
    EXPECT_EQ(tree.GetNextSiblingItem(psap2), nullptr);
    EXPECT_EQ(tree.GetNextItem(county, TVGN_CHILD), psap1);
    EXPECT_EQ(tree.GetNextItem(psap1, TVGN_PARENT), county);
    EXPECT_TRUE(tree.ItemHasChildren(county));
    EXPECT_FALSE(tree.ItemHasChildren(psap1));

    // Both start at -1, so an output that was left unwritten cannot pass for an image number.
    int image = -1;
    int selected = -1;
    ASSERT_TRUE(tree.GetItemImage(region, image, selected));
    EXPECT_EQ(image, 2);
    EXPECT_EQ(selected, 3);
    EXPECT_EQ(tree.GetItemData(region), 0xFFFEU);
    ASSERT_TRUE(tree.SetItemImage(psap1, 8, 9));
    ASSERT_TRUE(tree.SetItemData(psap1, 77));
    ASSERT_TRUE(tree.SetItemText(psap1, "P1 renamed"));

    // Six bytes hold five characters and the terminator, so "P1 renamed" comes back as "P1 re".
    char text[6] = {};
    TVITEM item;
    // The mask chooses the fields to be filled in. The caller must set the handle, the text buffer
    // and its size beforehand.
    item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
    item.hItem = psap1;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    ASSERT_TRUE(tree.GetItem(&item));
    EXPECT_STREQ(text, "P1 re") << "cut to the buffer";
    EXPECT_EQ(item.iImage, 8);
    EXPECT_EQ(item.iSelectedImage, 9);
    EXPECT_EQ(item.lParam, 77);
    EXPECT_EQ(item.cChildren, 0);

    EXPECT_EQ(tree.GetItemState(region, TVIS_EXPANDED), 0U);
    ASSERT_TRUE(tree.Expand(region, TVE_EXPAND));
    EXPECT_EQ(tree.GetItemState(region, TVIS_EXPANDED), TVIS_EXPANDED);
    // The item is expanded at this point, so the toggle has to collapse it.
    tree.Expand(region, TVE_TOGGLE);
    EXPECT_EQ(tree.GetItemState(region, TVIS_EXPANDED), 0U);
    // The second argument gives the new bits and the third says which bits may change. Reading
    // back with both bits in the mask shows that bold did not bring expanded with it.
    tree.SetItemState(county, TVIS_BOLD, TVIS_BOLD);
    EXPECT_EQ(tree.GetItemState(county, TVIS_BOLD | TVIS_EXPANDED), TVIS_BOLD);
}

TEST(TreeCtrl, AHandleOfADeletedItemFindsNothing)
{
    TreeHost host;
    CTreeCtrl& tree = host.tree;
    HTREEITEM top = tree.InsertItem("top");
    HTREEITEM child = tree.InsertItem("child", top);
    HTREEITEM grandchild = tree.InsertItem("grandchild", child);
    HTREEITEM other = tree.InsertItem("other");
    ASSERT_EQ(tree.GetCount(), 4U);

    ASSERT_TRUE(tree.DeleteItem(child));
    EXPECT_EQ(tree.GetCount(), 2U) << "the item goes with everything below it";
    EXPECT_EQ(tree.GetChildItem(top), nullptr);
    // The first handle was named in the delete call, the second went only because its parent did.
    // Both must act alike: reads give an empty value and changes are refused.
    for (HTREEITEM gone : {child, grandchild}) {
        EXPECT_EQ(tree.GetItemText(gone), "");
        EXPECT_EQ(tree.GetParentItem(gone), nullptr);
        EXPECT_FALSE(tree.SetItemText(gone, "again"));
        EXPECT_FALSE(tree.DeleteItem(gone));
        EXPECT_EQ(tree.InsertItem("below a gone item", gone), nullptr);
    }
    // Inserted right after the deletion, when a reused handle would be most likely to show. If it
    // equalled the old one, a stale handle would silently name the new item.
    HTREEITEM fresh = tree.InsertItem("fresh", top);
    EXPECT_NE(fresh, child) << "handles are not given twice";
    EXPECT_EQ(tree.GetItemText(other), "other");

    ASSERT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetCount(), 0U);
    EXPECT_EQ(tree.GetRootItem(), nullptr);
    EXPECT_EQ(tree.GetItemText(top), "");
}

TEST(TreeCtrl, SortChildrenOrdersByTextAndKeepsTheSelection)
{
    TreeHost host;
    CTreeCtrl& tree = host.tree;
    // The selection sits below the item that has to move from first place to last, so the test
    // shows that handles, children and selection survive the reordering.
    HTREEITEM c = tree.InsertItem("c");
    tree.InsertItem("B");
    tree.InsertItem("a");
    HTREEITEM below = tree.InsertItem("child of c", c);
    tree.SelectItem(below);
    ASSERT_TRUE(tree.SortChildren(TVI_ROOT));
    EXPECT_EQ(ChildTexts(tree, TVI_ROOT), (std::vector<std::string>{"a", "B", "c"}));
    EXPECT_EQ(tree.GetSelectedItem(), below);
    EXPECT_EQ(tree.GetParentItem(below), c);
}

TEST(TreeCtrl, TellsItsParentOfSelectionClicksKeysAndTheUsersExpansion)
{
    TreeHost host;
    CTreeCtrl& tree = host.tree;
    HTREEITEM first = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, "first", 0, 0, 0, 0, 11, TVI_ROOT, TVI_LAST);
    HTREEITEM second = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, "second", 0, 0, 0, 0, 22, TVI_ROOT, TVI_LAST);
    tree.InsertItem("child", second);

    // A selection made by the program is reported too, with TVC_UNKNOWN as its action. Nothing was
    // selected before, so the old item is null.
    ASSERT_TRUE(tree.SelectItem(first));
    ASSERT_EQ(host.received.size(), 1U);
    EXPECT_EQ(host.received[0].code, TVN_SELCHANGED);
    EXPECT_EQ(host.received[0].action, TVC_UNKNOWN);
    EXPECT_EQ(host.received[0].oldItem, nullptr);
    EXPECT_EQ(host.received[0].newItem, first);
    EXPECT_EQ(host.received[0].newParam, 11);

    host.received.clear();
    tree.Expand(second, TVE_EXPAND);
    // Collapsing again also leaves the item ready for the Right key further down, which must find
    // it closed.
    tree.Expand(second, TVE_COLLAPSE);
    EXPECT_TRUE(host.received.empty()) << "the program's expansion tells nothing";

    RECT rect{};
    // TRUE asks for the rectangle of the text alone, so a point 3 pixels inside its left edge lies
    // on the label and not on the button.
    ASSERT_TRUE(tree.GetItemRect(second, &rect, TRUE));
    POINT onLabel{rect.left + 3, (rect.top + rect.bottom) / 2};
    UINT flags = 0;
    EXPECT_EQ(tree.HitTest(onLabel, &flags), second);
    EXPECT_EQ(flags, TVHT_ONITEMLABEL);
    // A height of 390 is still inside the 400 pixel window but below the two visible rows.
    EXPECT_EQ(tree.HitTest(POINT{rect.left + 3, 390}, &flags), nullptr);
    EXPECT_EQ(flags, TVHT_NOWHERE);

    ASSERT_TRUE(ClickAt(tree, onLabel));
    // The selection changes before the click is reported, so a click handler already finds the new
    // item selected.
    EXPECT_EQ(host.Codes(), (std::vector<UINT>{TVN_SELCHANGED, NM_CLICK}));
    EXPECT_EQ(host.received[0].action, TVC_BYMOUSE);
    EXPECT_EQ(host.received[0].oldItem, first);
    EXPECT_EQ(host.received[0].newItem, second);
    EXPECT_EQ(tree.GetSelectedItem(), second);

    host.received.clear();
    tree.GetWidget()->setFocus();
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the record can be read at once without
    // running an event loop.
    QApplication::sendEvent(tree.GetWidget(), &right);
    // The key is told first and its effect second. The click left "second" selected, so that is
    // the item Right opens, and unlike the calls to Expand above, this expansion is reported.
    ASSERT_EQ(host.Codes(), (std::vector<UINT>{TVN_KEYDOWN, TVN_ITEMEXPANDED}));
    EXPECT_EQ(host.received[0].key, VK_RIGHT);
    EXPECT_EQ(host.received[1].action, TVE_EXPAND);
    EXPECT_EQ(host.received[1].newItem, second);
    EXPECT_EQ(tree.GetItemState(second, TVIS_EXPANDED), TVIS_EXPANDED);

    host.received.clear();
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(tree.GetWidget(), &up);
    ASSERT_EQ(host.Codes(), (std::vector<UINT>{TVN_KEYDOWN, TVN_SELCHANGED}));
    EXPECT_EQ(host.received[1].action, TVC_BYKEYBOARD);
    EXPECT_EQ(host.received[1].newItem, first);
}

TEST(TreeCtrl, AKeyDownCarriesTheVirtualKeyOfTheKey)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        WORD vk;
    };
    // Function keys count up from VK_F1, so F5 is VK_F1 + 4. Qt gives the keypad's 5 the same key
    // as the one in the digit row; only the modifier tells them apart and leads to VK_NUMPAD0 + 5.
    const Case cases[] = {
        {Qt::Key_Delete, Qt::NoModifier, VK_DELETE},
        {Qt::Key_F5, Qt::NoModifier, VK_F1 + 4},
        {Qt::Key_A, Qt::NoModifier, 'A'},
        {Qt::Key_Home, Qt::NoModifier, VK_HOME},
        {Qt::Key_Escape, Qt::NoModifier, VK_ESCAPE},
        {Qt::Key_Semicolon, Qt::NoModifier, VK_OEM_1},
        {Qt::Key_5, Qt::KeypadModifier, VK_NUMPAD0 + 5},
    };
    TreeHost host;
    host.tree.InsertItem("only");
    for (const Case& c : cases) {
        host.received.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        QApplication::sendEvent(host.tree.GetWidget(), &press);
        ASSERT_FALSE(host.received.empty()) << c.key;
        EXPECT_EQ(host.received[0].code, static_cast<UINT>(TVN_KEYDOWN)) << c.key;
        EXPECT_EQ(host.received[0].key, c.vk) << "the same key codes as a list's key-down, key " << c.key;
    }
}
