/*
 * Edits two hit velocities with a pair of like sliders. The constructor opens the sliders at the
 * given values, and the members keep those values until accept() copies both sliders back, so a
 * dialog left without OK reports what it was given.
 */
#include "dialogs/VolumeDialog.h"

#include "platform/ui/DialogControls.h"

#include <QGroupBox>
#include <QSlider>

namespace {

constexpr int kMinVelocity = 27;
constexpr int kMaxVelocity = 127;

// The slider is a child of the dialog, not of the group, so its position counts from the dialog's
// top: groups at 7 and 47 put the sliders at 18 and 58.
QSlider* AddVelocitySlider(QDialog* dialog, const platform::DialogUnits& units, int id,
                           const QString& title, int groupY, std::int32_t velocity) {
    auto* group = new QGroupBox(title, dialog);
    platform::PlaceControl(units, group, 0, 7, groupY, 173, 38);
    auto* slider = new QSlider(Qt::Horizontal, dialog);
    slider->setRange(kMinVelocity, kMaxVelocity);
    slider->setValue(velocity); // a stored value outside the range shows at its nearest end
    slider->setTickPosition(QSlider::TicksAbove);
    slider->setTickInterval(5);
    slider->setPageStep(5);
    platform::PlaceControl(units, slider, id, 13, groupY + 11, 159, 22);
    return slider;
}

} // namespace

VolumeDialog::VolumeDialog(std::int32_t strongVelocity, std::int32_t weakVelocity, QWidget* parent)
    : QDialog(parent), strongVelocity(strongVelocity), weakVelocity(weakVelocity) {
    const platform::DialogUnits units =
        platform::SetUpDialog(this, QStringLiteral("強弱設定"), 187, 115);
    // Created first, the weak slider also comes first in Qt's default tab order, matching its
    // place on top.
    weakSlider_ =
        AddVelocitySlider(this, units, 1017, QStringLiteral("小さい丸の音量"), 7, weakVelocity);
    strongSlider_ =
        AddVelocitySlider(this, units, 1018, QStringLiteral("大きい丸の音量"), 47, strongVelocity);
    platform::AddOkCancel(this, units, 35, 101, 94);
}

VolumeDialog::~VolumeDialog() = default;

void VolumeDialog::accept() {
    // The sliders hold values from 27 to 127, so a velocity given as 10 becomes 27 on OK even if
    // its slider was not moved.
    weakVelocity = weakSlider_->value();
    strongVelocity = strongSlider_->value();
    QDialog::accept();
}
