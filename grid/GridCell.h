#pragma once
// One cell of a grid, its state and the format of its text.

#include <QColor>
#include <QFlags>
#include <QString>
#include <cstdint>

// The state of a cell.
enum class CellState : unsigned {
    Focused = 0x01,    // the focus cell, drawn with a black frame
    Selected = 0x02,   // drawn in the highlight colours
    DropTarget = 0x04, // framed while a drop hovers
    ReadOnly = 0x08,   // not edited in place, not cleared, not pasted into
    Modified = 0x20,   // the user changed the text
};
Q_DECLARE_FLAGS(CellStates, CellState)
Q_DECLARE_OPERATORS_FOR_FLAGS(CellStates)

// How a cell's text is placed; numerically the flags of the classic DrawText call.
enum class TextFormat : unsigned {
    Left = 0x00,
    Centre = 0x01,
    Right = 0x02,
    Middle = 0x04, // centred between top and bottom (a single line only)
    Bottom = 0x08, // at the bottom (a single line only)
    WordWrap = 0x10,
    SingleLine = 0x20,
};
Q_DECLARE_FLAGS(TextFormats, TextFormat)
Q_DECLARE_OPERATORS_FOR_FLAGS(TextFormats)

// Kept by value in one array per grid, so it owns no heap memory of its own until it is given a
// text; its font is an index into the grid's list of cell fonts.
struct GridCell {
    CellStates state;
    TextFormats format;
    QString text;
    int image = -1;         // index into the grid's image list; negative for no picture
    QColor bkColor;         // invalid: the grid's colour for the cell's kind
    QColor fgColor;         // invalid: the grid's colour for the cell's kind
    std::uint32_t font = 0; // index into the grid's cell fonts; 0 is the grid font
};
