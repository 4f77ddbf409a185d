#pragma once
// Dialog 142: chooses the source of a pattern copy among the presets and the song's patterns
// of the given registry; the caller makes the copy. The user's own presets can be renamed (F2
// or the rename button, typed in place) and deleted (Delete or the delete button, after a
// question); shipped presets refuse both.

#include "songdata/PatternRegistry.h"

#include <QDialog>
#include <filesystem>
#include <string>
#include <vector>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class PatternCopyDialog : public QDialog {
    Q_OBJECT
public:
    // Lists the presets and the registered patterns of `patterns`, read while the dialog opens;
    // a renamed or deleted own preset reads its presets again.
    explicit PatternCopyDialog(PatternRegistry& patterns, QWidget* parent = nullptr);
    ~PatternCopyDialog() override;

    // The chosen pattern (a preset or a registered pattern) after the dialog ended with OK;
    // nullptr otherwise.
    PatternPtr SelectedPattern() const { return selectedPattern_; }

    // Ends with OK when the caret item is a pattern; otherwise asks for one and stays open.
    void accept() override;

protected:
    // F2 and Delete on the tree.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Lists the library's presets and patterns; the caret goes to the preset read from
    // `caretFile`, when there is one.
    void FillTree(const std::filesystem::path& caretFile = {});
    QTreeWidgetItem* AddGroup(const QString& text);
    QTreeWidgetItem* AddPattern(QTreeWidgetItem* group, const QString& text, int picture,
                                PatternPtr pattern);
    // The pattern of the caret item; nullptr for a group item or no caret.
    PatternPtr CaretPattern() const;
    // The library index of the caret's preset; -1 for anything else.
    int CaretPreset() const;
    void OnPlay();
    void OnRename();
    void OnDelete();
    // The typed name of preset item `item` becomes the preset's name.
    void OnItemRenamed(QTreeWidgetItem* item);
    void RenamePreset(int preset, const std::string& name);
    // The rename and delete buttons work only on an own preset.
    void EnablePresetButtons();

    PatternRegistry& library_;
    QTreeWidget* tree_ = nullptr;
    QPushButton* rename_ = nullptr;
    QPushButton* delete_ = nullptr;
    std::vector<QIcon> images_;
    // The patterns the items show, by the index each item carries.
    std::vector<PatternPtr> patterns_;
    // The library index of each preset item's preset, by the same index; -1 for a pattern.
    std::vector<int> presetIndices_;
    PatternPtr selectedPattern_;
};
