// The song's feel in the pattern windows as a user works it: mute and solo from the row
// headings' menu and the keys of the focus row, shown in every window at once; a hit's
// velocity of its own from the mouse wheel and Alt+Up / Alt+Down, shown in the hit's picture
// and the status bar; each one step of the history.

#include "EditorTest.h"
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "editors/PatternDocument.h"
#include "editors/PatternEditor.h"
#include "editors/PatternGrid.h"
#include "editors/SongDocument.h"
#include "grid/GridControl.h"
#include "grid/ImageList.h"
#include "model/SongModel.h"
#include "res/CommandIds.h"
#include "songdata/Song.h"

#include <QImage>
#include <QStatusBar>
#include <QTest>
#include <QUndoStack>
#include <QWheelEvent>

namespace {

using SongFeelTest = EditorTest;

constexpr int kKickRow = 9;  // "Bass_Drum_1" in the default drum set
constexpr int kSnareRow = 7; // "Acoustic_Snare"
constexpr int kSnare = 38;

const QColor kSoloed(255, 215, 90);

Pattern& PatternOf(PatternEditor& view) {
    return *view.GetDocument()->GetPattern();
}

bool SongModified() {
    return theApp.GetSongDocument()->IsModified();
}

QString StatusText() {
    return theApp.GetMainFrame()->StatusBar()->currentMessage();
}

// How row heading `row` of `view` looks: its text dimmed, its background highlighted.
struct HeadingLook {
    bool dimmed;
    bool soloed;
    bool operator==(const HeadingLook&) const = default;
};
HeadingLook LookOfHeading(PatternEditor& view, int row) {
    GridItem item;
    item.row = row;
    item.col = 0;
    item.mask = ItemField::TextColour | ItemField::Background;
    view.GetGrid().GetItem(item);
    return {item.fgColor.isValid() && item.fgColor.lightness() < 200, item.bkColor == kSoloed};
}

// Whether toggle `which` of row `row` is drawn lit: its square, inside its outline and beside
// its letter, filled with a colour of its own.
bool ToggleLit(PatternGrid& grid, int row, PatternGrid::Toggle which) {
    const QImage shown = grid.viewport()->grab().toImage();
    const QPoint inside = grid.ToggleRect(row, which).topLeft() + QPoint(1, 1);
    const qreal ratio = shown.devicePixelRatio();
    return shown.pixelColor(QPointF(inside * ratio).toPoint()) !=
           grid.palette().color(QPalette::Button);
}

QPoint CellCentre(GridControl& grid, int row, int col) {
    QRect rect;
    grid.GetCellRect(row, col, &rect);
    return rect.center();
}

// Turns the wheel over cell (row, col) by `notches` (up is louder).
void Wheel(GridControl& grid, int row, int col, int notches,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPoint at = CellCentre(grid, row, col);
    QWheelEvent wheel(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(grid.viewport(), &wheel);
}

// The name of the picture of cell (row, col): what a screen reader says of the hit.
QString PictureName(GridControl& grid, int row, int col) {
    return grid.GetImageList()->GetImageName(grid.GetItemImage(row, col));
}

TEST_F(SongFeelTest, MuteAndSoloShowInEveryPatternWindowAndUndoTakesThemBack) {
    PatternEditor& first = AddPattern();
    PatternEditor& second = AddPattern();
    const HeadingLook plain{false, false};
    const HeadingLook dimmed{true, false};

    // M on the focus row of the first window mutes the snare; both windows dim it.
    FocusCell(first.GetGrid(), kSnareRow, 2);
    const int start = theApp.Model().History().index();
    QTest::keyClick(&first.GetGrid(), Qt::Key_M);
    EXPECT_TRUE(GetSong().muted.Get().test(kSnare));
    EXPECT_FALSE(GetSong().Sounds(kSnare));
    EXPECT_TRUE(SongModified());
    for (PatternEditor* view : {&first, &second}) {
        EXPECT_EQ(LookOfHeading(*view, kSnareRow), dimmed);
        EXPECT_EQ(LookOfHeading(*view, kKickRow), plain);
        EXPECT_TRUE(ToggleLit(view->GetGrid(), kSnareRow, PatternGrid::Toggle::Mute));
        EXPECT_FALSE(ToggleLit(view->GetGrid(), kSnareRow, PatternGrid::Toggle::Solo));
        EXPECT_FALSE(ToggleLit(view->GetGrid(), kSnareRow + 1, PatternGrid::Toggle::Mute));
    }

    // The second window's heading menu solos the kick: every other row is dimmed.
    RightClickWithMenu(*second.GetGrid().viewport(), CellCentre(second.GetGrid(), kKickRow, 0),
                       QStringLiteral("ｿﾛ(&S)\tS"));
    EXPECT_TRUE(GetSong().soloed.Get().test(36));
    for (PatternEditor* view : {&first, &second}) {
        EXPECT_EQ(LookOfHeading(*view, kKickRow), (HeadingLook{false, true}));
        EXPECT_EQ(LookOfHeading(*view, kSnareRow), dimmed);
        EXPECT_EQ(LookOfHeading(*view, kSnareRow + 1), dimmed);
    }
    // S on the focus row solos the snare too, which stays silent while muted.
    QTest::keyClick(&first.GetGrid(), Qt::Key_S);
    EXPECT_TRUE(GetSong().soloed.Get().test(kSnare));
    EXPECT_EQ(LookOfHeading(second, kSnareRow), (HeadingLook{true, true}));
    EXPECT_TRUE(ToggleLit(second.GetGrid(), kSnareRow, PatternGrid::Toggle::Solo));
    EXPECT_FALSE(GetSong().Sounds(kSnare));

    // The menu shows the row's state and unmutes it.
    RightClickWithMenu(*first.GetGrid().viewport(), CellCentre(first.GetGrid(), kSnareRow, 0),
                       QStringLiteral("ﾐｭｰﾄ(&M)\tM"));
    EXPECT_TRUE(GetSong().Sounds(kSnare));
    EXPECT_EQ(LookOfHeading(second, kSnareRow), (HeadingLook{false, true}));

    // The heading's S toggle ends the kick's solo; its M toggle mutes it.
    PatternGrid& grid = second.GetGrid();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.ToggleRect(kKickRow, PatternGrid::Toggle::Solo).center());
    EXPECT_FALSE(GetSong().soloed.Get().test(36));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.ToggleRect(kKickRow, PatternGrid::Toggle::Mute).center());
    EXPECT_TRUE(GetSong().muted.Get().test(36));
    EXPECT_EQ(LookOfHeading(first, kKickRow), dimmed);
    EXPECT_EQ(PatternOf(second).HitCount(), 0u) << "a toggle is no press on a step";

    for (int step = 0; step < 6; ++step) {
        Trigger(cmd::Undo);
    }
    EXPECT_TRUE(GetSong().muted.Get().none());
    EXPECT_TRUE(GetSong().soloed.Get().none());
    EXPECT_EQ(theApp.Model().History().index(), start) << "six steps, one each";
    for (PatternEditor* view : {&first, &second}) {
        for (int row : {kKickRow, kSnareRow, kSnareRow + 1}) {
            EXPECT_EQ(LookOfHeading(*view, row), plain);
        }
    }
}

TEST_F(SongFeelTest, WheelAndAltArrowsStepAHitsVelocityShownInItsPictureAndTheStatusBar) {
    PatternEditor& view = AddPattern();
    GridControl& grid = view.GetGrid();
    Click(grid, kSnareRow, 1); // strong, at the song's 127
    const int historyBefore = theApp.Model().History().count();

    // Wheel steps on one hit are one step of the history.
    Wheel(grid, kSnareRow, 1, -1);
    EXPECT_EQ(StatusText(), "音量 119");
    Wheel(grid, kSnareRow, 1, -2);
    EXPECT_EQ(StatusText(), "音量 103");
    EXPECT_EQ(PatternOf(view).GetVelocity(0, kSnare), 103);
    EXPECT_EQ(PictureName(grid, kSnareRow, 1), "強 音量 103");
    EXPECT_NE(grid.GetItemImage(kSnareRow, 1), PatternEditor::kPictureStrong);
    EXPECT_EQ(theApp.Model().History().count(), historyBefore + 1);
    Trigger(cmd::Undo);
    EXPECT_EQ(PatternOf(view).GetVelocity(0, kSnare), 0);
    EXPECT_EQ(grid.GetItemImage(kSnareRow, 1), PatternEditor::kPictureStrong);

    // A wheel over an empty step, or with Shift (sideways), scrolls as ever and changes
    // nothing.
    Wheel(grid, kSnareRow, 2, 1);
    Wheel(grid, kSnareRow, 1, 1, Qt::ShiftModifier);
    EXPECT_EQ(PatternOf(view).HitCount(), 1u);
    EXPECT_EQ(theApp.Model().History().count(), historyBefore + 1);

    // Alt+Down on the focus hit: nearer to the weak velocity (67), the hit turns weak.
    FocusCell(grid, kSnareRow, 1);
    for (int step = 0; step < 5; ++step) {
        QTest::keyClick(&grid, Qt::Key_Down, Qt::AltModifier);
    }
    EXPECT_EQ(StatusText(), "音量 87");
    EXPECT_EQ(PatternOf(view).GetAccent(0, kSnare), ACCENT_WEAK);
    EXPECT_EQ(PictureName(grid, kSnareRow, 1), "弱 音量 87");
    EXPECT_EQ(grid.GetFocusCell(), (CellId{kSnareRow, 1})) << "Alt+Down moves no focus";
    QTest::keyClick(&grid, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(StatusText(), "音量 95");
    // Both ends hold.
    Wheel(grid, kSnareRow, 1, 20);
    EXPECT_EQ(StatusText(), "音量 127");
    Wheel(grid, kSnareRow, 1, -20);
    EXPECT_EQ(StatusText(), "音量 1");
    EXPECT_TRUE(SongModified());

    // A click cycles the level and gives the hit back the song's velocity: weak -> none ->
    // strong at 127.
    Click(grid, kSnareRow, 1);
    Click(grid, kSnareRow, 1);
    EXPECT_EQ(PatternOf(view).GetVelocity(0, kSnare), 0);
    EXPECT_EQ(grid.GetItemImage(kSnareRow, 1), PatternEditor::kPictureStrong);
}

} // namespace
