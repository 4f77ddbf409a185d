#pragma once
// The step grid of a pattern window: a GridControl whose instrument headings end in two
// toggles, M (mute) and S (solo), lit while they are on. A left press on one is reported as
// ToggleClicked instead of a press on the heading. User-interface thread only.

#include "grid/GridControl.h"

#include <optional>
#include <vector>

class PatternGrid : public GridControl {
    Q_OBJECT
public:
    enum class Toggle { Mute, Solo };

    explicit PatternGrid(QWidget* parent = nullptr);

    // What the toggles of instrument row `row` show. The owner gives the heading colours that
    // differ with both, so that the grid draws the heading again when either changes.
    void SetToggles(int row, bool muted, bool soloed);
    // Where toggle `which` of row `row` lies in the viewport; empty when the row is not shown.
    QRect ToggleRect(int row, Toggle which) const;

signals:
    void ToggleClicked(int row, PatternGrid::Toggle which);

protected:
    QSize MeasureCell(int row, int col) const override;
    bool DrawHeaderCell(QPainter& painter, int row, int col, QRect rect) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Toggles {
        bool muted = false;
        bool soloed = false;
    };
    // The toggle's square inside heading rectangle `heading`.
    static QRect ToggleInHeading(const QRect& heading, Toggle which);

    std::vector<Toggles> toggles_; // by row
};
