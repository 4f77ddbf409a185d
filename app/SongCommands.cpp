/*
 * Runs the song's editing commands from the main window. Each edit command opens its dialog on the
 * present values and calls the song model only after OK, so cancelling changes nothing. Undo and
 * redo also go through the model, and ShowHistoryCommands, which the application connects to the
 * history's index, renames their entries after a change.
 */
#include "app/SongCommands.h"

#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "dialogs/DrumSetDialog.h"
#include "dialogs/PatternCopyDialog.h"
#include "dialogs/SwingDialog.h"
#include "dialogs/TempoDialog.h"
#include "dialogs/VolumeDialog.h"
#include "editors/SongDocument.h"
#include "model/SongModel.h"
#include "res/CommandIds.h"
#include "res/Resources.h"
#include "res/StringTable.h"
#include "songdata/DrumSet.h"
#include "songdata/Song.h"

#include <QStatusBar>
#include <QStringList>
#include <QUndoStack>
#include <utility>

namespace {

// The status bar's note after a copy added `added` to the drum set.
QString AddedInstrumentsText(const std::vector<const DrumInstrument*>& added) {
    QStringList names;
    for (const DrumInstrument* instrument : added) {
        names << QString::fromStdString(instrument->name);
    }
    return QStringLiteral("ドラムセットに %1 を追加しました").arg(names.join(QStringLiteral(", ")));
}

} // namespace

void SongCommands::CopyPattern() {
    PatternCopyDialog dialog(GetPatternRegistry(), app_.GetMainFrame());
    // OK without a selected pattern ends here too, so the dereference below has a value.
    if (dialog.exec() != QDialog::Accepted || !dialog.SelectedPattern()) {
        return;
    }
    std::optional<SongModel::Copy> copy = app_.Model().CopyPattern(*dialog.SelectedPattern());
    // The model may return no copy; then neither a message nor a window appears.
    if (!copy) {
        return;
    }
    if (!copy->added.empty()) {
        app_.GetMainFrame()->StatusBar()->showMessage(AddedInstrumentsText(copy->added));
    }
    // The pattern is moved out of the copy, so nothing may read it from there afterwards.
    app_.Windows().OpenPatternWindow(std::move(copy->pattern));
}

void SongCommands::EditDrumSet() {
    DrumSetDialog dialog(InstrumentPictures(), GetDrumSet().instruments, app_.GetMainFrame());
    if (dialog.exec() == QDialog::Accepted) {
        app_.Model().SetDrumSet(dialog.Instruments());
    }
}

void SongCommands::EditVelocities() {
    const Song& song = GetSong();
    VolumeDialog dialog(song.strongVelocity, song.weakVelocity, app_.GetMainFrame());
    if (dialog.exec() == QDialog::Accepted) {
        app_.Model().SetVelocities(dialog.StrongVelocity(), dialog.WeakVelocity());
    }
}

void SongCommands::EditTempo() {
    TempoDialog dialog(GetSong().tempo, app_.GetMainFrame());
    if (dialog.exec() == QDialog::Accepted) {
        app_.Model().SetTempo(dialog.Tempo());
    }
}

void SongCommands::EditSwing() {
    SwingDialog dialog(GetSong().swing, app_.GetMainFrame());
    if (dialog.exec() == QDialog::Accepted) {
        app_.Model().SetSwing(dialog.Chosen());
    }
}

void SongCommands::Undo() {
    if (SongDocument* song = app_.GetSongDocument()) {
        // Text still being typed must become a step before the history moves; otherwise undo would
        // take back the step before it and leave the typing pending.
        song->EndPendingEdits();
        app_.Model().Undo();
    }
}

void SongCommands::Redo() {
    if (SongDocument* song = app_.GetSongDocument()) {
        // If this adds a step, QUndoStack drops the steps that were undone, and there is nothing
        // left to redo.
        song->EndPendingEdits();
        app_.Model().Redo();
    }
}

void SongCommands::ShowHistoryCommands() {
    const QUndoStack& history = app_.Model().History();
    const struct {
        int id;
        QString step;
    } commands[] = {{cmd::Undo, history.undoText()}, {cmd::Redo, history.redoText()}};
    for (const auto& command : commands) {
        // "prompt\nname": without a step the plain prompt, else the name and the step for both.
        const QString text = LoadString(command.id);
        // With the string "Take back a step\nUndo" and the step "Tempo", the part after the first
        // line break gives "Undo: Tempo", which then serves as both prompt and name.
        const QString named =
            text.section(QLatin1Char('\n'), 1) + QStringLiteral(": ") + command.step;
        app_.Commands().SetPrompt(command.id, command.step.isEmpty() ? text : named + '\n' + named);
    }
    // The history also decides whether the two commands are enabled, so their state is refreshed
    // along with their names.
    app_.Commands().RequestUpdate();
}
