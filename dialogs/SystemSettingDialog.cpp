/*
 * Shows two check boxes opened at the caller's StartupOptions, which the dialog holds by
 * reference. Clicking a box changes only the widget. accept() writes both states through the
 * reference, so leaving the dialog any other way keeps the options as they were, and the caller's
 * object has to outlive the dialog.
 */
#include "dialogs/SystemSettingDialog.h"

#include "dialogs/StartupOptions.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>

namespace {

// The box belongs to `dialog`, which deletes it. Left edge and size are fixed, so only `y` sets
// the boxes apart.
QCheckBox* AddCheckBox(QDialog* dialog, const platform::DialogUnits& units, int id,
                       const QString& text, int y, bool checked) {
    auto* box = new QCheckBox(text, dialog);
    box->setChecked(checked);
    platform::PlaceControl(units, box, id, 7, y, 185, 10);
    return box;
}

} // namespace

SystemSettingDialog::SystemSettingDialog(StartupOptions& setting, QWidget* parent)
    : QDialog(parent), setting_(setting) {
    const platform::DialogUnits units =
        platform::SetUpDialog(this, QStringLiteral("システム設定"), 199, 94);
    playInStarting_ = AddCheckBox(this, units, 1027, QStringLiteral("起動時にドラムソロを演奏する"),
                                  7, setting.playInStarting);
    openOnLoad_ = AddCheckBox(this, units, 1030,
                              QStringLiteral("データ読み込み時にパターンウィンドウをすべて開く"),
                              23, setting.openOnLoad);
    platform::AddOkCancel(this, units, 38, 116, 73);
    // Unlike toggled, clicked is not emitted by setChecked, so the message answers the user's own
    // click and not a change made in code.
    connect(playInStarting_, &QCheckBox::clicked, this,
            &SystemSettingDialog::OnPlayInStartingClicked);
}

SystemSettingDialog::~SystemSettingDialog() = default;

void SystemSettingDialog::OnPlayInStartingClicked() {
    // The box has already changed when clicked arrives, so unchecked here means just switched off.
    // The message asks nothing and the box stays unchecked.
    if (!playInStarting_->isChecked()) {
        platform::MessageBox(this, QStringLiteral("（´･ω･`）ｼｮﾎﾞｰﾝ"), platform::MessageButtons::Ok,
                             platform::MessageIcon::Information);
    }
}

void SystemSettingDialog::accept() {
    setting_.playInStarting = playInStarting_->isChecked();
    setting_.openOnLoad = openOnLoad_->isChecked();
    QDialog::accept();
}
