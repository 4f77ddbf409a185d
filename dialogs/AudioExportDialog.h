#pragma once
// The progress of the audio export: the song is rendered to a file on a worker thread while this
// dialog shows how far it has got and offers to cancel, so the windows stay responsive.
//
// Threads: user-interface thread; the render itself runs on a thread of its own that reads the
// song data with SongDataMutex() held (see RenderSong).

#include "platform/sound/AudioFileWriter.h"

#include <QProgressDialog>
#include <filesystem>
#include <string>

class Song;

class AudioExportDialog : public QProgressDialog {
public:
    enum class Result { Written, Cancelled, Failed };

    explicit AudioExportDialog(QWidget* parent);

    // Shows the dialog modally and renders `song` through `soundFont` into `path` with samples
    // of `depth`; returns once the render has ended. Cancelled and Failed leave no file (and an
    // old one untouched).
    Result Run(const Song& song, const std::filesystem::path& soundFont,
               const std::filesystem::path& path, platform::BitDepth depth);
    // After Failed: why the file could not be written, when that is known.
    const std::string& FailureReason() const { return failureReason_; }

private:
    std::string failureReason_;
};
