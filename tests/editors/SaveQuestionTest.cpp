// What makes closing the song ask whether to save it: every change the song file holds does,
// merely showing a pattern does not.

#include "EditorTest.h"
#include "app/VorrelApp.h"
#include "editors/PatternEditor.h"
#include "editors/SongDocument.h"
#include "editors/SongEditor.h"
#include "res/CommandIds.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>
#include <functional>

namespace {

using platform::MessageResult;

void ClickButton(QWidget& dialog, int id) {
    QTest::mouseClick(&Control<QPushButton>(dialog, id), Qt::LeftButton);
}

// visualItemRect gives viewport coordinates, and item views take their mouse events on the
// viewport, so the click goes there and not to the view itself.
template <typename View> void ClickItemOf(View& view, const QRect& rect) {
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rect.center());
}

class SaveQuestionTest : public EditorTest {
protected:
    // Pattern 0, its window closed.
    static void AddClosedPattern() {
        // The pattern stays registered while its window goes, so the cases can delete, copy or
        // reopen a pattern that is not on screen.
        AddPattern();
        theApp.Windows().CloseAllPatternWindows();
        ProcessDeferred();
    }
};

TEST_F(SaveQuestionTest, ClosingAsksAfterEveryChangeOfTheFileAndOnlyThen) {
    const struct {
        const char* what;
        // Runs before the modified flag is cleared, so its changes do not count; act runs after,
        // and its changes alone decide whether closing asks.
        std::function<void()> prepare;
        std::function<void()> act;
        bool asks;
    } cases[] = {
        {"tempo", [] {},
         [] {
             Trigger(cmd::Tempo, [](QDialog& dialog) {
                 auto& tempo = Control<QLineEdit>(dialog, 1018);
                 tempo.selectAll();
                 // The typed digits replace the selected text; without selectAll they would join
                 // the tempo already there.
                 QTest::keyClicks(&tempo, "90");
                 ClickButton(dialog, 1);
             });
         },
         true},
        {"velocities", [] {},
         [] {
             Trigger(cmd::Volume, [](QDialog& dialog) {
                 // Home takes a slider to its minimum, which is a change as long as the slider
                 // stood higher.
                 QTest::keyClick(&Control<QSlider>(dialog, 1018), Qt::Key_Home);
                 ClickButton(dialog, 1);
             });
         },
         true},
        {"division", [] { AddPattern(); },
         [] {
             auto& division = Control<QComboBox>(*PatternView(0), PatternEditor::IDC_DIVISION);
             QTest::keyClick(&division, Qt::Key_Down);
         },
         true},
        {"drum set", [] {},
         [] {
             Trigger(cmd::DrumSet, [](QDialog& dialog) {
                 auto& shown = Control<QTreeWidget>(dialog, 1023);
                 ClickItemOf(shown, shown.visualItemRect(shown.topLevelItem(0)));
                 ClickButton(dialog, 1025);
                 ClickButton(dialog, 1);
             });
         },
         true},
        {"delete", AddClosedPattern, [] { RightClickListItem(0, "ﾊﾟﾀｰﾝの削除(&R)"); }, true},
        {"copy", AddClosedPattern,
         [] {
             Trigger(cmd::CopyPattern, [](QDialog& dialog) {
                 auto& tree = Control<QTreeWidget>(dialog, 1020);
                 // The item is a child of the second top-level item. visualItemRect is empty for
                 // an item under a collapsed parent, so the click relies on the tree being
                 // expanded.
                 ClickItemOf(tree, tree.visualItemRect(tree.topLevelItem(1)->child(0)));
                 ClickButton(dialog, 1);
             });
         },
         true},
        {"pattern shown from the list", AddClosedPattern, [] { ClickListItem(0); }, false},
        {"pattern shown from its bar number",
         [] {
             AddClosedPattern();
             // Typing id 0 changes the song, so it belongs to the preparation; the click on the
             // bar number is then the one step under test.
             TypeIntoCell(SongView().GetGrid(), 1, SongEditor::kIdColumn, "0");
         },
         [] { Click(SongView().GetGrid(), 1, SongEditor::kBarColumn); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Trigger(cmd::NewData);
        ProcessDeferred();
        ASSERT_NE(theApp.GetSongDocument(), nullptr);
        c.prepare();
        theApp.GetSongDocument()->SetModifiedFlag(false);
        c.act();
        ProcessDeferred();

        // Cleared after act, so a message box shown while preparing or acting is not counted as
        // the save question.
        messages.clear();
        answers = {MessageResult::Cancel};
        Trigger(cmd::Close);
        ProcessDeferred();
        // For "tempo" this expects one message and a song still open; for "pattern shown from the
        // list" no message and no song.
        EXPECT_EQ(messages.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(theApp.GetSongDocument() != nullptr, c.asks); // Cancel keeps the song
        if (SongDocument* song = theApp.GetSongDocument()) {
            // A song kept by Cancel is still modified, and the next round's NewData would ask
            // about it.
            song->SetModifiedFlag(false);
        }
    }
}

} // namespace
