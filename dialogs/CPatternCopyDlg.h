#pragma once
// Dialog 142: chooses the source of a pattern copy among the presets and the song's patterns.

#include "songdata/PatternFactory.h"

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;

class CPatternCopyDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPatternCopyDlg(QWidget* parent = nullptr);
    ~CPatternCopyDlg() override;

    // The chosen pattern (a preset or a registered pattern) after the dialog ended with OK;
    // nullptr otherwise.
    MeasurePtr SelectedPattern() const { return m_pSelectedPattern; }

    void accept() override;

private:
    void FillTree();
    MeasurePtr PatternOfItem(const QTreeWidgetItem* item) const;
    MeasurePtr CaretPattern() const;
    void OnPlay();

    QTreeWidget* m_pTree = nullptr;
    MeasurePtr m_pSelectedPattern;
};
