#pragma once
// What a grid's owner hears of the user's actions. Called on the user-interface thread.
//
// A listener forgets the grids it listens to when it is destroyed, and a grid its listener, so
// neither calls the other once it is gone: an in-place edit that ends while the owner's window
// is torn down reaches no half-destroyed owner.

#include <QString>
#include <vector>

class GridControl;

class GridListener {
public:
    GridListener() = default;
    GridListener(const GridListener&) = delete;
    GridListener& operator=(const GridListener&) = delete;
    virtual ~GridListener();

    // The right button was pressed over cell (row, col); fixed cells included. In a grid that
    // cannot be edited, Delete on the focus cell comes here too.
    virtual void OnCellRClick(int /*row*/, int /*col*/) {}
    // The left button was pressed over cell (row, col), before the grid reacts to the press;
    // fixed cells included. In a grid that cannot be edited, Enter on the focus cell comes here
    // too.
    virtual void OnCellClick(int /*row*/, int /*col*/) {}
    // An in-place edit of (row, col) ended with a text that differs from the old one; the cell
    // already shows `text`.
    virtual void OnCellEdited(int /*row*/, int /*col*/, QString /*text*/) {}

private:
    friend class GridControl;

    std::vector<GridControl*> grids_; // the grids this listener is set on
};
