/*
 * Shows two check boxes that start from a SystemSetting owned by the caller and copies them back
 * on OK. The object is held by reference, so it must outlive the dialog; Cancel changes neither it
 * nor the settings file.
 */
#include "dialogs/CSystemSettingDlg.h"

#include "dialogs/SystemSetting.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>

namespace {

QCheckBox* AddCheckBox(QDialog* dialog, const platform::DialogUnits& units, int id,
                       const QString& text, int y, bool checked) {
    auto* box = new QCheckBox(text, dialog);
    box->setChecked(checked);
    platform::PlaceControl(units, box, id, 7, y, 185, 10);
    return box;
}

} // namespace

CSystemSettingDlg::CSystemSettingDlg(SystemSetting& setting, QWidget* parent)
    : QDialog(parent), m_setting(setting) {
    const platform::DialogUnits units =
        platform::SetUpDialog(this, QStringLiteral("システム設定"), 199, 94);
    m_pPlayInStarting =
        AddCheckBox(this, units, 1027, QStringLiteral("起動時にドラムソロを演奏する"), 7,
                    setting.playInStarting);
    m_pOpenOnLoad = AddCheckBox(this, units, 1030,
                                QStringLiteral("データ読み込み時にパターンウィンドウをすべて開く"),
                                23, setting.openOnLoad);
    platform::AddOkCancel(this, units, 38, 116, 73);
    // Uses clicked rather than toggled, so it reacts to the user and not to setChecked() in code.
    connect(m_pPlayInStarting, &QCheckBox::clicked, this,
            &CSystemSettingDlg::OnPlayInStartingClicked);
}

CSystemSettingDlg::~CSystemSettingDlg() = default;

void CSystemSettingDlg::OnPlayInStartingClicked() {
    // The box already has its new state when clicked arrives, so the message appears when the
    // option is switched off. It only informs; the box stays unchecked.
    if (!m_pPlayInStarting->isChecked()) {
        platform::MessageBox(this, QStringLiteral("（´･ω･`）ｼｮﾎﾞｰﾝ"), platform::MessageButtons::Ok,
                             platform::MessageIcon::Information);
    }
}

void CSystemSettingDlg::accept() {
    m_setting.playInStarting = m_pPlayInStarting->isChecked();
    m_setting.openOnLoad = m_pOpenOnLoad->isChecked();
    // Both fields must be set before this, because Save() writes the two together.
    m_setting.Save();
    QDialog::accept();
}
