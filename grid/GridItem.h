#pragma once
// The record exchanged by GridControl::SetItem and GetItem; `mask` names the fields that count.

#include "grid/GridCell.h"

#include <QColor>
#include <QFlags>
#include <QFont>
#include <QString>

// The fields of a GridItem.
enum class ItemField : unsigned {
    Text = 0x01,
    Image = 0x02,
    State = 0x08,
    Background = 0x10,
    TextColour = 0x20,
    Format = 0x40,
    Font = 0x80,
};
Q_DECLARE_FLAGS(ItemFields, ItemField)
Q_DECLARE_OPERATORS_FOR_FLAGS(ItemFields)

struct GridItem {
    int row = 0;
    int col = 0;
    ItemFields mask;
    CellStates state;
    TextFormats format;
    QString text;
    int image = -1;
    QColor bkColor;
    QColor fgColor;
    QFont font;
};
