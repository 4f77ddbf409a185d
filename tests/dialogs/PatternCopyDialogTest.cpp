// The pattern copy dialog on its own, as the user works it: it lists the presets and patterns
// of the registry it is given and returns the one chosen.
#include "dialogs/PatternCopyDialog.h"

#include "CopyTree.h"
#include "DialogTest.h"
#include "playback/PlayThread.h"
#include "songdata/PatternRegistry.h"
#include "songdata/PresetLibrary.h"
#include "songdata/Song.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

class PatternCopyDialogTest : public DialogTest {
protected:
    // A preset file in the preset folder, then the library reloaded from it.
    void AddPreset(const Pattern& preset) {
        SavePreset(PresetFolder(), preset);
        library.LoadPresets({PresetFolder()});
    }

    PatternRegistry library;
};

TEST_F(PatternCopyDialogTest, EmptyTreeAsksForAPatternOnOkAndDoubleClick) {
    GetPatternRegistry().CreatePattern(); // not in the registry the dialog is given
    PatternCopyDialog dialog(library);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "コピー");
    QTreeWidget& tree = Tree(dialog);
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    QTreeWidgetItem* presets = tree.topLevelItem(0);
    QTreeWidgetItem* user = tree.topLevelItem(1);
    EXPECT_EQ(presets->text(0), "Preset Pattern");
    EXPECT_EQ(user->text(0), "User Pattern");
    EXPECT_EQ(presets->childCount(), 0);
    EXPECT_EQ(user->childCount(), 0);
    EXPECT_FALSE(presets->icon(0).isNull());

    ClickButton(dialog, 1);
    ClickItem(tree, user);
    ClickButton(dialog, 1);
    DoubleClickItem(tree, user);
    ASSERT_EQ(messages.size(), 3u);
    for (const auto& message : messages) {
        EXPECT_EQ(message.text, "パターンを選択してください");
        EXPECT_EQ(message.icon, platform::MessageIcon::None);
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.SelectedPattern(), nullptr);
    ClickButton(dialog, 2);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(PatternCopyDialogTest, PresetAndUserPatternOfOneNameAreBothListed) {
    AddPreset(Groove());
    PatternPtr user = library.CreatePattern();
    user->SetName("Groove");
    PatternCopyDialog dialog(library);
    dialog.show();
    QTreeWidget& tree = Tree(dialog);
    EXPECT_EQ(ChildTexts(tree.topLevelItem(0)), QStringList{"Groove"});
    EXPECT_EQ(ChildTexts(tree.topLevelItem(1)), QStringList{"0 Groove"});
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
    EXPECT_TRUE(tree.topLevelItem(1)->isExpanded());
    const QIcon presetIcon = tree.topLevelItem(0)->child(0)->icon(0);
    const QIcon userIcon = tree.topLevelItem(1)->child(0)->icon(0);
    EXPECT_FALSE(presetIcon.isNull());
    EXPECT_NE(presetIcon.cacheKey(), userIcon.cacheKey());

    DoubleClickItem(tree, tree.topLevelItem(1)->child(0));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.SelectedPattern(), user);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PatternCopyDialogTest, TheCaretIsTheItemShownSelected) {
    AddPreset(Groove());
    PatternCopyDialog dialog(library);
    dialog.show();
    QTreeWidget& tree = Tree(dialog);
    QTreeWidgetItem* presets = tree.topLevelItem(0);
    const QPoint belowTheItems(tree.viewport()->width() / 2, tree.viewport()->height() - 5);

    // Collapsing the group of the chosen preset hides it: the group takes its place.
    ClickItem(tree, presets->child(0));
    const QRect groupRect = tree.visualItemRect(presets);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                      QPoint(tree.indentation() / 2, groupRect.center().y()));
    ASSERT_FALSE(presets->isExpanded());
    EXPECT_EQ(tree.currentItem(), presets);
    EXPECT_EQ(tree.selectedItems(), QList<QTreeWidgetItem*>{presets});
    ClickButton(dialog, 1);
    EXPECT_EQ(messages.size(), 1u);
    presets->setExpanded(true);

    // A click on the empty area: nothing is selected, and nothing is the caret.
    ClickItem(tree, presets->child(0));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, belowTheItems);
    EXPECT_TRUE(tree.selectedItems().isEmpty());
    EXPECT_EQ(tree.currentItem(), nullptr);
    ClickButton(dialog, 1);
    EXPECT_EQ(messages.size(), 2u);

    // A double click there is OK too.
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, belowTheItems);
    ASSERT_EQ(messages.size(), 3u);
    for (const auto& message : messages) {
        EXPECT_EQ(message.text, "パターンを選択してください");
    }
    EXPECT_TRUE(dialog.isVisible());
    ClickButton(dialog, 2);
    EXPECT_EQ(dialog.SelectedPattern(), nullptr);
}

TEST_F(PatternCopyDialogTest, TheTreeDrawsItsConnectingLines) {
    Pattern second = Groove();
    second.SetName("Groove 2");
    AddPreset(Groove());
    AddPreset(second);
    PatternCopyDialog dialog(library);
    dialog.show();
    QTreeWidget& tree = Tree(dialog);
    const QImage shown = tree.viewport()->grab().toImage();
    const QRgb background = shown.pixel(shown.width() - 2, shown.height() - 2);
    // The branch column of the presets, left of their icons: between the two presets and on
    // the way to each, something is drawn.
    const int branchLeft = tree.indentation();
    const int branchRight = 2 * tree.indentation() - 1;
    const auto drawnBetween = [&](QPoint from, QPoint to) {
        int drawn = 0;
        for (int y = from.y(); y <= to.y(); ++y) {
            for (int x = from.x(); x <= to.x(); ++x) {
                drawn += shown.pixel(x, y) != background;
            }
        }
        return drawn;
    };
    const int first = tree.visualItemRect(tree.topLevelItem(0)->child(0)).center().y();
    const int next = tree.visualItemRect(tree.topLevelItem(0)->child(1)).center().y();
    EXPECT_GT(drawnBetween(QPoint(branchLeft, first + 2), QPoint(branchRight, next - 2)), 0)
        << "down to the next preset";
    EXPECT_GT(drawnBetween(QPoint(branchRight - 3, first), QPoint(branchRight, first)), 0)
        << "across to the preset";
    ClickButton(dialog, 2);
}

TEST_F(PatternCopyDialogTest, CancelAfterChoosingGivesNoPattern) {
    AddPreset(Groove());
    PatternCopyDialog dialog(library);
    dialog.show();
    ClickItem(Tree(dialog), Tree(dialog).topLevelItem(0)->child(0));
    ClickButton(dialog, 2);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.SelectedPattern(), nullptr);
}

TEST_F(PatternCopyDialogTest, PlayPlaysTheChosenPatternOnlyThroughThePlayThread) {
    AddPreset(Groove());
    GetSong().strongVelocity.Set(SongDataLock(), 127);
    PatternCopyDialog dialog(library);
    dialog.show();
    QTreeWidget& tree = Tree(dialog);
    ClickItem(tree, tree.topLevelItem(0));
    ClickButton(dialog, 1002); // a group item: nothing
    ClickItem(tree, tree.topLevelItem(0)->child(0));
    ClickButton(dialog, 1002);
    QTRY_VERIFY(!Recording().Events().empty());
    StopPlaying(GetPlayThread(), nullptr);
    Recording().WaitForCloses(1);
    EXPECT_EQ(Recording().OpenCount(), 1);
    // The first step of the preset: its bass drum, strong at the song's velocity.
    EXPECT_EQ(Recording().Events().front().message, 0x7F2499u);
    EXPECT_TRUE(dialog.isVisible());
    ClickButton(dialog, 2);
}

// The own presets "Groove" and "Fill" beside the shipped "Shipped" in a folder of its own.
class OwnPresetTest : public PatternCopyDialogTest {
protected:
    void SetUp() override {
        PatternCopyDialogTest::SetUp();
        std::filesystem::create_directory(Shipped());
        Pattern shipped = Groove();
        shipped.SetName("Shipped");
        SavePreset(Shipped(), shipped);
        SavePreset(PresetFolder(), Groove());
        Pattern fill = Groove();
        fill.SetName("Fill");
        SavePreset(PresetFolder(), fill);
        library.LoadPresets({Shipped(), PresetFolder()});
    }
    void TearDown() override {
        std::filesystem::remove_all(Shipped());
        PatternCopyDialogTest::TearDown();
    }
    static std::filesystem::path Shipped() { return Folder() / "shipped"; }
    static QStringList Files(const std::filesystem::path& folder) {
        QStringList names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names << QString::fromStdString(entry.path().filename().string());
        }
        names.sort();
        return names;
    }
    // Puts the caret on preset `text` with the arrow keys, as a keyboard user does.
    static void ArrowTo(QTreeWidget& tree, const QString& text) {
        tree.setFocus();
        QTest::keyClick(&tree, Qt::Key_Home);
        for (int i = 0; i < 10 && tree.currentItem()->text(0) != text; ++i) {
            QTest::keyClick(&tree, Qt::Key_Down);
        }
        ASSERT_EQ(tree.currentItem()->text(0), text);
    }
    // Types `name` into the item editor F2 opened and ends the edit with Enter.
    static void TypeName(QTreeWidget& tree, const QString& name) {
        auto* editor = qobject_cast<QLineEdit*>(tree.window()->focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        // The tree hands the typed text over once the key is through, then the rename runs.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(OwnPresetTest, RenameByKeyboardRenamesTheFileAndThePatternInIt) {
    PatternCopyDialog dialog(library);
    dialog.show();
    QTreeWidget& tree = Tree(dialog);
    EXPECT_EQ(ChildTexts(tree.topLevelItem(0)), (QStringList{"Shipped", "Fill", "Groove"}));
    ArrowTo(tree, "Groove");
    EXPECT_TRUE(Control<QPushButton>(dialog, 1003).isEnabled());
    QTest::keyClick(&tree, Qt::Key_F2);
    TypeName(tree, "Backbeat");

    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Files(PresetFolder()), (QStringList{"Backbeat.pat", "Fill.pat"}));
    Pattern renamed;
    ASSERT_TRUE(renamed.LoadFromFile(PresetFolder() / "Backbeat.pat"));
    EXPECT_EQ(renamed.GetName(), "Backbeat");
    EXPECT_EQ(renamed.GetAccent(46, 38), ACCENT_STRONG); // the hits came along
    EXPECT_EQ(ChildTexts(tree.topLevelItem(0)), (QStringList{"Shipped", "Backbeat", "Fill"}));
    EXPECT_EQ(tree.currentItem()->text(0), "Backbeat");
    EXPECT_TRUE(dialog.isVisible()); // Enter ended the edit, not the dialog

    // A name another preset has, or no file name, is refused and changes nothing.
    const struct {
        const char* name;
        const char* reason;
    } refused[] = {{"Fill", "同じ名前のプリセットパターンがあります。"},
                   {"a/b", "ファイル名に使えない名前です。"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        messages.clear();
        ArrowTo(tree, "Backbeat");
        QTest::keyClick(&tree, Qt::Key_F2);
        TypeName(tree, QString::fromUtf8(c.name));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text,
                  QStringLiteral("名前を変更できませんでした。\n") + QString::fromUtf8(c.reason));
        EXPECT_EQ(Files(PresetFolder()), (QStringList{"Backbeat.pat", "Fill.pat"}));
        EXPECT_EQ(ChildTexts(tree.topLevelItem(0)), (QStringList{"Shipped", "Backbeat", "Fill"}));
    }
}

TEST_F(OwnPresetTest, DeleteAsksFirstAndShippedPresetsAreRefused) {
    PatternCopyDialog dialog(library);
    dialog.show();
    QTreeWidget& tree = Tree(dialog);
    ArrowTo(tree, "Fill");
    answers = {platform::MessageResult::Cancel};
    QTest::keyClick(&tree, Qt::Key_Delete);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "プリセットパターン「Fill」を削除しますか？");
    EXPECT_EQ(messages[0].buttons, platform::MessageButtons::OkCancel);
    EXPECT_EQ(Files(PresetFolder()), (QStringList{"Fill.pat", "Groove.pat"}));

    messages.clear();
    answers = {platform::MessageResult::Ok};
    QTest::keyClick(&tree, Qt::Key_Delete);
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(Files(PresetFolder()), QStringList{"Groove.pat"});
    EXPECT_EQ(ChildTexts(tree.topLevelItem(0)), (QStringList{"Shipped", "Groove"}));
    EXPECT_EQ(library.GetPresetCount(), 2);

    // A shipped preset: the buttons are off and its keys say why; its file stays.
    ArrowTo(tree, "Shipped");
    EXPECT_FALSE(Control<QPushButton>(dialog, 1003).isEnabled());
    EXPECT_FALSE(Control<QPushButton>(dialog, 1004).isEnabled());
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_F2}) {
        messages.clear();
        QTest::keyClick(&tree, key);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "付属のプリセットパターンは変更できません。");
    }
    EXPECT_EQ(Files(Shipped()), QStringList{"Shipped.pat"});
    EXPECT_EQ(RenameOwnPreset(library, 0, "x"), "付属のプリセットパターンは変更できません。");
    EXPECT_EQ(DeleteOwnPreset(library, 0), "付属のプリセットパターンは変更できません。");
    EXPECT_EQ(Files(Shipped()), QStringList{"Shipped.pat"});

    // The rest by keyboard too: the caret to the own preset, Enter takes it.
    ArrowTo(tree, "Groove");
    QTest::keyClick(&tree, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_NE(dialog.SelectedPattern(), nullptr);
    EXPECT_EQ(dialog.SelectedPattern()->GetName(), "Groove");
}

} // namespace
