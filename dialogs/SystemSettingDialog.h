#pragma once
// Dialog 148: the two start-up options. OK stores them into the given settings and writes them
// to the settings file at once, so they are kept even when the program does not end normally.

#include <QDialog>

class QCheckBox;
class StartupOptions;

class SystemSettingDialog : public QDialog {
    Q_OBJECT
public:
    SystemSettingDialog(StartupOptions& setting, QWidget* parent = nullptr);
    ~SystemSettingDialog() override;

    void accept() override;

private:
    void OnPlayInStartingClicked();

    StartupOptions& setting_;
    QCheckBox* playInStarting_ = nullptr;
    QCheckBox* openOnLoad_ = nullptr;
};
