#pragma once
// Dialog 100: the about box, with a line on the scheduling the play thread got.

#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    // `playPriority`: what the play thread got, in the program's words.
    explicit CAboutDlg(const QString& playPriority, QWidget* parent = nullptr);
    ~CAboutDlg() override;
};
