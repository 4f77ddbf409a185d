#pragma once
// The swing dialog: the amount (50 to 75 %, with a slider and a box that follow each other) and
// the unit swung (eighths or sixteenths). Opens at the song's swing; the caller applies the
// choice OK took.
//
// Threads: user-interface thread.

#include "songdata/Song.h"

#include <QDialog>

class QRadioButton;
class QSlider;
class QSpinBox;

class SwingDialog : public QDialog {
    Q_OBJECT
public:
    // Opens at `swing`; an amount out of range shows at its nearest end, a unit other than 8
    // as sixteenths.
    explicit SwingDialog(const Swing& swing, QWidget* parent = nullptr);
    ~SwingDialog() override;

    // The swing OK took; the one given until then.
    Swing Chosen() const { return chosen_; }

    void accept() override;

private:
    Swing chosen_;
    QSlider* amountSlider_ = nullptr;
    QSpinBox* amountBox_ = nullptr;
    QRadioButton* eighths_ = nullptr;
    QRadioButton* sixteenths_ = nullptr;
};
