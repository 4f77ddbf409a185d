#pragma once
// What a screen reader learns of a grid: a table of rows and columns whose cells tell their row,
// column, headings and content (the cell's text and the name of its picture), which cell has
// the focus and which are selected. Installed for every GridControl by
// InstallGridAccessibility(); user-interface thread only.

// Makes Qt's accessibility ask this file for the interface of every grid; once per process.
void InstallGridAccessibility();

class GridControl;

// Tells a screen reader that the focus moved to cell (row, col) of `grid`.
void AnnounceGridFocus(GridControl& grid, int row, int col);
