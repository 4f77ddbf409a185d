// The pattern list window as a user works it: its items, clicks, the delete menu, the
// selection following the active pattern window and its close box.

#include "EditorTest.h"
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "editors/PatternDocument.h"
#include "editors/PatternEditor.h"
#include "editors/PatternListWindow.h"
#include "editors/SongDocument.h"
#include "model/SongModel.h"
#include "platform/ui/ChildFrame.h"
#include "res/CommandIds.h"
#include "songdata/PatternRegistry.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

using platform::MessageResult;

class PatternListTest : public EditorTest {
protected:
    PatternListWindow& Dialog() { return *theApp.GetPatternList(); }
    QListWidget& List() { return *Dialog().List(); }

    std::vector<QString> Items() {
        std::vector<QString> items;
        for (int i = 0; i < List().count(); ++i) {
            items.push_back(List().item(i)->text());
        }
        return items;
    }
    std::vector<bool> Selection() {
        std::vector<bool> selected;
        for (int i = 0; i < List().count(); ++i) {
            selected.push_back(List().item(i)->isSelected());
        }
        return selected;
    }
    // Patterns 0 "Drum Pattern", 2 "A" and 10 "B", their windows closed.
    void MakePatterns() {
        // The ids follow the order of adding, 0 to 10. Deleting those between leaves gaps, so row
        // and id differ: row 1 is pattern 2 and row 2 is pattern 10.
        for (int i = 0; i <= 10; ++i) {
            AddPattern();
        }
        for (int id = 0; id <= 10; ++id) {
            if (id != 0 && id != 2 && id != 10) {
                theApp.DeletePattern(*GetPatternRegistry().FindPattern(id));
            }
        }
        // SetName on the pattern itself goes past the model's renaming, so the list is refreshed
        // by hand at the end.
        GetPatternRegistry().FindPattern(2)->SetName("A");
        GetPatternRegistry().FindPattern(10)->SetName("B");
        theApp.Windows().CloseAllPatternWindows();
        ProcessDeferred();
        Dialog().RefreshList();
    }
};

TEST_F(PatternListTest, ListsPatternsByIdTextInOrder) {
    MakePatterns();
    // The ids are padded to three digits. As plain text, 10 would sort before 2.
    EXPECT_EQ(Items(), (std::vector<QString>{"000 Drum Pattern", "002 A", "010 B"}));
}

TEST_F(PatternListTest, ClickOpensOrActivatesAndActivationSelects) {
    MakePatterns();
    ClickListItem(1);
    PatternEditor* view = PatternView(2);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(theApp.GetMainFrame()->GetActiveFrame(), view->GetParentFrame());
    EXPECT_EQ(Selection(), (std::vector<bool>{false, true, false}));

    ClickListItem(2);
    ASSERT_NE(PatternView(10), nullptr);
    // Here a window comes to the front without a click in the list, and the selection must follow
    // it from pattern 10 back to pattern 2.
    theApp.GetMainFrame()->MDIActivate(view->GetParentFrame());
    EXPECT_EQ(Selection(), (std::vector<bool>{false, true, false}));

    ClickListItem(2); // open already: activated, not opened twice
    EXPECT_EQ(theApp.GetMainFrame()->GetActiveFrame(), PatternView(10)->GetParentFrame());
    // The two pattern windows and the one other frame that is open; a second window for pattern 10
    // would make four.
    EXPECT_EQ(theApp.GetMainFrame()->ChildFrames().size(), 3u);
}

TEST_F(PatternListTest, DeleteAsksThenRemovesPatternAndWindow) {
    MakePatterns();
    ClickListItem(1); // opens pattern 2's window

    // The queued Cancel serves the first menu choice alone. The deletions after it queue nothing,
    // which the test counts on being taken as OK.
    answers = {MessageResult::Cancel};
    RightClickListItem(1, "ﾊﾟﾀｰﾝの削除(&R)");
    EXPECT_EQ(messages, std::vector<QString>{"「2 A」を削除してもよろしいですか？"});
    EXPECT_NE(GetPatternRegistry().FindPattern(2), nullptr);
    EXPECT_NE(PatternView(2), nullptr);

    RightClickListItem(1, "ﾊﾟﾀｰﾝの削除(&R)"); // with its window open
    EXPECT_EQ(GetPatternRegistry().FindPattern(2), nullptr);
    EXPECT_EQ(PatternView(2), nullptr);
    EXPECT_EQ(Items(), (std::vector<QString>{"000 Drum Pattern", "010 B"}));

    // Row 1 is now pattern 10, as pattern 2 has left the list. Its window was not opened, so the
    // deletion has none to close.
    RightClickListItem(1, "ﾊﾟﾀｰﾝの削除(&R)"); // without one
    EXPECT_EQ(GetPatternRegistry().FindPattern(10), nullptr);
    EXPECT_EQ(Items(), std::vector<QString>{"000 Drum Pattern"});

    messages.clear();
    RightClickListItem(0, "ﾊﾟﾀｰﾝのｺﾋﾟｰ(&C)"); // does nothing
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Items(), std::vector<QString>{"000 Drum Pattern"});
}

TEST_F(PatternListTest, DeleteRightAfterTheNameBoxTakesTheRightClickedItem) {
    MakePatterns();
    ClickListItem(1); // opens pattern 2's window
    // A widget has the keyboard focus only in an active window, so hasFocus() below would fail
    // without this.
    ActivateMainWindow();
    auto* name = PatternView(2)->findChild<QLineEdit*>(QString::number(PatternEditor::IDC_NAME));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    ASSERT_TRUE(name->hasFocus());

    // Leaving the box ends its typing in the middle of the right click. The deletion must still go
    // to the item clicked, pattern 10, and not to pattern 2, whose name box had the focus.
    RightClickListItem(2, "ﾊﾟﾀｰﾝの削除(&R)"); // the name box loses the focus on the way
    EXPECT_EQ(messages, std::vector<QString>{"「10 B」を削除してもよろしいですか？"});
    EXPECT_EQ(GetPatternRegistry().FindPattern(10), nullptr);
    EXPECT_EQ(Items(), (std::vector<QString>{"000 Drum Pattern", "002 A"}));
}

TEST_F(PatternListTest, SitsWithItsTopRightCornerAtTheAnchor) {
    const QPoint anchor = theApp.GetMainFrame()->GetPatternListAnchor();
    // QRect::right() is the last pixel inside, so the edge that meets the anchor is one further.
    EXPECT_EQ(Dialog().frameGeometry().right() + 1, anchor.x());
    EXPECT_EQ(Dialog().frameGeometry().top(), anchor.y());
    EXPECT_EQ(Dialog().windowTitle(), "パターン一覧");
    EXPECT_EQ(List().geometry(), Dialog().rect());
}

TEST_F(PatternListTest, CloseBoxUnchecksMenuAndReleasesButton) {
    QAction* toggle = theApp.Commands().Action(cmd::PatternList);
    ASSERT_TRUE(Dialog().isVisible());
    EXPECT_TRUE(toggle->isChecked());

    // The menu entry and the toolbar button share one action, so closing the window by its box has
    // to uncheck that action, or both would still show the list as open.
    Dialog().close();
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_FALSE(toggle->isChecked());
    auto* button =
        qobject_cast<QToolButton*>(theApp.GetMainFrame()->ToolBar()->widgetForAction(toggle));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isChecked());

    Trigger(cmd::PatternList);
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_TRUE(toggle->isChecked());
}

// A rename shows in the list when its typing ends (not at every key), and at once when it is
// taken back or done again.
TEST_F(PatternListTest, AFinishedRenameShowsTheNewNameAndKeepsSelectionAndScroll) {
    // More patterns than the list shows at once: the list scrolls.
    for (int i = 0; i < 40; ++i) {
        // With nothing deleted, row and id are equal, so row 33 is pattern 33.
        theApp.Model().AddPattern();
    }
    ASSERT_EQ(List().count(), 40);
    QListWidgetItem* renamed = List().item(33);
    List().scrollToItem(renamed);
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {},
                      List().visualItemRect(renamed).center());
    PatternEditor* view = PatternView(33);
    ASSERT_NE(view, nullptr);
    const std::vector<bool> selection = Selection();
    ASSERT_TRUE(selection[33]);
    QScrollBar& scroll = *List().horizontalScrollBar();
    const int scrolled = scroll.value();
    // Must not be 0, or the later check of the scroll position would also pass on a list that had
    // jumped back to its start.
    ASSERT_GT(scrolled, 0);

    auto* name = view->findChild<QLineEdit*>(QString::number(PatternEditor::IDC_NAME));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Fill");
    EXPECT_EQ(List().item(33)->text(), "033 Drum Pattern");
    QFocusEvent leave(QEvent::FocusOut);
    QCoreApplication::sendEvent(name, &leave);

    EXPECT_EQ(List().item(33)->text(), "033 Fill");
    // The neighbours show that the new name went to its own row and to no other beside it.
    EXPECT_EQ(List().item(32)->text(), "032 Drum Pattern");
    EXPECT_EQ(List().item(34)->text(), "034 Drum Pattern");
    EXPECT_EQ(Selection(), selection);
    EXPECT_EQ(List().currentItem(), List().item(33));
    EXPECT_EQ(scroll.value(), scrolled);

    // Taken back and done again, the rename shows at once.
    Trigger(cmd::Undo);
    // One undo brings back the whole old name: the four keys of Fill count as a single step.
    EXPECT_EQ(List().item(33)->text(), "033 Drum Pattern");
    Trigger(cmd::Redo);
    EXPECT_EQ(List().item(33)->text(), "033 Fill");
}

TEST_F(PatternListTest, ClosingTheSongEmptiesTheList) {
    MakePatterns();
    // Adding and deleting have marked the song as modified. The flag is cleared so that the close
    // has no changes to ask about.
    theApp.GetSongDocument()->SetModifiedFlag(false);
    Trigger(cmd::Close);
    ProcessDeferred();
    EXPECT_TRUE(Items().empty());
}

} // namespace
