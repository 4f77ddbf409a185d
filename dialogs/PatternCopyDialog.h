#pragma once
// Dialog 142: chooses the source of a pattern copy among the presets and the song's patterns
// of the given registry; the caller makes the copy.

#include "songdata/PatternRegistry.h"

#include <QDialog>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

class PatternCopyDialog : public QDialog {
    Q_OBJECT
public:
    // Lists the presets and the registered patterns of `patterns`, read while the dialog opens.
    explicit PatternCopyDialog(const PatternRegistry& patterns, QWidget* parent = nullptr);
    ~PatternCopyDialog() override;

    // The chosen pattern (a preset or a registered pattern) after the dialog ended with OK;
    // nullptr otherwise.
    PatternPtr SelectedPattern() const { return selectedPattern_; }

    // Ends with OK when the caret item is a pattern; otherwise asks for one and stays open.
    void accept() override;

private:
    void FillTree(const PatternRegistry& patterns);
    QTreeWidgetItem* AddGroup(const QString& text);
    void AddPattern(QTreeWidgetItem* group, const QString& text, int picture, PatternPtr pattern);
    // The pattern of the caret item; nullptr for a group item or no caret.
    PatternPtr CaretPattern() const;
    void OnPlay();

    QTreeWidget* tree_ = nullptr;
    std::vector<QIcon> images_;
    // The patterns the items show, by the index each item carries.
    std::vector<PatternPtr> patterns_;
    PatternPtr selectedPattern_;
};
