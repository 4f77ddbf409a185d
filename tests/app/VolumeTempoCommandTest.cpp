// The volume and tempo commands: what OK chose becomes the song's, and modifies it.
#include "DialogCommandTest.h"
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "editors/SongDocument.h"
#include "res/CommandIds.h"
#include "songdata/Song.h"

#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <functional>

namespace {

class VolumeTempoCommandTest : public DialogCommandTest {
protected:
    // The base class comes first because it provides the song that ResetNumbers writes to.
    void SetUp() override {
        DialogCommandTest::SetUp();
        ResetNumbers();
    }
    // The song's tempo and velocities as a fresh song has them, and the song not modified.
    static void ResetNumbers() {
        const Song fresh;
        GetSong().tempo.Set(SongDataLock(), fresh.tempo);
        GetSong().strongVelocity.Set(SongDataLock(), fresh.strongVelocity);
        GetSong().weakVelocity.Set(SongDataLock(), fresh.weakVelocity);
        // Cleared after the numbers are set, so that a flag found set later comes from the command
        // under test.
        theApp.GetSongDocument()->SetModifiedFlag(false);
    }
};

TEST_F(VolumeTempoCommandTest, BothCommandsMarkTheSongModifiedOnlyWhenOkChangedAValue) {
    // Button 1 is OK and button 2 is Cancel; `modified` is the flag expected once the dialog has
    // closed.
    const struct {
        const char* what;
        int command;
        std::function<void(QDialog&)> user;
        bool modified;
    } cases[] = {
        {"tempo retyped, then Cancel", cmd::Tempo,
         [](QDialog& dialog) {
             Retype(Control<QLineEdit>(dialog, 1018), "90");
             ClickButton(dialog, 2);
         },
         false},
        {"tempo retyped as it was", cmd::Tempo,
         [](QDialog& dialog) {
             // 120 is the tempo of a fresh song, so the text is typed anew but the value stays
             // equal.
             Retype(Control<QLineEdit>(dialog, 1018), "120");
             ClickButton(dialog, 1);
         },
         false},
        {"tempo changed", cmd::Tempo,
         [](QDialog& dialog) {
             Retype(Control<QLineEdit>(dialog, 1018), "90");
             ClickButton(dialog, 1);
         },
         true},
        {"velocities untouched", cmd::Volume, [](QDialog& dialog) { ClickButton(dialog, 1); },
         false},
        {"strong velocity changed", cmd::Volume,
         [](QDialog& dialog) {
             // Home takes the slider to its minimum. Id 1018 is a slider here and a line edit in
             // the tempo dialog; ids are unique only within one dialog.
             QTest::keyClick(&Control<QSlider>(dialog, 1018), Qt::Key_Home);
             ClickButton(dialog, 1);
         },
         true},
        {"weak velocity changed", cmd::Volume,
         [](QDialog& dialog) {
             QTest::keyClick(&Control<QSlider>(dialog, 1017), Qt::Key_End);
             ClickButton(dialog, 1);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row needs its own reset: "velocities untouched" follows "tempo changed" and would
        // otherwise find the flag still set.
        ResetNumbers();
        Trigger(c.command, c.user);
        EXPECT_EQ(theApp.GetSongDocument()->IsModified(), c.modified);
    }
}

TEST_F(VolumeTempoCommandTest, OkStoresTheChosenNumbersIntoTheSong) {
    Trigger(cmd::Tempo, [](QDialog& dialog) {
        Retype(Control<QLineEdit>(dialog, 1018), "90");
        ClickButton(dialog, 1);
    });
    EXPECT_EQ(GetSong().tempo, 90);

    Trigger(cmd::Volume, [](QDialog& dialog) {
        // Home puts both sliders at their lowest value, which the checks below expect to be 27.
        QTest::keyClick(&Control<QSlider>(dialog, 1017), Qt::Key_Home);
        QTest::keyClick(&Control<QSlider>(dialog, 1018), Qt::Key_Home);
        ClickButton(dialog, 1);
    });
    EXPECT_EQ(GetSong().weakVelocity, 27);
    EXPECT_EQ(GetSong().strongVelocity, 27);
}

// The toolbar's tempo box: a typed value applies on Enter, a step at once, each one undoable
// step of the song's history; it shows the tempo as the dialog and undo change it.
TEST_F(VolumeTempoCommandTest, TheToolbarsTempoBoxEditsTheTempoAndFollowsTheSong) {
    auto* box = theApp.GetMainFrame()->ToolBar()->findChild<QSpinBox*>(QStringLiteral("TempoBox"));
    ASSERT_NE(box, nullptr);
    // Brings the box's enabled state up to date with the open song before it is checked.
    theApp.Commands().UpdateAll();
    EXPECT_TRUE(box->isEnabled());
    Trigger(cmd::Tempo, [](QDialog& dialog) {
        Retype(Control<QLineEdit>(dialog, 1018), "100");
        ClickButton(dialog, 1);
    });
    EXPECT_EQ(box->value(), 100);

    // The spin box's inner line edit. Selecting its text makes the typed digits replace the 100
    // instead of adding to it.
    QLineEdit& typed = *box->findChild<QLineEdit*>();
    typed.selectAll();
    // The text goes from "14" to "140" in two parts, so that the song can be checked in between:
    // it stays at 100 until Return applies 140.
    QTest::keyClicks(box, "14");
    EXPECT_EQ(GetSong().tempo, 100) << "nothing applies while digits are typed";
    QTest::keyClicks(box, "0");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(GetSong().tempo, 140);
    EXPECT_TRUE(theApp.GetSongDocument()->IsModified());
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(GetSong().tempo, 141);

    // The tempo went from 100 to 140 by typing and to 141 by the Up key. The first undo must stop
    // at 140, which shows that the two edits were not merged into one step.
    Trigger(cmd::Undo);
    EXPECT_EQ(GetSong().tempo, 140);
    EXPECT_EQ(box->value(), 140);
    Trigger(cmd::Undo);
    EXPECT_EQ(GetSong().tempo, 100);
    EXPECT_EQ(box->value(), 100);

    // The dialog's change to 100 has not been undone, so the flag is cleared to let Close meet an
    // unmodified song.
    theApp.GetSongDocument()->SetModifiedFlag(false);
    Trigger(cmd::Close);
    ASSERT_EQ(theApp.GetSongDocument(), nullptr);
    theApp.Commands().UpdateAll();
    EXPECT_FALSE(box->isEnabled()) << "no song, no tempo";
}

} // namespace
