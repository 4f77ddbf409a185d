/*
 * Lets the user enter a tempo as text or with a slider, and checks it on OK. The slider passes its
 * position to the text when the mouse is released on it, and accept() parses the text into the
 * tempo, so the slider's value is never read there.
 */
#include "dialogs/CTempoDlg.h"

#include "dialogs/LeadingDecimal.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/MessageBox.h"
#include "res/Resources.h"
#include "songdata/Melody.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

CTempoDlg::CTempoDlg(std::int32_t tempo, QWidget* parent) : QDialog(parent), tempo(tempo) {
    tempoText = QString::number(tempo);
    const platform::DialogUnits units =
        platform::SetUpDialog(this, QStringLiteral("テンポ設定"), 187, 94);

    auto* note = new QLabel(this);
    platform::PlaceControl(units, note, 0, 71, 7, 20, 20);
    note->setPixmap(LoadIconResource(141).pixmap(note->size()));

    m_pTempoEdit = new QLineEdit(tempoText, this);
    m_pTempoEdit->setAlignment(Qt::AlignRight);
    platform::PlaceControl(units, m_pTempoEdit, 1018, 91, 9, 24, 14);

    m_pTempoSlider = new QSlider(Qt::Horizontal, this);
    // The range must come before the value: a new slider runs from 0 to 99 and would hold a tempo
    // of 120 at 99.
    m_pTempoSlider->setRange(kMinTempo, kMaxTempo);
    m_pTempoSlider->setValue(tempo);
    m_pTempoSlider->setTickPosition(QSlider::TicksAbove);
    m_pTempoSlider->setTickInterval(5);
    m_pTempoSlider->setPageStep(5);
    platform::PlaceControl(units, m_pTempoSlider, 1019, 7, 33, 173, 26);
    m_pTempoSlider->installEventFilter(this);

    platform::AddOkCancel(this, units, 46, 104, 73);
}

CTempoDlg::~CTempoDlg() = default;

bool CTempoDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pTempoSlider && event->type() == QEvent::MouseButtonRelease) {
        // After the slider has taken the release, so a drag has ended where it was let go.
        QMetaObject::invokeMethod(this, &CTempoDlg::OnSliderReleased, Qt::QueuedConnection);
    }
    // The release is only observed. It is passed on to the base class so that the slider still
    // receives it and ends its drag.
    return QDialog::eventFilter(watched, event);
}

void CTempoDlg::OnSliderReleased() {
    tempoText = QString::number(m_pTempoSlider->value());
    m_pTempoEdit->setText(tempoText);
}

void CTempoDlg::accept() {
    tempoText = m_pTempoEdit->text();
    // Reads the digits at the start and ignores what follows: "95abc" gives 95. Empty text gives
    // 0, which lies below the range and is refused.
    const std::int32_t typed = LeadingDecimal(tempoText);
    if (typed < kMinTempo || typed > kMaxTempo) {
        platform::MessageBox(
            this,
            QStringLiteral("テンポは%1～%2の間で指定してください").arg(kMinTempo).arg(kMaxTempo));
        // The old tempo is kept, and the typed text stays in the box for correction.
        return;
    }
    tempo = typed;
    QDialog::accept();
}
