// STFillTreeMultiColumn: fills a CTreeMultiColumnCtrl from a nested text. Rows are separated by ","; a row
// followed by "(" ... ")" has the rows in between as children; the column texts of a row are separated by "%".
// There is no escape: a column text cannot hold "(", ",", ")" or "%". "A%1(B%2,C%3)D%4" gives the top-level rows
// A and D, with B and C below A, and 1 ... 4 in column 1.
#pragma once

#include <string>

class CTreeMultiColumnCtrl;

class STFillTreeMultiColumn {
public:
    STFillTreeMultiColumn(CTreeMultiColumnCtrl& tree, std::string text);
    virtual ~STFillTreeMultiColumn() = default;

    // Deletes every row of the tree, then inserts the rows of the text.
    virtual void Fill();
    // Appends one row from a segment of "%"-separated column texts below parentKey (-1: top level); an empty
    // segment inserts nothing and gives parentKey back. Returns the new row's key.
    virtual int InsertRow(const std::string& segment, int parentKey);

private:
    void ParseLevel(size_t position, int parentKey);

    CTreeMultiColumnCtrl& m_tree;
    std::string m_text;
};
