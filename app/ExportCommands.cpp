/*
 * Runs the MIDI and audio exports along the same path: ask for a target, refuse the song's own
 * file, write, report. The notes come from GetSong(), while the document passed in gives only the
 * title, the path and the folder. MIDI is written in one call; audio goes through a progress
 * dialog, which also keeps the reason of a failure. Cancelling the file dialog ends either export
 * without a message.
 */
#include "app/ExportCommands.h"

#include "dialogs/AudioExportDialog.h"
#include "editors/SongDocument.h"
#include "platform/io/Paths.h"
#include "platform/sound/AudioFileWriter.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "playback/MidiFile.h"
#include "songdata/Song.h"

#include <QFileInfo>
#include <chrono>
#include <optional>

namespace {

// The file the user names for an export of the song, in the song's folder under its name with
// `suffix`, and the filter chosen; none when the user cancels.
std::optional<platform::FileDialogAnswer> AskExportTarget(const SongDocument* song, QWidget* owner,
                                                          const QString& filter,
                                                          const QString& suffix) {
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogRequest::Mode::Save;
    request.filter = filter;
    request.defaultSuffix = suffix;
    request.folder = FolderOfSong(song);
    if (song != nullptr) {
        // Only the part after the last dot is replaced: a title "beat.v2.abc" with the suffix
        // "mid" suggests "beat.v2.mid". Without a song no name is suggested.
        request.initialName =
            QFileInfo(song->GetTitle()).completeBaseName() + QStringLiteral(".") + suffix;
    }
    return platform::RunFileDialog(owner, request);
}

// True when `target` is the song's own file, under any of its names.
bool IsSongFile(const SongDocument* song, const std::filesystem::path& target) {
    // A song not saved yet has an empty path and so no file that could be overwritten; the test
    // also keeps the empty path away from IsSameFile.
    const QString songPath = song != nullptr ? song->GetPathName() : QString();
    return !songPath.isEmpty() && platform::IsSameFile(songPath.toStdString(), target);
}

// The status bar's word once the audio file `target` is written: where it is and how long it
// lasts.
QString AudioSavedNotice(const std::filesystem::path& target) {
    QString notice =
        QStringLiteral("%1 に保存しました").arg(QString::fromStdString(target.string()));
    // When the length cannot be read from the file, the notice still tells where it was saved.
    if (const std::optional<std::chrono::milliseconds> length = platform::AudioFileLength(target)) {
        // 125600 ms becomes (125600 + 500) / 1000 = 126 seconds, shown as 2:06. There is no hour
        // field, so a full hour reads 60:00.
        const auto seconds = (length->count() + 500) / 1000; // to the nearest second
        // The length is formatted in a string of its own and then appended, so a "%1" inside the
        // file path is not taken for a placeholder.
        notice += QStringLiteral("（長さ %1:%2）")
                      .arg(seconds / 60)
                      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    return notice;
}

} // namespace

QString FolderOfSong(const SongDocument* song) {
    // Null is tested here so that callers can pass on GetSongDocument() as it comes.
    return song == nullptr ? QString() : platform::FolderOf(song->GetPathName());
}

void ExportMidiFile(const SongDocument* song, QWidget* owner) {
    const std::optional<platform::FileDialogAnswer> chosen =
        AskExportTarget(song, owner, QStringLiteral("MIDI File(*.mid)"), QStringLiteral("mid"));
    if (!chosen) {
        return;
    }
    const std::filesystem::path target = chosen->path.toStdString();
    // The song's own file is recognised before WriteMidiFile is called, and the refusal takes the
    // form of a SaveResult, so it is reported by the same message box as a failed write.
    const platform::SaveResult saved = IsSongFile(song, target) ? platform::SaveResult::SourceFile()
                                                                : WriteMidiFile(GetSong(), target);
    if (!saved) {
        platform::MessageBox(owner, QStringLiteral("保存できなかったす\n") +
                                        QString::fromStdString(saved.Reason()));
    }
}

QString ExportAudioFile(const SongDocument* song, QWidget* owner,
                        const std::filesystem::path& soundFont) {
    const QString pcm24 = QStringLiteral("オーディオファイル 24ビット(*.wav *.flac)");
    const std::optional<platform::FileDialogAnswer> chosen = AskExportTarget(
        song, owner, QStringLiteral("オーディオファイル(*.wav *.flac *.ogg);;") + pcm24,
        QStringLiteral("wav"));
    if (!chosen) {
        return {};
    }
    const std::filesystem::path target = chosen->path.toStdString();
    // The depth is told by comparing the chosen filter's text, so pcm24 must be the very string
    // put into the filter list above. Any other answer gives 16 bits.
    const platform::BitDepth depth =
        chosen->filter == pcm24 ? platform::BitDepth::Pcm24 : platform::BitDepth::Pcm16;
    const QString failed = QStringLiteral("%1 を保存できませんでした。")
                               .arg(QString::fromStdString(target.filename().string()));
    // Tested before the progress dialog exists, so a refused target is never opened for writing.
    if (IsSongFile(song, target)) {
        platform::MessageBox(
            owner,
            failed + "\n" + QString::fromStdString(platform::SaveResult::SourceFile().Reason()));
        return {};
    }
    AudioExportDialog progress(owner);
    const AudioExportDialog::Result result = progress.Run(GetSong(), soundFont, target, depth);
    if (result == AudioExportDialog::Result::Failed) {
        // The reason is a reference obtained from the dialog, so `progress` has to live until the
        // message box has closed.
        const std::string& reason = progress.FailureReason();
        platform::MessageBox(
            owner, reason.empty() ? failed : failed + "\n" + QString::fromStdString(reason));
    }
    // The length in the notice is read back from the finished file, so the notice is made only for
    // a written one.
    return result == AudioExportDialog::Result::Written ? AudioSavedNotice(target) : QString();
}
