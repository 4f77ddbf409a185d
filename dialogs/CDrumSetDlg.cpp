#include "dialogs/CDrumSetDlg.h"

#include <QListWidget>

CDrumSetDlg::CDrumSetDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("ドラムセット定義"));
    m_pAllList = new QListWidget(this);
    m_pShownList = new QListWidget(this);
}

CDrumSetDlg::~CDrumSetDlg() = default;

void CDrumSetDlg::accept() {
    QDialog::accept();
}
