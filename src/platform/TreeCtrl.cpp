/*
 * Implements a tree control on top of Qt: a model of heap-allocated nodes, a tree view over it, a
 * delegate that picks images, and control methods that translate handle-based calls into work on
 * these. A call casts the control's widget to the view, looks the handle up in the model's id map,
 * then uses the node itself or a model index built from it. Expansion and selection live in the
 * view and the other item data in the nodes, so reading an item's state merges both. In the other
 * direction, Qt events and signals become notification structures sent to the parent, with flags
 * in the view recording what caused a change. Structural changes go through the model, inside the
 * paired signals that keep Qt's indexes valid.
 */
#include "platform/TreeCtrl.h"

#include "platform/ImageList.h"
#include "platform/detail/DCInternal.h"
#include "platform/detail/EventBridge.h"
#include "platform/detail/ImageListPicture.h"
#include "platform/detail/WidgetBase.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

// Pixels left on both sides of a label's text, and also between the image and the text, when a
// label is measured.
constexpr int kTextMargin = 4;

// One item. A node owns its children through unique_ptr, so its address stays the same while the
// vectors grow or are sorted; the id map and the model indexes hold raw pointers that depend on
// this.
struct TreeNode {
    std::uint64_t id = 0;
    // Null only in the hidden root; a top-level item has the root as its parent.
    TreeNode* parent = nullptr;
    // Position within parent->children. It is stored so that an index can be built without a
    // search, and must be renumbered whenever the siblings shift.
    int row = 0;
    std::vector<std::unique_ptr<TreeNode>> children;
    std::string text;
    int image = 0;
    int selectedImage = 0;
    LPARAM param = 0;
    UINT state = 0;  // the bits the view does not keep (bold, cut, drop highlight, state image)
};

// Texts compare as the tree's sorted insertion orders them: ASCII letters without regard to case.
bool TextLess(const std::string& first, const std::string& second)
{
    return std::lexicographical_compare(first.begin(), first.end(), second.begin(), second.end(), [](char a, char b) {
        // Lowering happens before the comparison, so '_' (95) sorts before 'Z', which counts as
        // 'z' (122). Working on unsigned char puts bytes from 128 up after ASCII instead of before
        // it, and leaves them unchanged.
        auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; };
        return lower(static_cast<unsigned char>(a)) < lower(static_cast<unsigned char>(b));
    });
}

// The tree's items as the system's code sees them; one column.
class TreeModel : public QAbstractItemModel {
public:
    explicit TreeModel(QObject* parent) : QAbstractItemModel(parent) {}

    // Never shown and never given a handle: Qt's invalid index stands for it, and its children are
    // the top-level items.
    TreeNode root;

    // The node's address travels in the index as its internal pointer, which is how NodeOf gets
    // back to the node without a search. A row out of range gives an invalid index.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        const TreeNode* node = NodeOf(parent);
        if (column != 0 || row < 0 || static_cast<size_t>(row) >= node->children.size())
            return {};
        return createIndex(row, 0, node->children[static_cast<size_t>(row)].get());
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!child.isValid())
            return {};
        // For a top-level item this is the index of the root, which IndexOf turns into the invalid
        // index Qt expects there.
        return IndexOf(NodeOf(child)->parent);
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.column() > 0 ? 0 : static_cast<int>(NodeOf(parent)->children.size());
    }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const TreeNode* node = NodeOf(index);
        if (role == Qt::DisplayRole)
            return ToQString(node->text);
        // Only bold items supply a font; for the others the empty answer leaves the view's own
        // font in use.
        if (role == Qt::FontRole && (node->state & TVIS_BOLD)) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    }

    // An invalid index yields the root, not null, so callers that mean a real item have to test
    // isValid() first.
    TreeNode* NodeOf(const QModelIndex& index) const
    {
        return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : const_cast<TreeNode*>(&root);
    }
    // The inverse of NodeOf. It relies on node->row being current, so it gives a wrong position if
    // called between a change of the children and Renumber.
    QModelIndex IndexOf(const TreeNode* node) const
    {
        if (node == nullptr || node == &root)
            return {};
        return createIndex(node->row, 0, const_cast<TreeNode*>(node));
    }

    HTREEITEM HandleOf(const TreeNode* node) const
    {
        if (node == nullptr || node == &root)
            return nullptr;
        return reinterpret_cast<HTREEITEM>(static_cast<std::uintptr_t>(node->id));
    }
    // The item of a handle; null for a handle this tree did not give or whose item is gone.
    TreeNode* Find(HTREEITEM item) const
    {
        auto it = m_byId.find(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(item)));
        return it == m_byId.end() ? nullptr : it->second;
    }
    // The parent that an insertion or a child walk names: TVI_ROOT and null are the top level.
    TreeNode* FindParent(HTREEITEM item) { return (item == nullptr || item == TVI_ROOT) ? &root : Find(item); }

    // Takes ownership of the node and returns it, or returns null when the place is refused; the
    // node is then destroyed and no id is used up.
    TreeNode* Insert(TreeNode* parent, HTREEITEM after, std::unique_ptr<TreeNode> node)
    {
        int at = PlaceOf(parent, after, node->text);
        if (at < 0)
            return nullptr;
        // Ids start at 1 and are not reused, so a live item's handle is never null and the handle
        // of a deleted item cannot come to mean a newer one.
        node->id = ++m_lastId;
        node->parent = parent;
        TreeNode* inserted = node.get();
        beginInsertRows(IndexOf(parent), at, at);
        parent->children.insert(parent->children.begin() + at, std::move(node));
        // Rows and the id map must be complete before endInsertRows, because the view may query
        // the model as soon as it is told of the new row.
        Renumber(parent, at);
        m_byId.emplace(inserted->id, inserted);
        endInsertRows();
        return inserted;
    }
    void Remove(TreeNode* node)
    {
        TreeNode* parent = node->parent;
        int at = node->row;
        // This comes before anything is taken away: Qt may move the current item off the doomed
        // rows here, and the resulting selection notification still reads the old node and its
        // handle.
        beginRemoveRows(IndexOf(parent), at, at);
        // The whole subtree leaves the id map while its nodes still exist; the erase that follows
        // destroys them, and later lookups of their handles find nothing.
        Forget(node);
        parent->children.erase(parent->children.begin() + at);
        Renumber(parent, at);
        endRemoveRows();
    }
    // A reset drops every index at once, so no rows are announced one by one. m_lastId is not set
    // back, which keeps the old handles dead.
    void RemoveAll()
    {
        beginResetModel();
        root.children.clear();
        m_byId.clear();
        endResetModel();
    }
    // Orders the direct children only; deeper levels keep their order. The sort is stable, so
    // siblings whose texts differ only in ASCII case stay in their present order.
    void SortChildren(TreeNode* parent)
    {
        QModelIndex parentIndex = IndexOf(parent);
        emit layoutAboutToBeChanged({QPersistentModelIndex(parentIndex)});
        // The list is read after the announcement, since Qt's views and selection model may create
        // further persistent indexes in answer to it.
        QModelIndexList before = persistentIndexList();
        std::stable_sort(parent->children.begin(), parent->children.end(),
                         [](const auto& a, const auto& b) { return TextLess(a->text, b->text); });
        Renumber(parent, 0);
        QModelIndexList after;
        // Persistent indexes carry the view's current, selected and expanded items, so each must
        // follow its node. With "b" in row 0 and "A" in row 1, sorting gives "b" row 1: its old
        // index still points to the node, whose row now supplies the new position.
        for (const QModelIndex& index : before)
            after.append(createIndex(NodeOf(index)->row, index.column(), index.internalPointer()));
        changePersistentIndexList(before, after);
        emit layoutChanged({QPersistentModelIndex(parentIndex)});
    }
    // Makes the view repaint an item after its node was edited in place. Text, image and state
    // setters rely on it, since writing to the node alone signals nothing.
    void Changed(const TreeNode* node)
    {
        QModelIndex at = IndexOf(node);
        emit dataChanged(at, at);
    }
    UINT Count() const { return static_cast<UINT>(m_byId.size()); }

private:
    // Turns an insertion position into a row, or -1 when the item to insert after is unknown or
    // belongs to another parent. The special positions are tested first because they are not
    // handles of real items.
    int PlaceOf(const TreeNode* parent, HTREEITEM after, const std::string& text) const
    {
        const auto& children = parent->children;
        if (after == TVI_FIRST)
            return 0;
        if (after == TVI_LAST || after == nullptr)
            return static_cast<int>(children.size());
        if (after == TVI_SORT) {
            // Finds the first sibling with a greater text, so equal texts go after those already
            // there: "BANANA" among "apple", "Banana", "cherry" gets row 2. The binary search is
            // only meaningful if the siblings are already in TextLess order.
            auto place = std::upper_bound(
                children.begin(), children.end(), text,
                [](const std::string& value, const auto& child) { return TextLess(value, child->text); });
            return static_cast<int>(place - children.begin());
        }
        const TreeNode* sibling = Find(after);
        return sibling != nullptr && sibling->parent == parent ? sibling->row + 1 : -1;
    }
    // Only the siblings from the changed position on can have moved, so the earlier ones are left
    // alone.
    static void Renumber(TreeNode* parent, int from)
    {
        for (size_t i = static_cast<size_t>(from); i < parent->children.size(); ++i)
            parent->children[i]->row = static_cast<int>(i);
    }
    // Recurses through the children because each descendant has its own entry in the map, which
    // would otherwise point to freed memory.
    void Forget(const TreeNode* node)
    {
        m_byId.erase(node->id);
        for (const auto& child : node->children)
            Forget(child.get());
    }

    std::uint64_t m_lastId = 0;
    // Non-owning lookup from handle number to node. The root is not in it, so its size is the item
    // count and a node found here has a non-null parent.
    std::unordered_map<std::uint64_t, TreeNode*> m_byId;
};

// Declared ahead because the delegate keeps a pointer to the view while the view's constructor
// creates the delegate.
class TreeView;

// Draws an item with its image, or its selected image while it is selected.
class TreeDelegate : public QStyledItemDelegate {
public:
    explicit TreeDelegate(TreeView* view);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    TreeView* m_view;
};

// The Qt widget behind the control. It reports user actions to the parent and lets the control
// methods change expansion without a report.
class TreeView : public QTreeView, public WindowTextWidget {
public:
    TreeView(QWidget* parent, DWORD style) : QTreeView(parent), m_model(new TreeModel(this))
    {
        // Must come before the connection to selectionModel() below: setting the model is what
        // creates the selection model for it.
        setModel(m_model);
        setItemDelegate(new TreeDelegate(this));
        setHeaderHidden(true);
        // Lets Qt measure one row and use that height for the others, so large trees need no
        // measuring per item.
        setUniformRowHeights(true);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        // Keeps Qt from opening an editor on a label by itself.
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setExpandsOnDoubleClick(true);
        setRootIsDecorated((style & TVS_LINESATROOT) != 0);
        setItemsExpandable(true);
        header()->setStretchLastSection(true);
        connect(
            selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) { NotifySelection(current, previous); });
        connect(this, &QTreeView::expanded, this,
                [this](const QModelIndex& index) { NotifyExpansion(index, TVE_EXPAND); });
        connect(this, &QTreeView::collapsed, this,
                [this](const QModelIndex& index) { NotifyExpansion(index, TVE_COLLAPSE); });
    }

    TreeModel* Model() const { return m_model; }
    // Borrowed, and read whenever an item is drawn or measured, so the list has to stay alive
    // until it is replaced here.
    CImageList* images = nullptr;

    // The tree has no window text of its own: reading gives an empty string and writing is
    // ignored.
    std::string WindowText() const override { return {}; }
    void SetWindowText(const std::string&) override {}

    // Client coordinates start at the widget's corner, while Qt's item geometry starts at the
    // viewport's. With the viewport at (1, 1), client point (10, 10) becomes (9, 9).
    QPoint ToViewport(QPoint clientPoint) const { return clientPoint - viewport()->pos(); }

    // Zero when there is no list or it reports no size; the label geometry then reserves no room
    // for an image.
    int ImageWidth() const
    {
        int cx = 0;
        int cy = 0;
        return images != nullptr && images->GetIconSize(&cx, &cy) ? cx : 0;
    }
    // The item's label (image and text) in viewport coordinates.
    QRect LabelRect(const QModelIndex& index, bool textOnly) const
    {
        QRect cell = visualRect(index);
        if (!cell.isValid())
            return {};
        int imageWidth = ImageWidth();
        // With the cell starting at 40, a 16-pixel image and text 50 wide, textWidth is 58. The
        // full label then spans 40 to 117, and the text-only one starts at 60, past the image and
        // its margin.
        int textWidth = fontMetrics().horizontalAdvance(ToQString(m_model->NodeOf(index)->text)) + 2 * kTextMargin;
        int left = cell.left() + (textOnly && imageWidth > 0 ? imageWidth + kTextMargin : 0);
        int right = cell.left() + (imageWidth > 0 ? imageWidth + kTextMargin : 0) + textWidth;
        // This QRect constructor takes the last pixel inside the rectangle, hence the 1 taken off
        // the right edge.
        return QRect(QPoint(left, cell.top()), QPoint(right - 1, cell.bottom()));
    }
    // Sorts the point into zones from left to right and hands back the row's index. A point beside
    // the label still hits the row, so the index is valid for the indent and right-hand zones too;
    // only TVHT_NOWHERE comes with an invalid one.
    UINT HitFlags(QPoint point, QModelIndex& index) const
    {
        index = indexAt(point);
        if (!index.isValid())
            return TVHT_NOWHERE;
        QRect cell = visualRect(index);
        if (point.x() < cell.left())
            return TVHT_ONITEMINDENT;
        QRect label = LabelRect(index, false);
        if (point.x() > label.right())
            return TVHT_ONITEMRIGHT;
        return point.x() < cell.left() + ImageWidth() ? TVHT_ONITEMICON : TVHT_ONITEMLABEL;
    }

    // Expansion made by the program tells the parent nothing.
    void SetExpandedQuietly(const QModelIndex& index, bool expand)
    {
        m_quietExpansion = true;
        setExpanded(index, expand);
        m_quietExpansion = false;
    }
    void SelectBy(const QModelIndex& index, UINT action)
    {
        // Qt emits currentChanged during the calls below, and NotifySelection copies m_action into
        // the notification. Choosing the item that is already current emits nothing, so the parent
        // hears nothing.
        m_action = action;
        // Current item and selection are set together, because GetSelectedItem reads the first and
        // the drawing follows the second.
        if (index.isValid())
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        else
            selectionModel()->clear();
        m_action = TVC_UNKNOWN;
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Remembered so that the release can tell whether it ends a press of the same button on
        // this tree.
        m_pressed = event->button();
        m_action = TVC_BYMOUSE;
        // The base class may change the selection, and the parent's handler for that may destroy
        // this widget. The pointer turns null in that case, and members must not be touched
        // afterwards.
        QPointer<TreeView> alive(this);
        QTreeView::mousePressEvent(event);
        if (alive)
            m_action = TVC_UNKNOWN;
    }
    // Reports a click only once the base class is done and the released button matches the pressed
    // one. A selection change made on the press therefore reaches the parent before the click.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QPointer<TreeView> alive(this);
        QTreeView::mouseReleaseEvent(event);
        if (!alive || event->button() != m_pressed)
            return;
        // Cleared before notifying, so one press yields at most one click. The release after a
        // double-click usually finds no matching press and adds no further click.
        m_pressed = Qt::NoButton;
        if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
            NotifyCode(event->button() == Qt::RightButton ? NM_RCLICK : NM_CLICK);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        QPointer<TreeView> alive(this);
        QTreeView::mouseDoubleClickEvent(event);
        if (alive && event->button() == Qt::LeftButton)
            NotifyCode(NM_DBLCLK);
    }
    // The parent learns of the key first. If its handler destroys the tree, the key goes no
    // further; otherwise the base class handles it, and a selection it moves is reported as
    // TVC_BYKEYBOARD.
    void keyPressEvent(QKeyEvent* event) override
    {
        NMTVKEYDOWN notify;
        notify.hdr.code = TVN_KEYDOWN;
        notify.wVKey = static_cast<WORD>(VirtualKeyOfToolkitKey(event->key(), static_cast<int>(event->modifiers())));
        QPointer<TreeView> alive(this);
        NotifyParent(this, notify.hdr);
        if (!alive)
            return;
        m_action = TVC_BYKEYBOARD;
        QTreeView::keyPressEvent(event);
        if (alive)
            m_action = TVC_UNKNOWN;
    }

private:
    // Describes one item for a notification. An invalid index, as when nothing was selected
    // before, leaves the fields after the mask as they were.
    void FillItem(TVITEM& item, const QModelIndex& index) const
    {
        item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
        if (!index.isValid())
            return;
        const TreeNode* node = m_model->NodeOf(index);
        item.hItem = m_model->HandleOf(node);
        item.lParam = node->param;
        // The node does not store expansion, so it is taken from the view at the moment of the
        // notification.
        item.state = node->state | (isExpanded(index) ? TVIS_EXPANDED : 0);
    }
    // Driven by Qt's current item, which stands for the selection in this single-selection view.
    // Either index may be invalid, when the first item is chosen or the selection is cleared.
    void NotifySelection(const QModelIndex& current, const QModelIndex& previous)
    {
        NMTREEVIEW notify;
        notify.hdr.code = TVN_SELCHANGED;
        notify.action = m_action;
        FillItem(notify.itemOld, previous);
        FillItem(notify.itemNew, current);
        NotifyParent(this, notify.hdr);
    }
    void NotifyExpansion(const QModelIndex& index, UINT action)
    {
        if (m_quietExpansion)
            return;
        NMTREEVIEW notify;
        notify.hdr.code = TVN_ITEMEXPANDED;
        notify.action = action;
        FillItem(notify.itemNew, index);
        NotifyParent(this, notify.hdr);
    }
    void NotifyCode(UINT code)
    {
        NMHDR notify;
        notify.code = code;
        NotifyParent(this, notify);
    }

    TreeModel* m_model;
    // True only while SetExpandedQuietly runs.
    bool m_quietExpansion = false;
    // Cause of the selection change in progress. It rests at TVC_UNKNOWN, so a change outside
    // mouse, keyboard and SelectBy calls is reported with that value.
    UINT m_action = TVC_UNKNOWN;
    Qt::MouseButton m_pressed = Qt::NoButton;
};

// The view is also the delegate's Qt parent, so it deletes the delegate and m_view stays valid for
// the delegate's life.
TreeDelegate::TreeDelegate(TreeView* view) : QStyledItemDelegate(view), m_view(view) {}

void TreeDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base class fills in text and font from the model; the image is added afterwards because
    // the model supplies no decoration.
    QStyledItemDelegate::initStyleOption(option, index);
    const TreeNode* node = m_view->Model()->NodeOf(index);
    bool selected = (option->state & QStyle::State_Selected) != 0;
    QImage image = ImageOfList(m_view->images, selected ? node->selectedImage : node->image);
    // Without an image for this number the item is drawn as text alone.
    if (image.isNull())
        return;
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->icon = QIcon(QPixmap::fromImage(image));
    option->decorationSize = image.size();
}

// Null for a missing widget and for one of another kind, so the control methods can test one
// pointer before doing anything.
TreeView* AsTree(QWidget* widget)
{
    return dynamic_cast<TreeView*>(widget);
}

}  // namespace

QWidget* CTreeCtrl::CreateControlWidget(QWidget* parent, DWORD style, const std::string&)
{
    auto* widget = new TreeView(parent, style);
    SetWidgetStyle(widget, style);
    return widget;
}

CImageList* CTreeCtrl::SetImageList(CImageList* imageList, int which)
{
    TreeView* tree = AsTree(GetWidget());
    if (tree == nullptr || which != TVSIL_NORMAL)
        return nullptr;
    // The caller gets the previous list back and can dispose of it, since the tree no longer
    // refers to it from here on.
    CImageList* previous = std::exchange(tree->images, imageList);
    int cx = 0;
    int cy = 0;
    if (imageList != nullptr && imageList->GetIconSize(&cx, &cy))
        tree->setIconSize(QSize(cx, cy));
    tree->viewport()->update();
    return previous;
}

CImageList* CTreeCtrl::GetImageList(int which) const
{
    TreeView* tree = AsTree(GetWidget());
    return tree != nullptr && which == TVSIL_NORMAL ? tree->images : nullptr;
}

// The other overloads end here. Fields not named in the mask keep the node's defaults, and the
// text is copied, so the caller's buffer is free again on return.
HTREEITEM CTreeCtrl::InsertItem(const TVINSERTSTRUCT* insert)
{
    TreeView* tree = AsTree(GetWidget());
    if (tree == nullptr || insert == nullptr)
        return nullptr;
    TreeModel* model = tree->Model();
    TreeNode* parent = model->FindParent(insert->hParent);
    if (parent == nullptr)
        return nullptr;
    const TVITEM& item = insert->item;
    auto node = std::make_unique<TreeNode>();
    if ((item.mask & TVIF_TEXT) && item.pszText != nullptr)
        node->text = item.pszText;
    if (item.mask & TVIF_IMAGE)
        node->image = item.iImage;
    if (item.mask & TVIF_SELECTEDIMAGE)
        node->selectedImage = item.iSelectedImage;
    if (item.mask & TVIF_PARAM)
        node->param = item.lParam;
    // A state bit counts only if stateMask names it too: bold and expanded with a mask of bold
    // alone gives bold.
    UINT state = (item.mask & TVIF_STATE) ? (item.state & item.stateMask) : 0;
    // These two bits belong to the view; keeping a copy in the node would let it disagree with
    // what is shown.
    node->state = state & ~(TVIS_SELECTED | TVIS_EXPANDED);
    TreeNode* inserted = model->Insert(parent, insert->hInsertAfter, std::move(node));
    if (inserted == nullptr)
        return nullptr;
    HTREEITEM handle = model->HandleOf(inserted);
    // Expansion waits until the node is in the model, because only then does it have a row and a
    // usable index. It is done quietly, being the program's act.
    if (state & TVIS_EXPANDED)
        tree->SetExpandedQuietly(model->IndexOf(inserted), true);
    return handle;
}

HTREEITEM CTreeCtrl::InsertItem(UINT mask, const char* text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM param, HTREEITEM parent, HTREEITEM insertAfter)
{
    TVINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = insertAfter;
    insert.item.mask = mask;
    // TVITEM's text pointer is not const because GetItem writes through it; insertion only reads
    // it.
    insert.item.pszText = const_cast<char*>(text);
    insert.item.iImage = image;
    insert.item.iSelectedImage = selectedImage;
    insert.item.state = state;
    insert.item.stateMask = stateMask;
    insert.item.lParam = param;
    return InsertItem(&insert);
}

HTREEITEM CTreeCtrl::InsertItem(const char* text, HTREEITEM parent, HTREEITEM insertAfter)
{
    // With only the text named in the mask, the zeros for image, state and data are not read.
    return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, insertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(const char* text, int image, int selectedImage, HTREEITEM parent, HTREEITEM insertAfter)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent,
                      insertAfter);
}

// A null handle looks up id 0, which is never given out, and so answers FALSE. The root value has
// to be caught before the lookup, as it is not in the id map.
BOOL CTreeCtrl::DeleteItem(HTREEITEM item)
{
    TreeView* tree = AsTree(GetWidget());
    if (tree == nullptr)
        return FALSE;
    if (item == TVI_ROOT)
        return DeleteAllItems();
    TreeNode* node = tree->Model()->Find(item);
    if (node == nullptr)
        return FALSE;
    tree->Model()->Remove(node);
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems()
{
    TreeView* tree = AsTree(GetWidget());
    if (tree == nullptr)
        return FALSE;
    tree->Model()->RemoveAll();
    return TRUE;
}

UINT CTreeCtrl::GetCount() const
{
    TreeView* tree = AsTree(GetWidget());
    return tree != nullptr ? tree->Model()->Count() : 0;
}

HTREEITEM CTreeCtrl::GetRootItem() const
{
    return GetChildItem(TVI_ROOT);
}

// Goes through FindParent, unlike the sibling and parent queries, so that null and TVI_ROOT name
// the top level. An item without children answers null, as an unknown handle does.
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const
{
    TreeView* tree = AsTree(GetWidget());
    if (tree == nullptr)
        return nullptr;
    const TreeNode* node = tree->Model()->FindParent(item);
    if (node == nullptr || node->children.empty())
        return nullptr;
    return tree->Model()->HandleOf(node->children.front().get());
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const
{
    TreeView* tree = AsTree(GetWidget());
    const TreeNode* node = tree != nullptr ? tree->Model()->Find(item) : nullptr;
    // Row 2 of three siblings gives 3 >= 3 and ends the walk with null. The parent can be used
    // unchecked because Find never returns the root.
    if (node == nullptr || static_cast<size_t>(node->row) + 1 >= node->parent->children.size())
        return nullptr;
    return tree->Model()->HandleOf(node->parent->children[static_cast<size_t>(node->row) + 1].get());
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const
{
    TreeView* tree = AsTree(GetWidget());
    const TreeNode* node = tree != nullptr ? tree->Model()->Find(item) : nullptr;
    if (node == nullptr || node->row == 0)
        return nullptr;
    return tree->Model()->HandleOf(node->parent->children[static_cast<size_t>(node->row) - 1].get());
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const
{
    TreeView* tree = AsTree(GetWidget());
    const TreeNode* node = tree != nullptr ? tree->Model()->Find(item) : nullptr;
    return node != nullptr ? tree->Model()->HandleOf(node->parent) : nullptr;
}

// Dispatches a navigation code. The root, caret and first-visible codes ignore the item, so an
// unknown handle is not refused up front.
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const
{
    TreeView* tree = AsTree(GetWidget());
    if (tree == nullptr)
        return nullptr;
    TreeModel* model = tree->Model();
    auto handleOfIndex = [model](const QModelIndex& index) {
        return index.isValid() ? model->HandleOf(model->NodeOf(index)) : nullptr;
    };
    const TreeNode* node = model->Find(item);
    switch (code) {
    case TVGN_ROOT:
        return GetRootItem();
    case TVGN_NEXT:
        return GetNextSiblingItem(item);
    case TVGN_PREVIOUS:
        return GetPrevSiblingItem(item);
    case TVGN_PARENT:
        return GetParentItem(item);
    case TVGN_CHILD:
        return GetChildItem(item);
    case TVGN_CARET:
        return GetSelectedItem();
    case TVGN_FIRSTVISIBLE:
        // Takes the item under a point just inside the viewport's top-left corner, which follows
        // the scroll position; an empty tree gives null.
        return handleOfIndex(tree->indexAt(QPoint(1, 1)));
    case TVGN_NEXTVISIBLE:
        // Steps through the rows as expanded, across levels, and includes rows scrolled out of
        // sight. Past the last row the index is invalid and the answer null.
        return node != nullptr ? handleOfIndex(tree->indexBelow(model->IndexOf(node))) : nullptr;
    case TVGN_PREVIOUSVISIBLE:
        return node != nullptr ? handleOfIndex(tree->indexAbove(model->IndexOf(node))) : nullptr;
    default:
        return nullptr;
    }
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const
{
    TreeView* tree = AsTree(GetWidget());
    const TreeNode* node = tree != nullptr ? tree->Model()->Find(item) : nullptr;
    return node != nullptr && !node->children.empty() ? TRUE : FALSE;
}

std::string CTreeCtrl::GetItemText(HTREEITEM item) const
{
    TreeView* tree = AsTree(GetWidget());
    const TreeNode* node = tree != nullptr ? tree->Model()->Find(item) : nullptr;
    // An unknown handle and an item with no text give the same empty string.
    return node != nullptr ? node->text : std::string();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const char* text)
{
    TreeView* tree = AsTree(GetWidget());
    TreeNode* node = tree != nullptr ? tree->Model()->Find(item) : nullptr;
    if (node == nullptr)
        return FALSE;
    // A null text is stored as an empty one, since a std::string cannot be assigned from null.
    node->text = text != nullptr ? text : "";
    tree->Model()->Changed(node);
    return TRUE;
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    TreeView* tree = AsTree(GetWidget());
    const TreeNode* node = tree != nullptr ? tree->Model()->Find(item) : nullptr;
    if (node == nullptr)
        return FALSE;
    image = node->image;
    selectedImage = node->selectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    TreeView* tree = AsTree(GetWidget());
    TreeNode* node = tree != nullptr ? tree->Model()->Find(item) : nullptr;
    if (node == nullptr)
        return FALSE;
    node->image = image;
    node->selectedImage = selectedImage;
    tree->Model()->Changed(node);
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    TreeView* tree = AsTree(GetWidget());
    const TreeNode* node = tree != nullptr ? tree->Model()->Find(item) : nullptr;
    // Zero can mean an unknown handle as well as a stored zero.
    return node != nullptr ? static_cast<DWORD_PTR>(node->param) : 0;
}

// The value is never drawn, so unlike the other setters this one asks for no repaint.
BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data)
{
    TreeView* tree = AsTree(GetWidget());
    TreeNode* node = tree != nullptr ? tree->Model()->Find(item) : nullptr;
    if (node == nullptr)
        return FALSE;
    node->param = static_cast<LPARAM>(data);
    return TRUE;
}

// Combines the bits stored in the node with expansion and selection as the view has them now, then
// cuts the result to the mask.
UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const
{
    TreeView* tree = AsTree(GetWidget());
    const TreeNode* node = tree != nullptr ? tree->Model()->Find(item) : nullptr;
    if (node == nullptr)
        return 0;
    QModelIndex index = tree->Model()->IndexOf(node);
    UINT state = node->state;
    if (tree->isExpanded(index))
        state |= TVIS_EXPANDED;
    if (tree->selectionModel()->isSelected(index))
        state |= TVIS_SELECTED;
    return state & mask;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
    TreeView* tree = AsTree(GetWidget());
    TreeNode* node = tree != nullptr ? tree->Model()->Find(item) : nullptr;
    if (node == nullptr)
        return FALSE;
    QModelIndex index = tree->Model()->IndexOf(node);
    // Only masked bits change, and the view's two are kept out of the node. For a cut item, state
    // bold with mask bold and expanded makes kept bold: the item ends up cut and bold, and is
    // collapsed because the expanded bit was masked but not set.
    UINT kept = mask & ~(TVIS_SELECTED | TVIS_EXPANDED);
    node->state = (node->state & ~kept) | (state & kept);
    if (mask & TVIS_EXPANDED)
        tree->SetExpandedQuietly(index, (state & TVIS_EXPANDED) != 0);
    // Setting the bit selects the item and informs the parent; naming it in the mask without
    // setting it leaves the selection as it is.
    if ((mask & TVIS_SELECTED) && (state & TVIS_SELECTED))
        tree->SelectBy(index, TVC_UNKNOWN);
    tree->Model()->Changed(node);
    return TRUE;
}

BOOL CTreeCtrl::GetItem(TVITEM* item) const
{
    if (item == nullptr)
        return FALSE;
    TreeView* tree = AsTree(GetWidget());
    const TreeNode* node = tree != nullptr ? tree->Model()->Find(item->hItem) : nullptr;
    if (node == nullptr)
        return FALSE;
    if ((item->mask & TVIF_TEXT) && item->pszText != nullptr && item->cchTextMax > 0) {
        // cchTextMax counts the terminator: "Berlin" with a limit of 4 copies "Ber" and the zero.
        // A limit of 1 gives an empty text, and limits of zero or less are excluded above, so the
        // subtraction cannot go negative.
        size_t length = std::min(node->text.size(), static_cast<size_t>(item->cchTextMax - 1));
        std::copy_n(node->text.data(), length, item->pszText);
        item->pszText[length] = '\0';
    }
    if (item->mask & TVIF_IMAGE)
        item->iImage = node->image;
    if (item->mask & TVIF_SELECTEDIMAGE)
        item->iSelectedImage = node->selectedImage;
    if (item->mask & TVIF_PARAM)
        item->lParam = node->param;
    // A stateMask of zero is taken as a request for every bit, where SetItem with a zero mask
    // changes none.
    if (item->mask & TVIF_STATE)
        item->state = GetItemState(item->hItem, item->stateMask != 0 ? item->stateMask : ~0U);
    if (item->mask & TVIF_CHILDREN)
        item->cChildren = node->children.empty() ? 0 : 1;
    return TRUE;
}

BOOL CTreeCtrl::SetItem(const TVITEM* item)
{
    if (item == nullptr)
        return FALSE;
    TreeView* tree = AsTree(GetWidget());
    TreeNode* node = tree != nullptr ? tree->Model()->Find(item->hItem) : nullptr;
    if (node == nullptr)
        return FALSE;
    if (item->mask & TVIF_TEXT)
        node->text = item->pszText != nullptr ? item->pszText : "";
    if (item->mask & TVIF_IMAGE)
        node->image = item->iImage;
    if (item->mask & TVIF_SELECTEDIMAGE)
        node->selectedImage = item->iSelectedImage;
    if (item->mask & TVIF_PARAM)
        node->param = item->lParam;
    tree->Model()->Changed(node);
    // State goes last and through SetItemState, because expansion and selection need the view and
    // not just the node.
    if (item->mask & TVIF_STATE)
        return SetItemState(item->hItem, item->state, item->stateMask);
    return TRUE;
}

BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code)
{
    TreeView* tree = AsTree(GetWidget());
    const TreeNode* node = tree != nullptr ? tree->Model()->Find(item) : nullptr;
    if (node == nullptr)
        return FALSE;
    QModelIndex index = tree->Model()->IndexOf(node);
    // TVE_TOGGLE consists of the expand and collapse bits together, so masking with it keeps the
    // action and drops further flags. A code with neither bit is refused; otherwise the answer is
    // TRUE even if the item was already in that state.
    switch (code & TVE_TOGGLE) {
    case TVE_EXPAND:
        tree->SetExpandedQuietly(index, true);
        return TRUE;
    case TVE_COLLAPSE:
        tree->SetExpandedQuietly(index, false);
        return TRUE;
    case TVE_TOGGLE:
        tree->SetExpandedQuietly(index, !tree->isExpanded(index));
        return TRUE;
    default:
        return FALSE;
    }
}

HTREEITEM CTreeCtrl::GetSelectedItem() const
{
    TreeView* tree = AsTree(GetWidget());
    if (tree == nullptr)
        return nullptr;
    QModelIndex current = tree->selectionModel()->currentIndex();
    return current.isValid() ? tree->Model()->HandleOf(tree->Model()->NodeOf(current)) : nullptr;
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item)
{
    TreeView* tree = AsTree(GetWidget());
    if (tree == nullptr)
        return FALSE;
    // Null clears the selection and succeeds, while an unknown handle fails and leaves the
    // selection untouched.
    if (item == nullptr) {
        tree->SelectBy(QModelIndex(), TVC_UNKNOWN);
        return TRUE;
    }
    const TreeNode* node = tree->Model()->Find(item);
    if (node == nullptr)
        return FALSE;
    tree->SelectBy(tree->Model()->IndexOf(node), TVC_UNKNOWN);
    return TRUE;
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item)
{
    TreeView* tree = AsTree(GetWidget());
    const TreeNode* node = tree != nullptr ? tree->Model()->Find(item) : nullptr;
    if (node == nullptr)
        return FALSE;
    // A row under a collapsed ancestor has no place to scroll to, so the ancestors are opened
    // first. The walk stops at the root, which has no index to expand.
    for (const TreeNode* above = node->parent; above != nullptr && above != &tree->Model()->root; above = above->parent)
        tree->SetExpandedQuietly(tree->Model()->IndexOf(above), true);
    tree->scrollTo(tree->Model()->IndexOf(node));
    return TRUE;
}

BOOL CTreeCtrl::SortChildren(HTREEITEM item)
{
    TreeView* tree = AsTree(GetWidget());
    // FindParent lets null and TVI_ROOT sort the top level.
    TreeNode* node = tree != nullptr ? tree->Model()->FindParent(item) : nullptr;
    if (node == nullptr)
        return FALSE;
    tree->Model()->SortChildren(node);
    return TRUE;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, RECT* rect, BOOL textOnly) const
{
    TreeView* tree = AsTree(GetWidget());
    const TreeNode* node = tree != nullptr ? tree->Model()->Find(item) : nullptr;
    if (node == nullptr || rect == nullptr)
        return FALSE;
    QModelIndex index = tree->Model()->IndexOf(node);
    QRect area = tree->visualRect(index);
    // An item below a collapsed ancestor has no rectangle in the view; the call then fails and
    // *rect is not written.
    if (!area.isValid())
        return FALSE;
    // Text only gives the label without its image. Otherwise the area is the whole row across the
    // viewport, indent included; both are then moved from viewport to client coordinates, the
    // reverse of ToViewport.
    if (textOnly)
        area = tree->LabelRect(index, true);
    else
        area = QRect(0, area.top(), tree->viewport()->width(), area.height());
    *rect = FromQRect(area.translated(tree->viewport()->pos()));
    return TRUE;
}

// Wraps the structure form for callers that want just the handle; flags may be null.
HTREEITEM CTreeCtrl::HitTest(POINT point, UINT* flags) const
{
    TVHITTESTINFO info;
    info.pt = point;
    HTREEITEM item = HitTest(&info);
    if (flags != nullptr)
        *flags = info.flags;
    return item;
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* info) const
{
    TreeView* tree = AsTree(GetWidget());
    if (tree == nullptr || info == nullptr)
        return nullptr;
    QModelIndex index;
    // HitFlags also fills index, so it has to run before hItem is derived. A point beside a label
    // still returns that row's item, so callers wanting a hit on the label itself must check the
    // flags.
    info->flags = tree->HitFlags(tree->ToViewport(QPoint(info->pt.x, info->pt.y)), index);
    info->hItem = index.isValid() ? tree->Model()->HandleOf(tree->Model()->NodeOf(index)) : nullptr;
    return info->hItem;
}
