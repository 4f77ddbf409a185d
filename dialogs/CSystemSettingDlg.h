#pragma once
// Dialog 148: the two start-up options. OK stores them into the given settings and writes them
// to the settings file at once, so they are kept even when the program does not end normally.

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
