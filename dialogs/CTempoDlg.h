#pragma once
// Dialog 140: the song's tempo, typed or set with the slider. Only the typed text counts on OK;
// the song is not marked modified.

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

    void accept() override;

private:
    void OnSliderReleased();

    std::int32_t tempo = 0;
    QString tempoText;
    QLineEdit* m_pTempoEdit = nullptr;
    QSlider* m_pTempoSlider = nullptr;
};
