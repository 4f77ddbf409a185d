// The swing command: the dialog opens at the song's swing, OK makes the choice the song's as one
// step of its history, which undo takes back.
#include "DialogCommandTest.h"
#include "app/VorrelApp.h"
#include "editors/SongDocument.h"
#include "res/CommandIds.h"
#include "songdata/Song.h"

#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

namespace {

class SwingCommandTest : public DialogCommandTest {
protected:
    // Types `percent` into the dialog's box, picks the unit and clicks OK (1) or Cancel (2).
    static void Choose(QDialog& dialog, int percent, bool eighths, int button) {
        auto& box = Control<QSpinBox>(dialog, 1041);
        box.setFocus();
        box.selectAll();
        QTest::keyClick(&box, Qt::Key_Delete);
        QTest::keyClicks(&box, QString::number(percent));
        ClickIndicator(Control<QRadioButton>(dialog, eighths ? 1042 : 1043));
        ClickButton(dialog, button);
    }
};

TEST_F(SwingCommandTest, OkSwingsTheSongAsOneStepThatUndoTakesBack) {
    ASSERT_EQ(GetSong().swing, Swing{});
    Trigger(cmd::Swing, [](QDialog& dialog) { Choose(dialog, 66, true, 2); });
    EXPECT_EQ(GetSong().swing, Swing{});
    EXPECT_FALSE(theApp.GetSongDocument()->IsModified()) << "Cancel changes nothing";

    Trigger(cmd::Swing, [](QDialog& dialog) { Choose(dialog, 66, true, 1); });
    EXPECT_EQ(GetSong().swing, (Swing{66, 8}));
    EXPECT_TRUE(theApp.GetSongDocument()->IsModified());

    // The dialog opens at the song's swing; OK without a change records nothing.
    Trigger(cmd::Swing, [](QDialog& dialog) {
        EXPECT_EQ(Control<QSlider>(dialog, 1040).value(), 66);
        EXPECT_TRUE(Control<QRadioButton>(dialog, 1042).isChecked());
        ClickButton(dialog, 1);
    });
    Trigger(cmd::Undo);
    EXPECT_EQ(GetSong().swing, Swing{});
    EXPECT_FALSE(theApp.GetSongDocument()->IsModified());
    Trigger(cmd::Redo);
    EXPECT_EQ(GetSong().swing, (Swing{66, 8}));
    EXPECT_TRUE(theApp.GetSongDocument()->IsModified());
}

} // namespace
