#pragma once
// The measured width of every cell of one grid column and the widest of them, kept up to date
// one cell at a time, so that a column can be fitted to its widest cell without measuring all
// of its cells again after each change.

#include <map>
#include <vector>

class ColumnWidthCache {
public:
    // One width per row, row 0 first.
    void Assign(std::vector<int> widths);
    // Row `row` (below RowCount()) now measures `width`.
    void Set(int row, int width);
    void Append(int width);
    int RowCount() const { return static_cast<int>(widths_.size()); }
    // The widest cell; 0 without rows.
    int Widest() const { return counts_.empty() ? 0 : counts_.rbegin()->first; }

private:
    void Count(int width, int delta);

    std::vector<int> widths_;
    std::map<int, int> counts_; // width -> number of cells measuring it
};
