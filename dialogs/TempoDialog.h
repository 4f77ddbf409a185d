#pragma once
// Dialog 140: a tempo, typed or set with the slider; the slider follows a typed tempo at once.
// Only the typed text counts on OK; the caller stores the chosen tempo.

#include <QDialog>
#include <QString>
#include <cstdint>

class QLineEdit;
class QSlider;

class TempoDialog : public QDialog {
    Q_OBJECT
public:
    // Opens at `tempo`.
    explicit TempoDialog(std::int32_t tempo, QWidget* parent = nullptr);
    ~TempoDialog() override;

    // The tempo OK took; the one given until then.
    std::int32_t Tempo() const { return tempo; }

    // Takes the typed tempo when it lies in 60..180; otherwise says so and stays open.
    void accept() override;

protected:
    // A mouse release on the slider writes its position into the text.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSliderReleased();
    void OnTextEdited(const QString& text);

    std::int32_t tempo = 0;
    QString tempoText;
    QLineEdit* tempoEdit_ = nullptr;
    QSlider* tempoSlider_ = nullptr;
};
