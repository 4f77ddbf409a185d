/*
 * Adds mute and solo toggles to the row headings of GridControl, in column 0 from row 1 on.
 * SetToggles keeps their state by row, and MeasureCell widens the headings to make room for them.
 * Drawing and hit testing both take the squares from ToggleInHeading, so a press lands where the
 * toggle was painted. A press only emits ToggleClicked; the lit state changes when SetToggles is
 * called.
 */
#include "editors/PatternGrid.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kToggleSide = 14;
constexpr int kToggleGap = 2;
// Both toggles with their gaps, at the right end of a heading.
constexpr int kTogglesWidth = 2 * (kToggleSide + kToggleGap) + kToggleGap;

const QColor kMuteLit(90, 90, 90);
const QColor kSoloLit(255, 190, 40);
const QColor kToggleLine(150, 150, 150);

} // namespace

PatternGrid::PatternGrid(QWidget* parent) : GridControl(0, 0, 0, 0, parent) {}

void PatternGrid::SetToggles(int row, bool muted, bool soloed) {
    if (row < 1) {
        return;
    }
    // Entry 0 stays unused, so that the index is the grid row; rows skipped on the way start with
    // both toggles off.
    if (toggles_.size() <= static_cast<std::size_t>(row)) {
        toggles_.resize(static_cast<std::size_t>(row) + 1);
    }
    toggles_[static_cast<std::size_t>(row)] = {muted, soloed};
    InvalidateCell(row, 0);
}

QRect PatternGrid::ToggleInHeading(const QRect& heading, Toggle which) {
    // For a heading whose right edge is 99, solo covers x 84 to 97 and mute 68 to 81. With the
    // two-pixel gaps around them that uses the 34 pixels of kTogglesWidth.
    const int right =
        heading.right() - kToggleGap - (which == Toggle::Mute ? kToggleSide + kToggleGap : 0);
    const int top = heading.top() + (heading.height() - kToggleSide) / 2;
    return QRect(right - kToggleSide + 1, top, kToggleSide, kToggleSide);
}

QRect PatternGrid::ToggleRect(int row, Toggle which) const {
    QRect heading;
    if (row < 1 || row >= GetRowCount() || !IsCellVisible(row, 0) ||
        !GetCellRect(row, 0, &heading)) {
        return {};
    }
    return ToggleInHeading(heading, which);
}

QSize PatternGrid::MeasureCell(int row, int col) const {
    QSize size = GridControl::MeasureCell(row, col);
    if (col == 0 && row >= 1) {
        size.rwidth() += kTogglesWidth;
    }
    return size;
}

bool PatternGrid::DrawHeaderCell(QPainter& painter, int row, int col, QRect rect) {
    if (!GridControl::DrawHeaderCell(painter, row, col, rect)) {
        return false;
    }
    if (col != 0 || row < 1) {
        return true;
    }
    const Toggles shown = static_cast<std::size_t>(row) < toggles_.size()
                              ? toggles_[static_cast<std::size_t>(row)]
                              : Toggles{};
    const struct {
        Toggle which;
        bool on;
        QColor lit;
        QColor litText;
        QString letter;
    } toggles[] = {{Toggle::Mute, shown.muted, kMuteLit, Qt::white, QStringLiteral("M")},
                   {Toggle::Solo, shown.soloed, kSoloLit, Qt::black, QStringLiteral("S")}};
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    for (const auto& toggle : toggles) {
        const QRect box = ToggleInHeading(rect, toggle.which);
        painter.fillRect(box, toggle.on ? toggle.lit : palette().color(QPalette::Button));
        painter.setPen(kToggleLine);
        // drawRect with a one-pixel pen paints one pixel past the rectangle's width and height,
        // hence the smaller outline.
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.setPen(toggle.on ? toggle.litText : kToggleLine);
        painter.drawText(box, Qt::AlignCenter, toggle.letter);
    }
    return true;
}

void PatternGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint point = event->position().toPoint();
        const CellId cell = HitTestCell(point);
        for (const Toggle which : {Toggle::Mute, Toggle::Solo}) {
            // ToggleRect is empty for a row that is not shown and then contains no point. The
            // early return keeps the press from the base class.
            if (cell.col == 0 && ToggleRect(cell.row, which).contains(point)) {
                emit ToggleClicked(cell.row, which);
                return;
            }
        }
    }
    GridControl::mousePressEvent(event);
}
