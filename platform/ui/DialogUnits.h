#pragma once
// Places widgets from dialog-template geometry. A dialog unit is a quarter of the dialog font's
// average character width horizontally and an eighth of its height vertically.

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

// The dialog font: the proportional Japanese Gothic font at `pointSize`, falling back to any
// installed Japanese font.
QFont DialogFont(int pointSize = 9);

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font = DialogFont());

    int BaseX() const { return baseX_; }
    int BaseY() const { return baseY_; }

    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QRect ToPixels(int x, int y, int width, int height) const;
    QSize ToPixels(QSize units) const;

    // Moves and sizes `widget` to the dialog-unit rectangle, in its parent's coordinates.
    void Place(QWidget* widget, int x, int y, int width, int height) const;
    // Gives a dialog or form the dialog font and the client size of `width` x `height` units.
    void SetUpForm(QWidget* form, int width, int height) const;

private:
    QFont font_;
    int baseX_;
    int baseY_;
};

} // namespace platform
