#pragma once
// The song's exports, each into a file the user names in the song's folder under the song's
// name: a Standard MIDI File, and an audio file rendered through the built-in synth's sound
// font while its progress shows. The song's own file, under any of its names, is never an
// output; a failure says why. User-interface thread only.

#include <QString>
#include <filesystem>

class SongDocument;
class QWidget;

// `song` is the open song document, or nullptr; `owner` is the window the dialogs belong to.
void ExportMidiFile(const SongDocument* song, QWidget* owner);
// Returns the notice for the status bar once the audio file is written: where it is and how long
// its sound lasts; empty when nothing was written.
QString ExportAudioFile(const SongDocument* song, QWidget* owner,
                        const std::filesystem::path& soundFont);

// The folder of the song's file; empty for a song not saved yet or no song.
QString FolderOfSong(const SongDocument* song);
