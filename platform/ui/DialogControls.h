#pragma once
// Building the dialogs from their dialog-unit templates: every control is placed through
// DialogUnits and named after its control id, so that tests find it as a user does.

#include "platform/ui/DialogUnits.h"

#include <QIcon>
#include <QString>

class QDialog;
class QPushButton;
class QWidget;

namespace platform {

// Gives `dialog` its caption, the dialog font and a fixed client size of `width` x `height`
// units; the returned units place its controls.
DialogUnits SetUpDialog(QDialog* dialog, const QString& caption, int width, int height);

// Places `control` at the unit rectangle and names it after `id` (0: no id).
void PlaceControl(const DialogUnits& units, QWidget* control, int id, int x, int y, int width,
                  int height);

// A push button that reads `text`.
QPushButton* AddButton(QDialog* dialog, const DialogUnits& units, int id, const QString& text,
                       int x, int y, int width, int height);
// A push button that shows `icon` instead of `text` (which stays its accessible name).
QPushButton* AddIconButton(QDialog* dialog, const DialogUnits& units, int id, const QString& text,
                           const QIcon& icon, int x, int y, int width, int height);
// The default OK button (id 1, accepts) and the Cancel button (id 2, rejects), 50 x 14 units.
void AddOkCancel(QDialog* dialog, const DialogUnits& units, int okX, int cancelX, int y);
// The default OK button alone.
QPushButton* AddOk(QDialog* dialog, const DialogUnits& units, int x, int y);

} // namespace platform
