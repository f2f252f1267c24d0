// Texts the fillers of the views and the dumps share: a territory's name, and an item name with its counters.
#pragma once

#include "database/TerritoryRecords.h"
#include "platform/Format.h"

#include <string>

// The name field of a territory record, up to its first zero.
inline std::string TerritoryName(const sTerritoryHead& head)
{
    return TextFromField(head.name, sizeof head.name);
}

// "name{n/m}": a tree item's name with its two counters (the tree's counter updates read them back).
inline std::string CounterText(const std::string& name, int n, int m)
{
    return Format("%s{%d/%d}", name.c_str(), n, m);
}
