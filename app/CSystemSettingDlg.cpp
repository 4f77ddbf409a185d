/*
 * Keeps a reference to the caller's settings, so that object must outlive the dialog.
 */
#include "app/CSystemSettingDlg.h"

#include <QCheckBox>

CSystemSettingDlg::CSystemSettingDlg(SystemSetting& setting, QWidget* parent)
    : QDialog(parent), m_setting(setting) {
    setWindowTitle(QStringLiteral("システム設定"));
}

CSystemSettingDlg::~CSystemSettingDlg() = default;

void CSystemSettingDlg::accept() {
    QDialog::accept();
}
