#pragma once
// Dialog 142: chooses the source of a pattern copy among the presets and the song's patterns
// of the given registry; the caller makes the copy.

#include "songdata/PatternFactory.h"

#include <QDialog>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

class CPatternCopyDlg : public QDialog {
    Q_OBJECT
public:
    // Lists the presets and the registered patterns of `patterns`, read while the dialog opens.
    explicit CPatternCopyDlg(const PatternFactory& patterns, QWidget* parent = nullptr);
    ~CPatternCopyDlg() override;

    // The chosen pattern (a preset or a registered pattern) after the dialog ended with OK;
    // nullptr otherwise.
    MeasurePtr SelectedPattern() const { return m_pSelectedPattern; }

    // Ends with OK when the caret item is a pattern; otherwise asks for one and stays open.
    void accept() override;

private:
    void FillTree(const PatternFactory& patterns);
    QTreeWidgetItem* AddGroup(const QString& text);
    void AddPattern(QTreeWidgetItem* group, const QString& text, int picture, MeasurePtr pattern);
    // The pattern of the caret item; nullptr for a group item or no caret.
    MeasurePtr CaretPattern() const;
    void OnPlay();

    QTreeWidget* m_pTree = nullptr;
    std::vector<QIcon> m_images;
    // The patterns the items show, by the index each item carries.
    std::vector<MeasurePtr> m_patterns;
    MeasurePtr m_pSelectedPattern;
};
