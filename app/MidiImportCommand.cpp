/*
 * Imports a drum part of a MIDI file, either into the open song or as a new song in its place. Run
 * asks for the file, ChooseAndImport reads it and lets the user pick part and mode, and Run then
 * applies the result. Reading, choosing and planning all come before the first change to the song,
 * so a MidiFileError thrown by them leaves the open song as it was and ends in one message box.
 */
#include "app/MidiImportCommand.h"

#include "app/ExportCommands.h"
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "dialogs/MidiImportDialog.h"
#include "editors/SongDocument.h"
#include "model/SongModel.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "playback/MidiImport.h"
#include "songdata/DrumSet.h"
#include "songdata/Song.h"

#include <QFileInfo>
#include <QStatusBar>
#include <optional>

namespace {

// The song's drum part of the file, its choice by the user and the import; nothing when the
// user cancelled.
struct ChosenImport {
    MidiImportChoice choice;
    MidiImport import;
};

std::optional<ChosenImport> ChooseAndImport(const std::filesystem::path& path,
                                            const QString& fileName, bool songOpen,
                                            QWidget* owner) {
    const MidiFileContent content = ReadMidiFile(path);
    std::vector<DrumPart> parts = FindDrumParts(content);
    if (parts.empty()) {
        // Called for its exception alone. Going on without a part would leave the dialog nothing
        // to offer and parts[choice.part] nothing to index.
        FirstDrumPart(content); // throws with the reason
    }
    const Song& song = GetSong();
    // The dialog is told whether a song is open because Run needs the song document when the mode
    // is AddToSong.
    MidiImportDialog dialog(fileName.toStdString(), parts, song.strongVelocity, song.weakVelocity,
                            songOpen, owner);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const MidiImportChoice choice = dialog.Choice();
    // The strong and weak velocities are those of the current song data; only the split between
    // them comes from the dialog.
    const ImportVelocities velocities{song.strongVelocity, song.weakVelocity, choice.strongSplit};
    // choice.part is an index into the same vector the dialog was given, so `parts` must not be
    // reordered in between.
    return ChosenImport{choice, ImportDrumPart(content, parts[choice.part], velocities, path)};
}

} // namespace

void MidiImportCommand::Run() {
    MainWindow* owner = app_.GetMainFrame();
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogRequest::Mode::Open;
    request.filter = QStringLiteral("MIDI File(*.mid *.midi)");
    request.folder = FolderOfSong(app_.GetSongDocument());
    const std::optional<platform::FileDialogAnswer> chosen =
        platform::RunFileDialog(owner, request);
    if (!chosen) {
        return;
    }
    const std::filesystem::path path = chosen->path.toStdString();
    // Taken outside the try block because the handler names the file as well.
    const QString fileName = QFileInfo(chosen->path).fileName();
    try {
        std::optional<ChosenImport> imported =
            ChooseAndImport(path, fileName, app_.GetSongDocument() != nullptr, owner);
        if (!imported) {
            return;
        }
        const MidiImport& import = imported->import;
        if (imported->choice.mode == MidiImportChoice::Mode::AddToSong) {
            // Not const, since its rows are moved into the model below; they must not be read
            // after that.
            SongAddition addition = PlanAddition(import, GetPatternRegistry(), GetDrumSet());
            app_.GetSongDocument()->EndPendingEdits(); // a typed id or comment is a step first
            app_.Model().AddMidiFile(addition.patterns, std::move(addition.rows),
                                     addition.instruments);
        } else {
            // The ids are checked on an empty song before the open song goes.
            PlanAddition(import, PatternRegistry(), DrumSet());
            // Cancelling the save question drops the import and keeps the open song.
            if (!app_.SongFiles().CloseAfterSaveQuestion()) {
                return;
            }
            // Closing the song empties the song data, so the imported data can go in only
            // afterwards, and they must be there before the window that shows them opens.
            ReplaceSongData(import);
            // A new song, not saved yet: the history starts empty, the song is modified.
            if (platform::Document* song = app_.Windows().OpenSongWindow(std::nullopt)) {
                // The flag makes a later close ask to save, although the user has not edited
                // anything yet.
                song->SetModifiedFlag(true);
            }
        }
        owner->StatusBar()->showMessage(QString::fromStdString(import.report.Summary()));
    } catch (const MidiFileError& error) {
        // The file name is filled in before the reason is appended, so a "%" sign in the reason is
        // left alone.
        platform::MessageBox(owner, QStringLiteral("%1 を読み込めませんでした。\n").arg(fileName) +
                                        QString::fromUtf8(error.what()));
    }
}
