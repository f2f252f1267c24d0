// The search steps of the territory view: the next region, county, PSAP or resource whose item text begins with a
// prefix (without regard to case), in the tree's display order (each item before its children), forward (down) or
// backward (up) from the selected item, or from the first or last item when the search wraps.
#include "config/TerritoryView.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

constexpr int REGION_LEVEL = 1;
constexpr int COUNTY_LEVEL = 2;
constexpr int PSAP_LEVEL = 3;
constexpr int RESOURCE_LEVEL = 4;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The items below the root in display order, each with its depth.
struct Walked {
    HTREEITEM item;
    int depth;
};

void Walk(const CTreeCtrl& tree, HTREEITEM parent, int depth, std::vector<Walked>& out)
{
    for (HTREEITEM child = tree.GetChildItem(parent); child != nullptr; child = tree.GetNextSiblingItem(child)) {
        out.push_back({child, depth});
        if (depth < RESOURCE_LEVEL)
            Walk(tree, child, depth + 1, out);
    }
}

}  // namespace

// The selection's place: -1 when there is nothing to search from it, else 1 with cursors = the selected item's
// ancestors from the region down (the items the walk starts beside).
static int SearchStart(CMyTreeCtrl& tree, int level, HTREEITEM cursors[4], BOOL down)
{
    for (int i = 0; i < 4; ++i)
        cursors[i] = nullptr;
    HTREEITEM selected = tree.GetSelectedItem();
    int depth = selected != nullptr ? tree.GetItemLevel(selected) : 0;
    if (depth < 0)
        return -1;
    if (selected == nullptr || depth == 0)
        return down ? 1 : -1;
    for (HTREEITEM at = selected; at != nullptr && tree.GetItemLevel(at) > 0; at = tree.GetParentItem(at))
        cursors[tree.GetItemLevel(at) - 1] = at;
    (void)level;
    return 1;
}

int CTerritoryView::GetRegionSearchStart(HTREEITEM cursors[4], BOOL down)
{
    return SearchStart(m_tree, REGION_LEVEL, cursors, down);
}

int CTerritoryView::GetCountySearchStart(HTREEITEM cursors[4], BOOL down)
{
    return SearchStart(m_tree, COUNTY_LEVEL, cursors, down);
}

int CTerritoryView::GetPsapSearchStart(HTREEITEM cursors[4], BOOL down)
{
    return SearchStart(m_tree, PSAP_LEVEL, cursors, down);
}

int CTerritoryView::GetResourceSearchStart(HTREEITEM cursors[4], BOOL down)
{
    return SearchStart(m_tree, RESOURCE_LEVEL, cursors, down);
}

HTREEITEM CTerritoryView::Search(int level, const std::string& prefix, BOOL down, BOOL wrap)
{
    HTREEITEM root = m_tree.GetRootItem();
    if (root == nullptr)
        return nullptr;
    std::vector<Walked> order;
    Walk(m_tree, root, REGION_LEVEL, order);
    // Where the walk starts: the position of the selected item in display order (the root stands before all).
    long start = down ? -1 : static_cast<long>(order.size());
    if (!wrap) {
        HTREEITEM cursors[4];
        if (SearchStart(m_tree, level, cursors, down) < 0)
            return nullptr;
        HTREEITEM selected = m_tree.GetSelectedItem();
        auto at = std::find_if(order.begin(), order.end(), [&](const Walked& w) { return w.item == selected; });
        if (at != order.end())
            start = static_cast<long>(at - order.begin());
    }
    std::string wanted = Lower(prefix);
    long step = down ? 1 : -1;
    for (long i = start + step; i >= 0 && i < static_cast<long>(order.size()); i += step) {
        if (order[static_cast<std::size_t>(i)].depth != level)
            continue;
        HTREEITEM item = order[static_cast<std::size_t>(i)].item;
        if (Lower(m_tree.GetItemText(item)).compare(0, wanted.size(), wanted) == 0)
            return item;
    }
    return nullptr;
}

HTREEITEM CTerritoryView::FindRegion(const std::string& prefix, BOOL down, BOOL wrap)
{
    return Search(REGION_LEVEL, prefix, down, wrap);
}

HTREEITEM CTerritoryView::FindCounty(const std::string& prefix, BOOL down, BOOL wrap)
{
    return Search(COUNTY_LEVEL, prefix, down, wrap);
}

HTREEITEM CTerritoryView::FindPsap(const std::string& prefix, BOOL down, BOOL wrap)
{
    return Search(PSAP_LEVEL, prefix, down, wrap);
}

HTREEITEM CTerritoryView::FindResource(const std::string& prefix, BOOL down, BOOL wrap)
{
    return Search(RESOURCE_LEVEL, prefix, down, wrap);
}
