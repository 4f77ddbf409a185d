// The buttons of the pattern and song windows that show only a picture: each says what it does
// in a tooltip and to a screen reader.

#include "EditorTest.h"
#include "editors/PatternEditor.h"
#include "editors/SongEditor.h"

#include <QPushButton>
#include <map>

namespace {

using IconButtonTest = EditorTest;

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

TEST_F(IconButtonTest, EveryPictureButtonHasATooltipAndAnAccessibleName) {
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

} // namespace
