/*
 * Builds a dialog for a swing amount and the note unit it applies to, with the values being edited
 * held in the widgets alone. Slider and box drive each other through their valueChanged signals.
 * accept() copies the box and the radio state into chosen_, which keeps the swing passed in until
 * then.
 */
#include "dialogs/SwingDialog.h"

#include "platform/ui/DialogControls.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

SwingDialog::SwingDialog(const Swing& swing, QWidget* parent) : QDialog(parent), chosen_(swing) {
    const platform::DialogUnits units =
        platform::SetUpDialog(this, QStringLiteral("スイング設定"), 187, 118);

    auto* amount = new QGroupBox(QStringLiteral("スイングの量"), this);
    platform::PlaceControl(units, amount, 0, 7, 7, 173, 50);
    amountSlider_ = new QSlider(Qt::Horizontal, this);
    amountSlider_->setRange(kStraightSwing, kMaxSwing);
    amountSlider_->setTickPosition(QSlider::TicksAbove);
    amountSlider_->setTickInterval(5);
    amountSlider_->setPageStep(5);
    platform::PlaceControl(units, amountSlider_, 1040, 13, 18, 117, 22);
    amountBox_ = new QSpinBox(this);
    amountBox_->setRange(kStraightSwing, kMaxSwing);
    amountBox_->setSuffix(QStringLiteral(" %"));
    amountBox_->setAlignment(Qt::AlignRight);
    platform::PlaceControl(units, amountBox_, 1041, 134, 21, 40, 14);
    auto* hint = new QLabel(QStringLiteral("50 %でスイングなし、66 %で3連符のはね"), this);
    platform::PlaceControl(units, hint, 0, 13, 42, 161, 10);
    // This pair does not loop, because Qt emits valueChanged only on a real change: the slider
    // moved to 60 sets the box to 60, which sets the slider to 60 again, and that emits nothing.
    connect(amountSlider_, &QSlider::valueChanged, amountBox_, &QSpinBox::setValue);
    connect(amountBox_, &QSpinBox::valueChanged, amountSlider_, &QSlider::setValue);
    // Comes after the connections so that this one call fills the box too. An amount equal to the
    // minimum emits nothing, but setRange has already put both controls there.
    amountSlider_->setValue(swing.percent); // out of range: the nearest end, in both

    auto* unit = new QGroupBox(QStringLiteral("スイングする音符"), this);
    platform::PlaceControl(units, unit, 0, 7, 61, 173, 30);
    // Both buttons are children of the dialog, not of the group box, and Qt makes radio buttons
    // with the same parent exclusive. A further radio button added to the dialog would join this
    // pair.
    eighths_ = new QRadioButton(QStringLiteral("8分(&8)"), this);
    platform::PlaceControl(units, eighths_, 1042, 13, 74, 60, 12);
    sixteenths_ = new QRadioButton(QStringLiteral("16分(&6)"), this);
    platform::PlaceControl(units, sixteenths_, 1043, 80, 74, 60, 12);
    (swing.unit == 8 ? eighths_ : sixteenths_)->setChecked(true);

    platform::AddOkCancel(this, units, 35, 101, 97);
}

SwingDialog::~SwingDialog() = default;

void SwingDialog::accept() {
    // The controls hold the corrected values, so OK without touching anything can still change the
    // swing: a unit of 4 comes back as 16.
    chosen_ = {amountBox_->value(), eighths_->isChecked() ? 8 : 16};
    QDialog::accept();
}
