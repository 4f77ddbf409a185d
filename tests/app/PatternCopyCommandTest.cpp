// The copy command in the running program: the dialog lists the program's presets and the
// song's patterns, and OK makes a new pattern with the chosen one's content.
#include "DialogCommandTest.h"
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "editors/PatternDocument.h"
#include "editors/PatternEditor.h"
#include "editors/SongDocument.h"
#include "grid/GridControl.h"
#include "res/CommandIds.h"
#include "songdata/DrumSet.h"
#include "songdata/PatternRegistry.h"
#include "tests/dialogs/CopyTree.h"

#include <QStatusBar>
#include <tuple>

namespace {

class PatternCopyCommandTest : public DialogCommandTest {
protected:
    // A preset file in the program's preset folder, then the library reloaded.
    void AddPreset(const Pattern& preset) {
        SavePreset(PresetFolder(), preset);
        GetPatternRegistry().LoadPresets({PresetFolder()});
    }

    static std::vector<std::tuple<int, int, int>> Hits(const Pattern& measure) {
        std::vector<std::tuple<int, int, int>> hits;
        for (int slot = 0; slot < kSlotCount; ++slot) {
            for (const auto& [note, level] : measure.GetSlot(slot)) {
                hits.emplace_back(slot, note, level);
            }
        }
        return hits;
    }
};

TEST_F(PatternCopyCommandTest, CopyCommandMakesANewPatternWithTheSourcesContent) {
    AddPreset(Groove());
    GetPatternRegistry().CreatePattern(); // id 0 is taken
    const PatternPtr preset = GetPatternRegistry().GetPreset(0);

    Trigger(cmd::CopyPattern, [](QDialog& dialog) {
        ClickItem(Tree(dialog), Tree(dialog).topLevelItem(0)->child(0));
        ClickButton(dialog, 1);
    });
    const PatternPtr copy = GetPatternRegistry().FindPattern(1);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, preset);
    EXPECT_EQ(copy->id, 1);
    EXPECT_EQ(copy->GetName(), "Groove");
    EXPECT_EQ(copy->division, 24);
    EXPECT_EQ(Hits(*copy), Hits(Groove()));
    EXPECT_NE(theApp.Windows().FindPatternDocument(1), nullptr);

    // The source is unchanged, and stays out of the registry.
    EXPECT_EQ(preset->GetName(), "Groove");
    EXPECT_EQ(preset->division, 24);
    EXPECT_EQ(Hits(*preset), Hits(Groove()));
    EXPECT_EQ(GetPatternRegistry().Patterns().size(), 2u);
}

TEST_F(PatternCopyCommandTest, CancelledCopyCreatesNothing) {
    AddPreset(Groove());
    Trigger(cmd::CopyPattern, [](QDialog& dialog) {
        ClickItem(Tree(dialog), Tree(dialog).topLevelItem(0)->child(0));
        ClickButton(dialog, 2);
    });
    EXPECT_TRUE(GetPatternRegistry().Patterns().empty());
}

TEST_F(PatternCopyCommandTest, CopyAddsTheInstrumentsTheDrumSetLacksSoEveryHitHasARow) {
    // Side stick and cowbell are outside the default set; the bass drum is its last row.
    Pattern latin;
    latin.SetName("Latin");
    latin.SetAccent(0, 56, ACCENT_STRONG);
    latin.SetAccent(6, 37, ACCENT_WEAK);
    latin.SetAccent(0, 36, ACCENT_STRONG);
    AddPreset(Groove());
    AddPreset(latin);
    const auto copyPreset = [](int index) {
        Trigger(cmd::CopyPattern, [index](QDialog& dialog) {
            ClickItem(Tree(dialog), Tree(dialog).topLevelItem(0)->child(index));
            ClickButton(dialog, 1);
        });
    };
    QStatusBar& status = *theApp.GetMainFrame()->StatusBar();
    status.clearMessage();
    const std::vector<const DrumInstrument*> defaults = GetDrumSet().instruments;

    copyPreset(0); // "Groove": all its instruments are shown already
    EXPECT_EQ(GetDrumSet().instruments, defaults);
    EXPECT_EQ(status.currentMessage(), "");
    theApp.GetSongDocument()->SetModifiedFlag(false);

    copyPreset(1);
    std::vector<const DrumInstrument*> expected = defaults;
    expected.push_back(FindDrumInstrument(37));
    expected.push_back(FindDrumInstrument(56));
    EXPECT_EQ(GetDrumSet().instruments, expected);
    EXPECT_EQ(status.currentMessage(), "ドラムセットに Side_Stick, Cowbell を追加しました");
    EXPECT_TRUE(theApp.GetSongDocument()->IsModified());

    // Both pattern windows show the new rows; the copy shows its hits on them.
    for (const int id : {0, 1}) {
        SCOPED_TRACE(id);
        auto* view =
            qobject_cast<PatternEditor*>(theApp.Windows().FindPatternDocument(id)->GetFirstView());
        ASSERT_NE(view, nullptr);
        const GridControl& grid = view->GetGrid();
        ASSERT_EQ(grid.GetRowCount(), 12);
        EXPECT_EQ(grid.GetItemText(10, 0), "Side_Stick");
        EXPECT_EQ(grid.GetItemText(11, 0), "Cowbell");
    }
    const GridControl& copy =
        qobject_cast<PatternEditor*>(theApp.Windows().FindPatternDocument(1)->GetFirstView())
            ->GetGrid();
    EXPECT_EQ(copy.GetItemImage(11, 1), PatternEditor::kPictureStrong);
    EXPECT_EQ(copy.GetItemImage(10, 3), PatternEditor::kPictureWeak);
    EXPECT_EQ(copy.GetItemImage(9, 1), PatternEditor::kPictureStrong);
}

} // namespace
