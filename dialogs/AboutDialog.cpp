/*
 * Fills the about box with fixed texts and the priority string the caller passes in, placing the
 * labels in dialog units so that they follow the dialog's own scale.
 */
#include "dialogs/AboutDialog.h"

#include "platform/ui/DialogControls.h"
#include "res/Resources.h"

#include <QLabel>

namespace {

QLabel* AddText(QDialog* dialog, const platform::DialogUnits& units, const QString& text, int x,
                int y, int width, int height) {
    auto* label = new QLabel(text, dialog);
    // Keeps Qt from guessing rich text, so markup characters in playPriority show as typed.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    platform::PlaceControl(units, label, 0, x, y, width, height);
    return label;
}

} // namespace

AboutDialog::AboutDialog(const QString& playPriority, QWidget* parent) : QDialog(parent) {
    const platform::DialogUnits units =
        platform::SetUpDialog(this, QStringLiteral("Rock'n Roll!"), 235, 63);
    auto* icon = new QLabel(this);
    icon->setPixmap(LoadIconResource(128).pixmap(32, 32));
    // The position scales with the dialog units, but the size stays 32 pixels to match the pixmap.
    icon->setGeometry(units.ToPixelsX(11), units.ToPixelsY(17), 32, 32);
    AddText(this, units, QStringLiteral("Vorrel β1.0"), 40, 10, 119, 8);
    AddText(this, units,
            QStringLiteral("ドラムパターンシーケンサ Vorrel for Linux\n"
                           "Qt 6 と FluidSynth で動いています\n"
                           "演奏スレッドの優先度: ") +
                playPriority,
            40, 25, 188, 31);
    platform::AddOk(this, units, 178, 7);
}

AboutDialog::~AboutDialog() = default;
