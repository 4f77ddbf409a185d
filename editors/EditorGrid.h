#pragma once
// The set-up both editors give their grid: one fixed heading row and column, no row or column
// resizing, no full-row or range selection. User-interface thread only.

class GridControl;
class QWidget;

// Sets `grid` up with `rows` and `columns`, the fixed ones included, editable or not; false
// after telling the user (over `owner`) when there is not memory enough for the cells.
bool SetUpEditorGrid(GridControl& grid, QWidget* owner, bool editable, int rows, int columns);
