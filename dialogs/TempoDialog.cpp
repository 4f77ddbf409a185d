/*
 * Lets a tempo be typed or dragged, with the text as the value that OK reads. Typing moves the
 * slider through OnTextEdited, while the slider writes to the text after a mouse release seen by
 * the event filter. accept() parses the text afresh and leaves the dialog open when the number is
 * out of range.
 */
#include "dialogs/TempoDialog.h"

#include "platform/ui/DialogControls.h"
#include "platform/ui/LeadingDecimal.h"
#include "platform/ui/MessageBox.h"
#include "res/Resources.h"
#include "songdata/Song.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>

TempoDialog::TempoDialog(std::int32_t tempo, QWidget* parent) : QDialog(parent), tempo(tempo) {
    tempoText = QString::number(tempo);
    const platform::DialogUnits units =
        platform::SetUpDialog(this, QStringLiteral("テンポ設定"), 187, 94);

    auto* note = new QLabel(this);
    platform::PlaceControl(units, note, 0, 71, 7, 20, 20);
    // The label is placed first because the icon is drawn at the label's size.
    note->setPixmap(LoadIconResource(141).pixmap(note->size()));

    tempoEdit_ = new QLineEdit(tempoText, this);
    tempoEdit_->setAlignment(Qt::AlignRight);
    platform::PlaceControl(units, tempoEdit_, 1018, 91, 9, 24, 14);

    tempoSlider_ = new QSlider(Qt::Horizontal, this);
    tempoSlider_->setRange(kMinTempo, kMaxTempo);
    // The slider holds a tempo to its range but the text does not: opened at 200, the text says
    // 200 while the slider stands at 180, and OK refuses until the text is changed.
    tempoSlider_->setValue(tempo);
    tempoSlider_->setTickPosition(QSlider::TicksAbove);
    tempoSlider_->setTickInterval(5);
    tempoSlider_->setPageStep(5);
    platform::PlaceControl(units, tempoSlider_, 1019, 7, 33, 173, 26);
    tempoSlider_->installEventFilter(this);
    // textEdited reports the user's typing and not setText, so the text written by
    // OnSliderReleased does not come back through OnTextEdited.
    connect(tempoEdit_, &QLineEdit::textEdited, this, &TempoDialog::OnTextEdited);

    platform::AddOkCancel(this, units, 46, 104, 73);
}

TempoDialog::~TempoDialog() = default;

bool TempoDialog::eventFilter(QObject* watched, QEvent* event) {
    // A filter sees the event before the slider does, so the slider's value may not be final yet;
    // the queued call runs once this event has been handled.
    if (watched == tempoSlider_ && event->type() == QEvent::MouseButtonRelease) {
        // After the slider has taken the release, so a drag has ended where it was let go.
        QMetaObject::invokeMethod(this, &TempoDialog::OnSliderReleased, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void TempoDialog::OnSliderReleased() {
    tempoText = QString::number(tempoSlider_->value());
    tempoEdit_->setText(tempoText);
}

void TempoDialog::OnTextEdited(const QString& text) {
    // A tempo being typed moves the slider as soon as it is one the slider can show; a text on
    // its way there ("1" of "120") leaves it where it was.
    const std::int32_t typed = LeadingDecimal(text);
    if (typed >= kMinTempo && typed <= kMaxTempo) {
        const QSignalBlocker quiet(tempoSlider_);
        tempoSlider_->setValue(typed);
    }
}

void TempoDialog::accept() {
    tempoText = tempoEdit_->text();
    const std::int32_t typed = LeadingDecimal(tempoText);
    // Both ends are allowed: 60 and 180 pass, 59 and 181 do not. Returning before QDialog::accept
    // keeps the dialog open, and `tempo` is still the earlier value.
    if (typed < kMinTempo || typed > kMaxTempo) {
        platform::MessageBox(
            this,
            QStringLiteral("テンポは%1～%2の間で指定してください").arg(kMinTempo).arg(kMaxTempo));
        return;
    }
    tempo = typed;
    QDialog::accept();
}
