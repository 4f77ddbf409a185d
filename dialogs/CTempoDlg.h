#pragma once
// Dialog 140: the song's tempo, typed or set with the slider. Only the typed text counts on OK.

#include <QDialog>
#include <QString>
#include <cstdint>

class QLineEdit;
class QSlider;

class CTempoDlg : public QDialog {
    Q_OBJECT
public:
    explicit CTempoDlg(QWidget* parent = nullptr);
    ~CTempoDlg() override;

    // Takes the typed tempo when it lies in 60..180; otherwise says so and stays open.
    void accept() override;

protected:
    // A mouse release on the slider writes its position into the text.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSliderReleased();

    std::int32_t tempo = 0;
    QString tempoText;
    QLineEdit* m_pTempoEdit = nullptr;
    QSlider* m_pTempoSlider = nullptr;
};
