// What the pattern and song windows tell a screen reader: the buttons that show only a picture
// say what they do (and show it in a tooltip), and the grids read out their hits and rows.

#include "EditorTest.h"
#include "editors/PatternEditor.h"
#include "editors/SongEditor.h"
#include "grid/GridControl.h"

#include <QAccessible>
#include <QPushButton>
#include <map>

namespace {

using AccessibilityTest = EditorTest;

// The picture-only buttons of `window`, by accessible name, with their tooltips.
std::map<QString, QString> PictureButtons(QWidget& window) {
    std::map<QString, QString> buttons;
    for (const QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text().isEmpty()) {
            EXPECT_FALSE(button->icon().isNull()) << button->objectName().toStdString();
            buttons[button->accessibleName()] = button->toolTip();
        }
    }
    return buttons;
}

TEST_F(AccessibilityTest, EveryPictureButtonHasATooltipAndAnAccessibleName) {
    const std::map<QString, QString> pattern = {
        {"演奏", "パターンを演奏します"},
        {"クリア", "パターンのヒットをすべて消します"},
        {"プリセットとして保存", "パターンをプリセットとして保存します"},
    };
    EXPECT_EQ(PictureButtons(AddPattern()), pattern);
    const std::map<QString, QString> song = {
        {"最初から演奏", "最初から演奏します"},
        {"選択位置から演奏", "現在の選択位置から演奏を開始します"},
        {"停止", "演奏を停止します"},
    };
    EXPECT_EQ(PictureButtons(SongView()), song);
}

// The name a screen reader reads for cell (row, col) of `grid`, and its row heading's.
std::pair<QString, QString> ReadCell(GridControl& grid, int row, int col) {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid);
    QAccessibleInterface* cell = table->tableInterface()->cellAt(row, col);
    const QList<QAccessibleInterface*> headings = cell->tableCellInterface()->rowHeaderCells();
    return {cell->text(QAccessible::Name),
            headings.isEmpty() ? QString() : headings.front()->text(QAccessible::Name)};
}

TEST_F(AccessibilityTest, TheGridsReadOutHitsAndSongRows) {
    PatternEditor& pattern = AddPattern();
    GridControl& steps = pattern.GetGrid();
    const QString snare = steps.GetItemText(7, 0);
    Click(steps, 7, 5);
    EXPECT_EQ(ReadCell(steps, 7, 5), std::pair(QStringLiteral("強"), snare));
    Click(steps, 7, 5);
    EXPECT_EQ(ReadCell(steps, 7, 5).first, QStringLiteral("弱"));
    Click(steps, 7, 5);
    EXPECT_EQ(ReadCell(steps, 7, 5).first, QString());

    GridControl& song = SongView().GetGrid();
    TypeIntoCell(song, 1, SongEditor::kIdColumn, "0");
    EXPECT_EQ(ReadCell(song, 1, SongEditor::kIdColumn),
              std::pair(QStringLiteral("0"), QStringLiteral("1")));
    EXPECT_EQ(ReadCell(song, 1, SongEditor::kNameColumn).first, QStringLiteral("Drum Pattern"));
}

} // namespace
