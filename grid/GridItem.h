#pragma once
// The record exchanged by GridControl::SetItem and GetItem; `mask` names the fields that count.

#include <QColor>
#include <QFont>
#include <QString>

constexpr unsigned GIM_TEXT = 0x01;
constexpr unsigned GIM_IMAGE = 0x02;
constexpr unsigned GIM_STATE = 0x08;
constexpr unsigned GIM_BKCOLOR = 0x10;
constexpr unsigned GIM_FGCOLOR = 0x20;
constexpr unsigned GIM_FORMAT = 0x40;
constexpr unsigned GIM_FONT = 0x80;

struct GridItem {
    int row = 0;
    int col = 0;
    unsigned mask = 0;
    unsigned state = 0;
    unsigned format = 0;
    QString text;
    int image = -1;
    QColor bkColor;
    QColor fgColor;
    QFont font;
};
