/*
 * Builds an about dialog that only sets its window title.
 */
#include "dialogs/CAboutDlg.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Rock'n Roll!"));
}

CAboutDlg::~CAboutDlg() = default;
