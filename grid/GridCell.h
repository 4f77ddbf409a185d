#pragma once
// One cell of a grid, its state bits and the text format flags it keeps.

#include <QColor>
#include <QString>
#include <cstdint>

// Cell state bits.
constexpr unsigned GCS_FOCUSED = 0x01;     // the focus cell, drawn with a black frame
constexpr unsigned GCS_SELECTED = 0x02;    // drawn in the highlight colours
constexpr unsigned GCS_DROPHILITED = 0x04; // framed while a drop hovers
constexpr unsigned GCS_READONLY = 0x08;    // not edited in place, not cleared, not pasted into
constexpr unsigned GCS_MODIFIED = 0x20;    // the user changed the text

// Text format flags of a cell, numerically those of the classic DrawText call.
constexpr unsigned DT_LEFT = 0x00;
constexpr unsigned DT_CENTER = 0x01;
constexpr unsigned DT_RIGHT = 0x02;
constexpr unsigned DT_VCENTER = 0x04;
constexpr unsigned DT_BOTTOM = 0x08;
constexpr unsigned DT_WORDBREAK = 0x10;
constexpr unsigned DT_SINGLELINE = 0x20;

// Kept by value in one array per grid, so it owns no heap memory of its own until it is given a
// text; its font is an index into the grid's list of cell fonts.
struct GridCell {
    unsigned state = 0;
    unsigned format = 0;
    QString text;
    int image = -1;         // index into the grid's image list; negative for no picture
    QColor bkColor;         // invalid: the grid's colour for the cell's kind
    QColor fgColor;         // invalid: the grid's colour for the cell's kind
    std::uint32_t font = 0; // index into the grid's cell fonts; 0 is the grid font
};
