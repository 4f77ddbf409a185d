#pragma once
// Dialog 100: the about box, with a line on the scheduling the play thread got.

#include <QDialog>

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // `playPriority`: what the play thread got, in the program's words.
    explicit AboutDialog(const QString& playPriority, QWidget* parent = nullptr);
    ~AboutDialog() override;
};
