/*
 * Builds dialogs from dialog-unit coordinates. SetUpDialog comes first, since the units it returns
 * are what the other functions place controls with. Buttons are created in AddButton as children
 * of the dialog, which therefore deletes them, and get position and name from PlaceControl.
 */
#include "platform/ui/DialogControls.h"

#include <QDialog>
#include <QPushButton>
#include <algorithm>

namespace platform {

DialogUnits SetUpDialog(QDialog* dialog, const QString& caption, int width, int height) {
    DialogUnits units;
    dialog->setWindowTitle(caption);
    units.SetUpForm(dialog, width, height);
    // Must follow SetUpForm, as it freezes whatever size the dialog has at this moment.
    dialog->setFixedSize(dialog->size());
    return units;
}

void PlaceControl(const DialogUnits& units, QWidget* control, int id, int x, int y, int width,
                  int height) {
    units.Place(control, x, y, width, height);
    // Id 2 gives the object name "2"; 0 leaves the name untouched.
    if (id != 0) {
        control->setObjectName(QString::number(id));
    }
}

QPushButton* AddButton(QDialog* dialog, const DialogUnits& units, int id, const QString& text,
                       int x, int y, int width, int height) {
    auto* button = new QPushButton(text, dialog);
    // The button with the keyboard focus takes Enter; anywhere else Enter is OK's.
    button->setAutoDefault(true);
    PlaceControl(units, button, id, x, y, width, height);
    return button;
}

QPushButton* AddIconButton(QDialog* dialog, const DialogUnits& units, int id, const QString& text,
                           const QIcon& icon, int x, int y, int width, int height) {
    QPushButton* button = AddButton(dialog, units, id, QString(), x, y, width, height);
    button->setAccessibleName(text);
    button->setIcon(icon);
    // Needs the size set by AddButton. A 40 x 22 pixel button gets a 16-pixel icon; one 12 high
    // gets 8, the minimum, rather than 6.
    const int side = std::max(8, std::min(button->width(), button->height()) - 6);
    button->setIconSize(QSize(side, side));
    return button;
}

QPushButton* AddOk(QDialog* dialog, const DialogUnits& units, int x, int y) {
    QPushButton* ok = AddButton(dialog, units, 1, QStringLiteral("OK"), x, y, 50, 14);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    return ok;
}

void AddOkCancel(QDialog* dialog, const DialogUnits& units, int okX, int cancelX, int y) {
    AddOk(dialog, units, okX, y);
    QPushButton* cancel = AddButton(dialog, units, 2, QStringLiteral("ｷｬﾝｾﾙ"), cancelX, y, 50, 14);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

} // namespace platform
