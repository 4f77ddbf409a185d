#pragma once
// Dialog 148: the two start-up options. OK stores the choice into the given options; the
// caller keeps them.

#include <QDialog>

class QCheckBox;
struct StartupOptions;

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
