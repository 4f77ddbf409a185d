#pragma once
// What a grid's owner hears of the user's actions. Called on the user-interface thread.

#include <QString>

class GridListener {
public:
    virtual ~GridListener() = default;
    // The right button was pressed over cell (row, col); fixed cells included.
    virtual void OnCellRClick(int /*row*/, int /*col*/) {}
    // The left button was pressed over cell (row, col), before the grid reacts to the press;
    // fixed cells included.
    virtual void OnCellClick(int /*row*/, int /*col*/) {}
    // An in-place edit of (row, col) ended with a text that differs from the old one; the cell
    // already shows `text`.
    virtual void OnCellEdited(int /*row*/, int /*col*/, QString /*text*/) {}
};
