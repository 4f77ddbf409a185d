#pragma once
// A cell address in a grid: (row, column), (-1, -1) for no cell.

struct CellId {
    int row = -1;
    int col = -1;

    constexpr CellId() = default;
    constexpr CellId(int r, int c) : row(r), col(c) {}

    // True when the cell lies inside a grid of `rowCount` x `colCount` cells.
    constexpr bool IsValid(int rowCount, int colCount) const {
        return row >= 0 && row < rowCount && col >= 0 && col < colCount;
    }

    friend constexpr bool operator==(const CellId&, const CellId&) = default;
    // Row-major order, for ordered sets of cells.
    friend constexpr bool operator<(const CellId& a, const CellId& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    }
};
