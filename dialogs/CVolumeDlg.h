#pragma once
// Dialog 139: the velocities of strong and weak hits. Reads the song's values on opening and
// writes them back on OK.

#include <QDialog>
#include <cstdint>

class QSlider;

class CVolumeDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVolumeDlg(QWidget* parent = nullptr);
    ~CVolumeDlg() override;

    void accept() override;

private:
    std::int32_t strongVelocity = 0;
    std::int32_t weakVelocity = 0;
    QSlider* m_pWeakSlider = nullptr;
    QSlider* m_pStrongSlider = nullptr;
};
