/*
 * Runs a list box on a QListWidget, with the style bits choosing its selection mode and whether it
 * notifies the parent. The CListBox methods find the widget again through AsList on each call and
 * give an error or a neutral result when there is none. Calls that add, remove or select items
 * hold a QSignalBlocker, so the connected handlers run for the user's changes and not for the
 * program's. Incoming texts are read as UTF-8, and item data sits in the items themselves under
 * kItemDataRole.
 */
#include "platform/ListBox.h"

#include "platform/detail/WidgetBase.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <algorithm>

namespace {

constexpr int kItemDataRole = Qt::UserRole + 1;

class ListWidget : public QListWidget, public WindowTextWidget {
public:
    ListWidget(QWidget* parent, DWORD style) : QListWidget(parent), m_style(style)
    {
        // The order decides when several bits are set: LBS_NOSEL wins over LBS_EXTENDEDSEL, which
        // wins over LBS_MULTIPLESEL.
        if (style & LBS_NOSEL)
            setSelectionMode(QAbstractItemView::NoSelection);
        else if (style & LBS_EXTENDEDSEL)
            setSelectionMode(QAbstractItemView::ExtendedSelection);
        else if (style & LBS_MULTIPLESEL)
            setSelectionMode(QAbstractItemView::MultiSelection);
        else
            setSelectionMode(QAbstractItemView::SingleSelection);
        if (style & LBS_NOTIFY) {
            connect(this, &QListWidget::itemSelectionChanged, this,
                    [this]() { NotifyParentCommand(this, LBN_SELCHANGE); });
            connect(this, &QListWidget::itemDoubleClicked, this, [this]() { NotifyParentCommand(this, LBN_DBLCLK); });
        }
    }

    DWORD Style() const { return m_style; }
    bool SingleSelection() const { return selectionMode() == QAbstractItemView::SingleSelection; }

    // The text of the selected item, as Windows gives it for a list box.
    std::string WindowText() const override
    {
        QListWidgetItem* item = currentItem();
        // The current item can be one that is not selected, hence the second test.
        return item && item->isSelected() ? FromQString(item->text()) : std::string();
    }
    void SetWindowText(const std::string&) override {}

private:
    DWORD m_style;
};

ListWidget* AsList(QWidget* widget)
{
    return dynamic_cast<ListWidget*>(widget);
}

// Searches the whole list once, beginning after startAfter and wrapping round, without regard to
// case. With 5 items and startAfter 3 the order is 4, 0, 1, 2, 3, so the starting item is tried
// last; a startAfter outside the list begins at 0. An empty list does not enter the loop, which
// keeps the modulo from dividing by zero.
int FindItem(const ListWidget* list, int startAfter, const char* text, bool exact)
{
    if (list == nullptr || text == nullptr)
        return LB_ERR;
    int count = list->count();
    QString wanted = QString::fromUtf8(text);
    int start = (startAfter < 0 || startAfter >= count) ? 0 : startAfter + 1;
    for (int i = 0; i < count; ++i) {
        int index = (start + i) % count;
        QString item = list->item(index)->text();
        bool match =
            exact ? item.compare(wanted, Qt::CaseInsensitive) == 0 : item.startsWith(wanted, Qt::CaseInsensitive);
        if (match)
            return index;
    }
    return LB_ERR;
}

}  // namespace

QWidget* CListBox::CreateControlWidget(QWidget* parent, DWORD style, const std::string&)
{
    auto* widget = new ListWidget(parent, style);
    SetWidgetStyle(widget, style);
    return widget;
}

int CListBox::AddString(const char* text)
{
    ListWidget* list = AsList(GetWidget());
    if (list == nullptr)
        return LB_ERR;
    QString value = QString::fromUtf8(text ? text : "");
    int index = list->count();
    if (list->Style() & LBS_SORT) {
        index = 0;
        // Equal texts are passed over, so a new duplicate lands after the old ones. The place is
        // right only while the list is already in order.
        while (index < list->count() && list->item(index)->text().compare(value, Qt::CaseInsensitive) <= 0)
            ++index;
    }
    QSignalBlocker blocker(list);
    list->insertItem(index, value);
    return index;
}

int CListBox::InsertString(int index, const char* text)
{
    ListWidget* list = AsList(GetWidget());
    if (list == nullptr || index > list->count())
        return LB_ERR;
    // A negative index appends. LBS_SORT is not looked at here, so the text goes where it is asked
    // for even in a sorted list.
    if (index < 0)
        index = list->count();
    QSignalBlocker blocker(list);
    list->insertItem(index, QString::fromUtf8(text ? text : ""));
    return index;
}

int CListBox::DeleteString(UINT index)
{
    ListWidget* list = AsList(GetWidget());
    if (list == nullptr || static_cast<int>(index) >= list->count())
        return LB_ERR;
    QSignalBlocker blocker(list);
    delete list->takeItem(static_cast<int>(index));
    return list->count();
}

void CListBox::ResetContent()
{
    if (ListWidget* list = AsList(GetWidget())) {
        QSignalBlocker blocker(list);
        list->clear();
    }
}

int CListBox::GetCount() const
{
    ListWidget* list = AsList(GetWidget());
    return list ? list->count() : LB_ERR;
}

int CListBox::GetCurSel() const
{
    ListWidget* list = AsList(GetWidget());
    if (list == nullptr)
        return LB_ERR;
    if (list->SingleSelection()) {
        QList<QListWidgetItem*> selected = list->selectedItems();
        return selected.isEmpty() ? LB_ERR : list->row(selected.first());
    }
    // In the other selection modes the current row is given whether or not it is selected.
    return list->currentRow() < 0 ? LB_ERR : list->currentRow();
}

int CListBox::SetCurSel(int index)
{
    ListWidget* list = AsList(GetWidget());
    if (list == nullptr || !list->SingleSelection())
        return LB_ERR;
    QSignalBlocker blocker(list);
    if (index < 0 || index >= list->count()) {
        // Clearing the selection alone would leave the current item in place, so the current row
        // is reset as well.
        list->clearSelection();
        list->setCurrentRow(-1);
        return LB_ERR;  // also for -1, which only clears the selection, as on Windows
    }
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    return index;
}

void CListBox::GetText(int index, std::string& text) const
{
    ListWidget* list = AsList(GetWidget());
    text = (list && index >= 0 && index < list->count()) ? FromQString(list->item(index)->text()) : std::string();
}

int CListBox::FindString(int startAfter, const char* text) const
{
    return FindItem(AsList(GetWidget()), startAfter, text, false);
}

int CListBox::FindStringExact(int startAfter, const char* text) const
{
    return FindItem(AsList(GetWidget()), startAfter, text, true);
}

// Finds by prefix, then selects through SetCurSel, so it fails in the multiple selection modes
// even when a text matches.
int CListBox::SelectString(int startAfter, const char* text)
{
    int index = FindString(startAfter, text);
    return index == LB_ERR ? LB_ERR : SetCurSel(index);
}

int CListBox::SetItemData(int index, DWORD_PTR data)
{
    ListWidget* list = AsList(GetWidget());
    if (list == nullptr || index < 0 || index >= list->count())
        return LB_ERR;
    list->item(index)->setData(kItemDataRole, QVariant::fromValue<qulonglong>(data));
    return LB_OKAY;
}

DWORD_PTR CListBox::GetItemData(int index) const
{
    ListWidget* list = AsList(GetWidget());
    if (list == nullptr || index < 0 || index >= list->count())
        return static_cast<DWORD_PTR>(LB_ERR);
    // An item that was not given data answers 0, as an empty QVariant converts to 0.
    return static_cast<DWORD_PTR>(list->item(index)->data(kItemDataRole).toULongLong());
}

int CListBox::GetSel(int index) const
{
    ListWidget* list = AsList(GetWidget());
    if (list == nullptr || index < 0 || index >= list->count())
        return LB_ERR;
    return list->item(index)->isSelected() ? 1 : 0;
}

int CListBox::SetSel(int index, BOOL select)
{
    ListWidget* list = AsList(GetWidget());
    if (list == nullptr || list->SingleSelection() || index >= list->count())
        return LB_ERR;
    QSignalBlocker blocker(list);
    if (index < 0) {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(select != FALSE);
        return LB_OKAY;
    }
    list->item(index)->setSelected(select != FALSE);
    return LB_OKAY;
}

std::vector<int> CListBox::GetSelItems() const
{
    std::vector<int> indexes;
    ListWidget* list = AsList(GetWidget());
    if (list == nullptr)
        return indexes;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            indexes.push_back(i);
    return indexes;
}

int CListBox::GetSelItems(int maxItems, int* indexes) const
{
    ListWidget* list = AsList(GetWidget());
    if (list == nullptr || list->SingleSelection() || indexes == nullptr)
        return LB_ERR;
    std::vector<int> selected = GetSelItems();
    // Holds the copy to the caller's buffer: with 5 rows selected and maxItems 3, the three
    // nearest the top are written and 3 is returned.
    int count = std::min(maxItems, static_cast<int>(selected.size()));
    std::copy_n(selected.begin(), std::max(count, 0), indexes);
    return count;
}

int CListBox::GetTopIndex() const
{
    ListWidget* list = AsList(GetWidget());
    if (list == nullptr || list->count() == 0)
        return 0;
    // A point just inside the corner lies on the first item shown.
    QListWidgetItem* top = list->itemAt(1, 1);
    return top ? list->row(top) : 0;
}

int CListBox::SetTopIndex(int index)
{
    ListWidget* list = AsList(GetWidget());
    if (list == nullptr || index < 0 || index >= list->count())
        return LB_ERR;
    list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
    return LB_OKAY;
}

int CListBox::GetItemHeight(int) const
{
    ListWidget* list = AsList(GetWidget());
    if (list == nullptr)
        return LB_ERR;
    // The first row's height is used. An empty list has no row to measure, so the font's height
    // plus 2 pixels stands in.
    int height = list->count() > 0 ? list->sizeHintForRow(0) : -1;
    return height > 0 ? height : list->fontMetrics().height() + 2;
}

int CListBox::ItemFromPoint(POINT point) const
{
    ListWidget* list = AsList(GetWidget());
    if (list == nullptr)
        return -1;
    // The point arrives relative to the whole widget, while itemAt counts from the viewport, which
    // a frame shifts.
    QPoint inViewport = list->viewport()->mapFrom(list, QPoint(point.x, point.y));
    QListWidgetItem* item = list->itemAt(inViewport);
    return item ? list->row(item) : -1;
}
