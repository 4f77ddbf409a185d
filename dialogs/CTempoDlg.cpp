#include "dialogs/CTempoDlg.h"

#include <QLineEdit>
#include <QSlider>

CTempoDlg::CTempoDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("テンポ設定"));
}

CTempoDlg::~CTempoDlg() = default;

void CTempoDlg::accept() {
    QDialog::accept();
}
