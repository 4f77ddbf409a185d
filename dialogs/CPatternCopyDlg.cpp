/*
 * Sets up a copy dialog with an empty tree; accepting it runs QDialog's own handling.
 */
#include "dialogs/CPatternCopyDlg.h"

#include <QTreeWidget>

CPatternCopyDlg::CPatternCopyDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("コピー"));
    m_pTree = new QTreeWidget(this);
}

CPatternCopyDlg::~CPatternCopyDlg() = default;

void CPatternCopyDlg::accept() {
    QDialog::accept();
}
