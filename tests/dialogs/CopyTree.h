#pragma once
// The tree of the pattern copy dialog as the user sees and clicks it, and a preset to copy.

#include "songdata/Pattern.h"
#include "songdata/SongDataLock.h"
#include "tests/support/Controls.h"

#include <QStringList>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>

inline QTreeWidget& Tree(QWidget& dialog) {
    return Control<QTreeWidget>(dialog, 1020);
}

inline QStringList ChildTexts(const QTreeWidgetItem* group) {
    QStringList texts;
    for (int i = 0; i < group->childCount(); ++i) {
        texts << group->child(i)->text(0);
    }
    return texts;
}

inline void ClickItem(QTreeWidget& tree, QTreeWidgetItem* item) {
    tree.scrollToItem(item);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
}

inline void DoubleClickItem(QTreeWidget& tree, QTreeWidgetItem* item) {
    tree.scrollToItem(item);
    const QPoint at = tree.visualItemRect(item).center();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
}

// A groove of three hits on division 24, named "Groove".
inline Pattern Groove() {
    Pattern groove;
    groove.SetName("Groove");
    groove.division.Set(SongDataLock(), 24);
    groove.SetAccent(0, 36, ACCENT_STRONG);
    groove.SetAccent(2, 42, ACCENT_WEAK);
    groove.SetAccent(46, 38, ACCENT_STRONG);
    return groove;
}

// `preset` as a preset file named after it in `folder`.
inline void SavePreset(const std::filesystem::path& folder, const Pattern& preset) {
    ASSERT_TRUE(preset.SaveToFile(folder / (preset.GetName() + ".pat")));
}
