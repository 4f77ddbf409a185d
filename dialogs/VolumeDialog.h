#pragma once
// Dialog 139: the velocities of strong and weak hits, opened at the given ones; the caller
// stores what OK chose.

#include <QDialog>
#include <cstdint>

class QSlider;

class VolumeDialog : public QDialog {
    Q_OBJECT
public:
    VolumeDialog(std::int32_t strongVelocity, std::int32_t weakVelocity, QWidget* parent = nullptr);
    ~VolumeDialog() override;

    // The velocities OK took (each held to the sliders' range); the ones given until then.
    std::int32_t StrongVelocity() const { return strongVelocity; }
    std::int32_t WeakVelocity() const { return weakVelocity; }

    void accept() override;

private:
    std::int32_t strongVelocity = 0;
    std::int32_t weakVelocity = 0;
    QSlider* weakSlider_ = nullptr;
    QSlider* strongSlider_ = nullptr;
};
