#pragma once
// Dialog 148: the two start-up options. OK stores them into the given settings at once; they
// reach the settings file at the next normal shutdown.

#include <QDialog>

class QCheckBox;
class SystemSetting;

class CSystemSettingDlg : public QDialog {
    Q_OBJECT
public:
    CSystemSettingDlg(SystemSetting& setting, QWidget* parent = nullptr);
    ~CSystemSettingDlg() override;

    void accept() override;

private:
    void OnPlayInStartingClicked();

    SystemSetting& m_setting;
    QCheckBox* m_pPlayInStarting = nullptr;
    QCheckBox* m_pOpenOnLoad = nullptr;
};
