/*
 * Tallies cells per width in an ordered map, so the widest is simply its last key.
 */
#include "editors/ColumnWidthCache.h"

void ColumnWidthCache::Assign(std::vector<int> widths) {
    widths_ = std::move(widths);
    counts_.clear();
    for (int width : widths_) {
        Count(width, 1);
    }
}

void ColumnWidthCache::Set(int row, int width) {
    Count(widths_[row], -1);
    widths_[row] = width;
    Count(width, 1);
}

void ColumnWidthCache::Append(int width) {
    widths_.push_back(width);
    Count(width, 1);
}

void ColumnWidthCache::Count(int width, int delta) {
    const int count = counts_[width] += delta;
    // A width left at zero would still be a key and could be reported as widest.
    if (count == 0) {
        counts_.erase(width);
    }
}
