// The volume and tempo commands: what OK chose becomes the song's, and modifies it.
#include "DialogCommandTest.h"
#include "app/VorrelApp.h"
#include "editors/SongDocument.h"
#include "res/CommandIds.h"
#include "songdata/Song.h"

#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <functional>

namespace {

class VolumeTempoCommandTest : public DialogCommandTest {
protected:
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
        theApp.GetSongDocument()->SetModifiedFlag(false);
    }
};

TEST_F(VolumeTempoCommandTest, BothCommandsMarkTheSongModifiedOnlyWhenOkChangedAValue) {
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
        QTest::keyClick(&Control<QSlider>(dialog, 1017), Qt::Key_Home);
        QTest::keyClick(&Control<QSlider>(dialog, 1018), Qt::Key_Home);
        ClickButton(dialog, 1);
    });
    EXPECT_EQ(GetSong().weakVelocity, 27);
    EXPECT_EQ(GetSong().strongVelocity, 27);
}

} // namespace
