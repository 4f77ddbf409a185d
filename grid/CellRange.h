#pragma once
// A rectangle of cells, both corners included.

struct CellRange {
    int minRow = -1;
    int minCol = -1;
    int maxRow = -1;
    int maxCol = -1;

    constexpr CellRange() = default;
    constexpr CellRange(int minR, int minC, int maxR, int maxC)
        : minRow(minR), minCol(minC), maxRow(maxR), maxCol(maxC) {}

    // True when the range is non-empty and lies inside a grid of `rowCount` x `colCount` cells.
    constexpr bool IsValid(int rowCount, int colCount) const {
        return minRow >= 0 && minCol >= 0 && maxRow < rowCount && maxCol < colCount &&
               minRow <= maxRow && minCol <= maxCol;
    }
    constexpr bool Contains(int row, int col) const {
        return row >= minRow && row <= maxRow && col >= minCol && col <= maxCol;
    }

    friend constexpr bool operator==(const CellRange&, const CellRange&) = default;
};
