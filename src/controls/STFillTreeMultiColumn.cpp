/*
 * Turns a nested text into tree rows in one left-to-right scan without recursion; the key of the
 * current parent is the only state carried between segments. Fill empties the tree and starts
 * ParseLevel at the top level (-1). Each segment goes through InsertRow, whose returned key
 * becomes the new parent when "(" follows.
 */
#include "controls/STFillTreeMultiColumn.h"

#include "controls/TreeMultiColumnCtrl.h"

#include <cassert>
#include <utility>

STFillTreeMultiColumn::STFillTreeMultiColumn(CTreeMultiColumnCtrl& tree, std::string text)
    : m_tree(tree), m_text(std::move(text))
{
    assert(tree.GetSafeHwnd() != NULL_HWND);
}

void STFillTreeMultiColumn::Fill()
{
    m_tree.DeleteAllItems();
    ParseLevel(0, -1);
}

int STFillTreeMultiColumn::InsertRow(const std::string& segment, int parentKey)
{
    // "A(B),C" leaves an empty segment between ")" and ","; handing the parent back adds no row
    // and keeps the level.
    if (segment.empty())
        return parentKey;
    std::vector<std::string> texts;
    size_t start = 0;
    while (true) {
        size_t end = segment.find('%', start);
        texts.push_back(segment.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    int key = m_tree.InsertItem(m_tree.GetItemCount(), texts[0]);
    int columns = m_tree.GetColumnCount();
    // Columns the segment leaves out are set to empty; texts beyond the last column are dropped.
    for (int column = 1; column < columns; ++column)
        m_tree.SetItemText(key, column, static_cast<size_t>(column) < texts.size() ? texts[column] : std::string());
    if (parentKey >= 0)
        m_tree.SetItemParent(key, parentKey);
    return key;
}

// One step per separator: the text before it is a row; "(" opens that row's children, "," stays at this
// parent, ")" goes back to the parent's parent.
void STFillTreeMultiColumn::ParseLevel(size_t position, int parentKey)
{
    // The <= gives a text that ends in a separator one last pass with an empty segment, which ends
    // the scan.
    while (position <= m_text.size()) {
        size_t found = m_text.find_first_of("(,)", position);
        if (found == std::string::npos) {
            InsertRow(m_text.substr(position), parentKey);
            return;
        }
        int key = InsertRow(m_text.substr(position, found - position), parentKey);
        char separator = m_text[found];
        if (separator == '(')
            parentKey = key;
        else if (separator == ')')
            parentKey = m_tree.GetParentItem(parentKey);
        position = found + 1;
    }
}
