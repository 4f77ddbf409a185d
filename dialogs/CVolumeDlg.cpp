/*
 * Puts a title on an otherwise empty dialog; OK closes it.
 */
#include "dialogs/CVolumeDlg.h"

#include <QSlider>

CVolumeDlg::CVolumeDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("強弱設定"));
}

CVolumeDlg::~CVolumeDlg() = default;

void CVolumeDlg::accept() {
    QDialog::accept();
}
