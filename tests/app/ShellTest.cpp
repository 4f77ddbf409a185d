// The program as a user starts it: windows, menu, toolbar, the update rule, the pattern list
// toggle and the window commands.
#include "AppFixture.h"
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "dialogs/TitleWindow.h"
#include "editors/PatternListWindow.h"
#include "editors/SongDocument.h"
#include "editors/SongEditor.h"
#include "platform/ui/ChildFrame.h"
#include "res/CommandIds.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <gmock/gmock.h>

namespace {

using ::testing::IsSupersetOf;

// Commands enabled exactly while a song document exists, and those always enabled.
const int kSongCommands[] = {57600, 57603, 57604, 32776, 32777, 32782, 32783,
                             32784, 32786, 32787, 32788, 32789, 1013,  1016};
// Checked while no song is open, when every command of the list above must be off.
const int kAlwaysEnabled[] = {57601, 32774, 32772, 32785, 57664};
// The ｳｨﾝﾄﾞｳ commands: enabled while a child window is open.
const int kWindowCommands[] = {57649, 57650, 57651};

// The toolbar button of a command, or its menu item when it has none.
bool ShownEnabled(MainWindow* frame, QAction* action) {
    // Null for an action that is not on the toolbar. Otherwise the button's own state counts, so a
    // button that no longer follows its action is noticed.
    QWidget* button = frame->ToolBar()->widgetForAction(action);
    return button == nullptr ? action->isEnabled() : button->isEnabled();
}

// One line for each entry: "-" for a separator, else the command id, a space and the text with its
// & and, after a tab, its key. Hidden items are left out, so the lines are what a user would see.
QStringList MenuLines(const QMenu* menu) {
    QStringList lines;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            lines << QStringLiteral("-");
        } else if (action->isVisible()) {
            lines << QString::number(action->data().toInt()) + QLatin1Char(' ') + action->text();
        }
    }
    return lines;
}

using AppShellTest = AppFixture;

TEST_F(AppShellTest, StartsWithOneNewSongWindowAndThePatternListShown) {
    ASSERT_TRUE(StartApp());

    EXPECT_EQ(WindowTitles(), QStringList{QStringLiteral("新規")});
    EXPECT_EQ(MainFrame()->windowTitle(), QStringLiteral("Vorrel - 新規"));
    // The position is relative to the area that holds the child windows: the song window starts in
    // its top-left corner.
    EXPECT_EQ(SongView()->GetParentFrame()->pos(), QPoint(0, 0));
    EXPECT_FALSE(theApp.GetSongDocument()->IsModified());
    EXPECT_EQ(theApp.Windows().FindPatternDocument(0), nullptr);

    ASSERT_NE(theApp.GetPatternList(), nullptr);
    EXPECT_TRUE(theApp.GetPatternList()->isVisible());
    EXPECT_TRUE(Action(cmd::PatternList)->isChecked());
    // The button is checked apart from the action and the list window, since the three could
    // disagree.
    auto* button = qobject_cast<QToolButton*>(
        MainFrame()->ToolBar()->widgetForAction(Action(cmd::PatternList)));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isChecked());
}

// The list belongs to the main window: the window manager keeps it above that window, and it
// keeps its place by the main window's top-right corner as that window moves or changes size.
TEST_F(AppShellTest, ThePatternListIsOwnedByTheMainWindowAndMovesWithIt) {
    ASSERT_TRUE(StartApp());
    PatternListWindow* list = theApp.GetPatternList();
    // A widget has no window handle until its native window exists; without one the owner could
    // not be compared.
    ASSERT_NE(list->windowHandle(), nullptr);
    EXPECT_EQ(list->windowHandle()->transientParent(), MainFrame()->windowHandle());

    const QPoint start = list->pos();
    MainFrame()->move(MainFrame()->pos() + QPoint(40, 25));
    // Lets the move reach the list before its position is read.
    QApplication::processEvents();
    EXPECT_EQ(list->pos(), start + QPoint(40, 25));

    // The main window grows by 100 to the right and 50 downwards. Its top-right corner moves by
    // 100 across and 0 down, so with the earlier move of (40, 25) the list ends at start + (140,
    // 25).
    MainFrame()->resize(MainFrame()->size() + QSize(100, 50));
    QApplication::processEvents();
    EXPECT_EQ(list->pos(), start + QPoint(140, 25)) << "the corner moved right, not down";

    // Hidden and shown again from the toolbar, it still has its owner.
    ASSERT_TRUE(Trigger(cmd::PatternList));
    ASSERT_TRUE(Trigger(cmd::PatternList));
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->windowHandle()->transientParent(), MainFrame()->windowHandle());
}

// Texts of the buttons and labels of `widget`, as the user reads them.
std::vector<std::string> TextsOn(const QWidget& widget) {
    std::vector<std::string> texts;
    // Searches children at every depth and does not ask whether they are visible, so a dialog can
    // be read without being shown. Buttons come before labels; the callers compare without regard
    // to order.
    for (const QAbstractButton* button : widget.findChildren<QAbstractButton*>()) {
        texts.push_back(button->text().toStdString());
    }
    for (const QLabel* label : widget.findChildren<QLabel*>()) {
        texts.push_back(label->text().toStdString());
    }
    return texts;
}

TEST_F(AppShellTest, QtsOwnDialogsSpeakJapanese) {
    ASSERT_TRUE(StartApp());

    // Never shown: the standard buttons have their texts as soon as the box is built.
    const QMessageBox box(QMessageBox::Question, QStringLiteral("Vorrel"), QStringLiteral("?"),
                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_THAT(TextsOn(box), IsSupersetOf({"はい(&Y)", "いいえ(&N)", "キャンセル"}));

    QFileDialog dialog(MainFrame());
    // A native dialog would draw its own controls, and there would be no Qt buttons and labels to
    // read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Changes the accept button from opening to saving, which is the text expected below.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_THAT(TextsOn(dialog),
                IsSupersetOf({"保存(&S)", "キャンセル", "ファイル名(&N):", "ファイルの種類:"}));
}

TEST_F(AppShellTest, MainMenuIsMenu128) {
    ASSERT_TRUE(StartApp());
    QStringList titles;
    std::vector<QStringList> menus;
    // Collects titles and contents in the same order, so menus[0] belongs to titles[0] and so on.
    for (QAction* action : MainFrame()->menuBar()->actions()) {
        titles << action->text();
        menus.push_back(MenuLines(action->menu()));
    }
    EXPECT_EQ(titles, (QStringList{"ﾌｧｲﾙ(&F)", "編集(&E)", "ﾄﾞﾗﾑ(&P)", "ｳｨﾝﾄﾞｳ(&W)", "ﾍﾙﾌﾟ(&H)"}));
    // Stops the test here if a menu is missing, because the checks below index up to menus[4].
    ASSERT_EQ(menus.size(), 5u);
    EXPECT_EQ(
        menus[0],
        (QStringList{"32774 新規データ(&N)	Ctrl+Shift+N", "57601 開く(&O)...	Ctrl+O",
                     "57603 保存(&S)	Ctrl+S", "57604 名前を付けて保存(&A)",
                     "32788 MIDIファイルとして保存(&M)", "32797 MIDIファイルの読み込み(&I)...",
                     "32789 オーディオファイルとして保存(&W)...", "32787 閉じる(&C)", "-",
                     "32785 システム設定(&S)", "32794 サウンド出力の設定(&D)...", "-",
                     "57616 最近使ったﾌｧｲﾙ", "-", "57665 終了(&X)"}));
    EXPECT_EQ(menus[1],
              (QStringList{"32790 元に戻す(&U)\tCtrl+Z", "32791 やり直し(&R)\tCtrl+Y", "-",
                           "32792 小節の挿入(&I)\tIns", "32793 小節の削除(&D)\tCtrl+Del"}));
    EXPECT_EQ(menus[2], (QStringList{"57600 ﾊﾟﾀｰﾝの追加(&N)\tCtrl+N", "32782 ﾌﾟﾘｾｯﾄからｺﾋﾟｰ(&C)...",
                                     "-", "32776 強弱音量設定(&V)", "32777 ﾃﾝﾎﾟ設定(&T)",
                                     "32784 ﾄﾞﾗﾑｾｯﾄの定義(&D)", "32800 ｽｲﾝｸﾞ(&S)...", "-",
                                     "32772 ﾊﾟﾀｰﾝ一覧ｳｨﾝﾄﾞｳ(&P)", "-", "32796 ﾙｰﾌﾟ再生(&L)"}));
    // The list of open windows follows the three commands.
    EXPECT_EQ(menus[3].mid(0, 4), (QStringList{"57650 重ねて表示(&C)", "57651 並べて表示(&T)",
                                               "57649 ｱｲｺﾝの整列(&A)", "-"}));
    EXPECT_EQ(menus[4], (QStringList{"57664 Vorrel のﾊﾞｰｼﾞｮﾝ情報(&A)..."}));
    // The keys the menu shows are bound.
    EXPECT_EQ(Action(cmd::Open)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(Action(cmd::Save)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(Action(cmd::AddPattern)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_TRUE(Action(cmd::SaveAs)->shortcut().isEmpty());
    // Brings the enabled states up to date first. The recent-file item is then off, because the
    // list is empty after a start without settings.
    theApp.Commands().UpdateAll();
    EXPECT_FALSE(Action(cmd::RecentFile)->isEnabled());
}

// Alt and a letter picks an item at once only where no other item of its menu has that letter;
// the pair 保存(&S) and システム設定(&S) is the program's own and stays.
TEST_F(AppShellTest, EveryMenuItemHasALetterOfItsOwnWithinItsMenu) {
    ASSERT_TRUE(StartApp());
    // Compared with the whole item text, tab and key included; an item whose key changes drops out
    // of this set and is reported.
    const QSet<QString> sharedOnPurpose{QStringLiteral("保存(&S)\tCtrl+S"),
                                        QStringLiteral("システム設定(&S)")};
    ASSERT_TRUE(Trigger(cmd::AddPattern)); // a second window for the window list
    for (const QAction* title : MainFrame()->menuBar()->actions()) {
        QMenu* menu = title->menu();
        // Sent by hand because the menu is never opened here; without it the window list and other
        // late entries would be missing from the check.
        emit menu->aboutToShow(); // the lists it fills as it opens
        QMap<QKeySequence, QStringList> byLetter;
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible()) {
                continue;
            }
            // Gives Alt with the letter after &, or an empty sequence for a text without one.
            // Items without a letter cannot clash and are not collected.
            const QKeySequence letter = QKeySequence::mnemonic(action->text());
            if (!letter.isEmpty() && !sharedOnPurpose.contains(action->text())) {
                byLetter[letter] << action->text();
            }
        }
        // Each letter holds the items that use it. Two entries under one letter are a clash, and
        // the message names both.
        for (const auto& [letter, texts] : byLetter.asKeyValueRange()) {
            EXPECT_EQ(texts.size(), 1) << menu->title().toStdString() << ": "
                                       << texts.join(QStringLiteral(", ")).toStdString();
        }
    }
}

TEST_F(AppShellTest, ToolbarButtonsCarryTooltipsAndPrompts) {
    ASSERT_TRUE(StartApp());
    QList<int> ids;
    for (QAction* action : MainFrame()->ToolBar()->actions()) {
        // Separators count as 0. The tempo box also comes out as 0, because its action carries no
        // command id; hence the two zeros at the end of the list.
        ids << (action->isSeparator() ? 0 : action->data().toInt());
    }
    // The buttons, then a separator and the tempo box.
    EXPECT_EQ(ids, (QList<int>{32774, 57601, 57603, 0, 32790, 32791, 0, 57600, 32782, 32772, 0,
                               1013, 1016, 32783, 32796, 0, 32786, 0, 0}));
    // The last action must have a widget on the bar, which is the tempo box.
    EXPECT_NE(MainFrame()->ToolBar()->widgetForAction(MainFrame()->ToolBar()->actions().last()),
              nullptr);
    // The tooltip is the short name at the button, the status tip the longer sentence for the
    // status line; each comes from its own text.
    EXPECT_EQ(Action(cmd::Open)->toolTip(), QStringLiteral("開く"));
    EXPECT_EQ(Action(cmd::Open)->statusTip(), QStringLiteral("既存のﾌｧｲﾙを開く"));
    EXPECT_EQ(Action(cmd::Stop)->toolTip(), QStringLiteral("演奏を停止します"));
    EXPECT_EQ(Action(cmd::LoopPlayback)->toolTip(), QStringLiteral("ループ再生"));
    EXPECT_EQ(Action(cmd::LoopPlayback)->statusTip(),
              QStringLiteral("停止するまでくり返し演奏します"));
    EXPECT_TRUE(Action(cmd::LoopPlayback)->isCheckable());
    EXPECT_FALSE(Action(cmd::NewData)->icon().isNull());
}

// Goes through three states: a song open, none open, and a new one. The test calls UpdateAll for
// the first alone, so after Close and New the states must be right without a further call from
// here.
TEST_F(AppShellTest, UpdateRuleFollowsTheSongDocument) {
    ASSERT_TRUE(StartApp());
    theApp.Commands().UpdateAll();
    for (int id : kSongCommands) {
        EXPECT_TRUE(Action(id)->isEnabled()) << id;
    }
    for (int id : kWindowCommands) {
        EXPECT_TRUE(Action(id)->isEnabled()) << id;
    }

    // The song is unchanged since the start, so closing it asks nothing and no box answer is
    // needed.
    ASSERT_TRUE(Trigger(cmd::Close));
    for (int id : kWindowCommands) {
        EXPECT_FALSE(Action(id)->isEnabled()) << id;
        // A disabled command must also refuse to run, not merely look grey.
        EXPECT_FALSE(Trigger(id)) << id;
    }
    EXPECT_EQ(theApp.GetSongDocument(), nullptr);
    EXPECT_TRUE(WindowTitles().isEmpty());
    EXPECT_EQ(MainFrame()->windowTitle(), QStringLiteral("Vorrel"));
    for (int id : kSongCommands) {
        EXPECT_FALSE(Action(id)->isEnabled()) << id;
        // Looks at the toolbar button as well, where the command has one.
        EXPECT_FALSE(ShownEnabled(MainFrame(), Action(id))) << id;
        EXPECT_FALSE(Trigger(id)) << id;
    }
    for (int id : kAlwaysEnabled) {
        EXPECT_TRUE(Action(id)->isEnabled()) << id;
        EXPECT_TRUE(ShownEnabled(MainFrame(), Action(id))) << id;
    }

    // Starting a new song has to work with no document open, and it brings both groups of commands
    // back.
    ASSERT_TRUE(Trigger(cmd::NewData));
    EXPECT_EQ(WindowTitles(), QStringList{QStringLiteral("新規")});
    for (int id : kSongCommands) {
        EXPECT_TRUE(Action(id)->isEnabled()) << id;
    }
    for (int id : kWindowCommands) {
        EXPECT_TRUE(Action(id)->isEnabled()) << id;
    }
}

TEST_F(AppShellTest, EveryNewSongWindowHasTheSameSizeAtTheTopLeft) {
    ASSERT_TRUE(StartApp());
    // Looks the document up on each call, because every New replaces it and an older pointer would
    // be stale.
    const auto songFrame = [] {
        return theApp.GetSongDocument()->GetFirstView()->GetParentFrame();
    };
    const QSize first = songFrame()->size();
    // Repeated because a window that is moved a step for each new one, or that takes its size from
    // the one before, would look right the first time.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(Trigger(cmd::NewData));
        ASSERT_NE(theApp.GetSongDocument(), nullptr);
        EXPECT_EQ(songFrame()->pos(), QPoint(0, 0));
        EXPECT_EQ(songFrame()->size(), first);
    }
}

TEST_F(AppShellTest, AddPatternOpensAPatternWindowOnceASongExists) {
    ASSERT_TRUE(StartApp());
    ASSERT_TRUE(Trigger(cmd::AddPattern));
    // The star marks unsaved changes: adding a pattern alone already modifies the song.
    EXPECT_EQ(WindowTitles(), (QStringList{"新規*", "Drum Pattern"}));
    ASSERT_NE(theApp.Windows().FindPatternDocument(0), nullptr);
    EXPECT_TRUE(theApp.GetSongDocument()->IsModified());
    EXPECT_EQ(theApp.GetPatternList()->List()->count(), 1);

    // The song window comes to the front; showing an open pattern does not open it twice.
    ASSERT_TRUE(Trigger(cmd::SongToFront));
    EXPECT_EQ(MainFrame()->GetActiveView(), SongView());
    // The pattern already has a window. The count must stay at 2, while the active view changes
    // from the song to the pattern.
    theApp.Windows().ShowPatternWindow(*GetPatternRegistry().FindPattern(0));
    EXPECT_EQ(WindowTitles().size(), 2);
    EXPECT_NE(MainFrame()->GetActiveView(), SongView());
}

TEST_F(AppShellTest, DeletePatternWithAndWithoutItsWindow) {
    ASSERT_TRUE(StartApp());
    ASSERT_TRUE(Trigger(cmd::AddPattern));
    const PatternPtr withWindow = GetPatternRegistry().FindPattern(0);
    // Made in the registry directly, which opens no window. It gets id 1, since 0 is taken by the
    // pattern added above.
    const PatternPtr withoutWindow = GetPatternRegistry().CreatePattern();
    // Cleared before each deletion, so that the flag seen afterwards was set by that deletion and
    // not by an earlier step.
    theApp.GetSongDocument()->SetModifiedFlag(false);

    theApp.DeletePattern(*withoutWindow);
    EXPECT_EQ(GetPatternRegistry().FindPattern(1), nullptr);
    // The song window and that of pattern 0 are left: deleting a pattern without a window must not
    // close another one.
    EXPECT_EQ(WindowTitles().size(), 2);
    EXPECT_TRUE(theApp.GetSongDocument()->IsModified());
    theApp.GetSongDocument()->SetModifiedFlag(false);

    // This time the window has to go together with the pattern, leaving the song window alone.
    theApp.DeletePattern(*withWindow);
    QApplication::processEvents();
    EXPECT_TRUE(GetPatternRegistry().Patterns().empty());
    EXPECT_EQ(WindowTitles(), QStringList{QStringLiteral("新規*")});
    EXPECT_EQ(theApp.Windows().FindPatternDocument(0), nullptr);
    EXPECT_TRUE(theApp.GetSongDocument()->IsModified());
}

// The window, the action's check mark and the button's must change together, in both directions.
TEST_F(AppShellTest, PatternListToggleHidesAndShowsTheList) {
    ASSERT_TRUE(StartApp());
    auto* button = qobject_cast<QToolButton*>(
        MainFrame()->ToolBar()->widgetForAction(Action(cmd::PatternList)));
    ASSERT_TRUE(Trigger(cmd::PatternList));
    EXPECT_FALSE(theApp.GetPatternList()->isVisible());
    EXPECT_FALSE(Action(cmd::PatternList)->isChecked());
    EXPECT_FALSE(button->isChecked());

    ASSERT_TRUE(Trigger(cmd::PatternList));
    EXPECT_TRUE(theApp.GetPatternList()->isVisible());
    EXPECT_TRUE(Action(cmd::PatternList)->isChecked());
    EXPECT_TRUE(button->isChecked());
}

// After 閉じる a keyboard user starts a new song from the file menu's key; Ctrl+N keeps adding
// a pattern, and the preset copy has its item in the drum menu.
TEST_F(AppShellTest, NewSongAndPresetCopyAreMenuItemsWithKeysOfTheirOwn) {
    ASSERT_TRUE(StartApp());
    ASSERT_TRUE(Trigger(cmd::Close));
    ASSERT_TRUE(WindowTitles().isEmpty());
    MainFrame()->activateWindow();
    // Shortcuts act in the active window, so the keys below would be lost if the window system had
    // not activated the frame yet.
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainFrame()));

    QTest::keyClick(MainFrame(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(WindowTitles(), QStringList{QStringLiteral("新規")});
    theApp.Commands().UpdateAll(); // as the idle update does once a song is open
    // Sent to the widget that has the focus, not to the frame, to show that the key reaches the
    // command from inside the song window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(WindowTitles().size(), 2);
    EXPECT_EQ(WindowTitles().at(1), QStringLiteral("Drum Pattern"));

    // Index 2 is the drum menu: file, edit, drum.
    const QMenu* drum = MainFrame()->menuBar()->actions().at(2)->menu();
    QAction* copy = nullptr;
    for (QAction* action : drum->actions()) {
        if (action->data().toInt() == cmd::CopyPattern) {
            copy = action;
        }
    }
    ASSERT_NE(copy, nullptr);
    theApp.Commands().UpdateAll();
    ASSERT_TRUE(copy->isEnabled());
    QString opened;
    // Queued before the trigger, which does not return while the modal dialog is open. The timer
    // runs in the dialog's event loop, notes the title and closes it.
    QTimer::singleShot(0, [&opened] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            opened = dialog->windowTitle();
            dialog->close();
        }
    });
    copy->trigger();
    // If no dialog came up, the text is still empty and the comparison fails.
    EXPECT_EQ(opened, QStringLiteral("コピー"));
}

TEST_F(AppShellTest, DiscardingAModifiedSongAsksFirst) {
    ASSERT_TRUE(StartApp());
    ASSERT_TRUE(Trigger(cmd::AddPattern));
    // A tempo of its own, to see below whether it survives the new song. The temporary lock lives
    // until the end of the statement, so it covers the change.
    GetSong().tempo.Set(SongDataLock(), 90);

    for (int id : {cmd::NewData, cmd::Close}) {
        // Cancel must leave everything as it was: two windows and one pattern. Trigger still
        // returns true, because the command did run.
        boxAnswers = {platform::MessageResult::Cancel};
        ASSERT_TRUE(Trigger(id));
        EXPECT_EQ(boxTexts.size(), 1);
        EXPECT_EQ(WindowTitles().size(), 2) << id;
        EXPECT_EQ(GetPatternRegistry().Patterns().size(), 1u);
        // Emptied for the next round, so that a count of 1 means one question for each command.
        boxTexts.clear();
    }
    boxAnswers = {platform::MessageResult::Cancel};
    // close() returns false when the window refuses the close event, which is how a cancelled
    // question shows here.
    EXPECT_FALSE(MainFrame()->close());
    EXPECT_TRUE(MainFrame()->isVisible());
    boxTexts.clear();

    boxAnswers = {platform::MessageResult::No};
    ASSERT_TRUE(Trigger(cmd::NewData));
    EXPECT_EQ(WindowTitles(), QStringList{QStringLiteral("新規")});
    EXPECT_TRUE(GetPatternRegistry().Patterns().empty());
    EXPECT_FALSE(theApp.GetSongDocument()->IsModified());
    // New clears the patterns and the list, but the tempo stays at the 90 set above.
    EXPECT_EQ(GetSong().tempo, 90);
    EXPECT_EQ(theApp.GetPatternList()->List()->count(), 0);
}

TEST_F(AppShellTest, RecentFileListTakesOnlySongFiles) {
    ASSERT_TRUE(StartApp());
    const struct {
        const char* path;
        bool added;
    } cases[] = {
        {"/work/songs/song.vrl", true},
        {"/work/songs/12", false},
        {"/work/songs/SONG.VRL", false},
        {"/work/songs/song.vrl.bak", false},
    };
    for (const auto& c : cases) {
        theApp.AddToRecentFileList(QString::fromUtf8(c.path));
        EXPECT_EQ(theApp.RecentFiles().Entries().contains(QString::fromUtf8(c.path)), c.added)
            << c.path;
    }
    // A pattern window's path is its id made absolute: it stays out.
    ASSERT_TRUE(Trigger(cmd::AddPattern));
    // The song path from the loop is still the sole entry after a pattern window has opened.
    EXPECT_EQ(theApp.RecentFiles().Entries(), QStringList{"/work/songs/song.vrl"});
}

TEST_F(AppShellTest, APressWhileTheTitleWindowShowsOnlyClosesIt) {
    WriteSettings("[SETTING]\nPLAYINSTARTING=FALSE\n");
    ASSERT_TRUE(StartApp());
    TitleWindow::SetTitleEnabled(true);
    // Shown by hand after the start, so that the test decides when the title window is up.
    TitleWindow::ShowTitleWindow(MainFrame(), theApp.StartupSolo());
    ASSERT_NE(TitleWindow::Instance(), nullptr);

    // Trigger reports success although no pattern is added: the press is used up by closing the
    // title window.
    ASSERT_TRUE(Trigger(cmd::AddPattern));
    QApplication::processEvents();
    EXPECT_EQ(TitleWindow::Instance(), nullptr);
    EXPECT_EQ(WindowTitles(), QStringList{QStringLiteral("新規")});

    // The same command again, now without the title window, does add a pattern.
    ASSERT_TRUE(Trigger(cmd::AddPattern));
    EXPECT_EQ(WindowTitles().size(), 2);
}

TEST_F(AppShellTest, ClosingTheMainWindowEndsTheRunWithExitCodeZero) {
    // Start-up processes no events, so the close arrives once the message loop runs.
    QTimer::singleShot(0, [] { theApp.GetMainFrame()->close(); });

    // Calls Run itself because this test needs the message loop and its result. Run returns once
    // the loop has ended, so the close has to be queued beforehand.
    EXPECT_EQ(theApp.Run({}), 0);
    // The pointer to the frame must be cleared after the window is gone, not left dangling.
    EXPECT_EQ(theApp.GetMainFrame(), nullptr);
}

} // namespace
