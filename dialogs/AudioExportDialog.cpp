/*
 * Runs a song render on a worker thread while a nested event loop keeps the dialog responsive.
 * Progress and the end of the render come back as queued calls to the user-interface thread, and a
 * cancel goes the other way through an atomic flag. Run joins the worker before returning, because
 * the worker uses Run's locals by reference.
 */
#include "dialogs/AudioExportDialog.h"

#include "platform/sound/AudioFileWriter.h"
#include "playback/SongRender.h"

#include <QEventLoop>
#include <QMetaObject>
#include <atomic>
#include <exception>
#include <thread>

namespace {

constexpr int kSteps = 1000;

} // namespace

AudioExportDialog::AudioExportDialog(QWidget* parent)
    : QProgressDialog(QStringLiteral("オーディオファイルを保存しています..."),
                      QStringLiteral("ｷｬﾝｾﾙ"), 0, kSteps, parent) {
    setWindowTitle(QStringLiteral("Vorrel"));
    setWindowModality(Qt::ApplicationModal);
    setMinimumDuration(0);
    setAutoClose(false);
    // Otherwise reaching kSteps would reset the dialog while the worker may still be finishing.
    setAutoReset(false);
}

AudioExportDialog::Result AudioExportDialog::Run(const Song& song,
                                                 const std::filesystem::path& soundFont,
                                                 const std::filesystem::path& path,
                                                 platform::BitDepth depth) {
    failureReason_.clear();
    std::atomic<int> cancel{0};
    const QMetaObject::Connection cancelled =
        connect(this, &QProgressDialog::canceled, this, [&cancel] { cancel = 1; });
    setValue(0);
    show();

    QEventLoop loop;
    Result result = Result::Failed;
    std::thread worker([&] {
        try {
            const bool written =
                RenderSong(song, soundFont, path, depth, cancel, [this](double share) {
                    // Widgets belong to the user-interface thread, so the update is queued; a
                    // share of 0.25 sets 250.
                    QMetaObject::invokeMethod(
                        this, [this, share] { setValue(static_cast<int>(share * kSteps)); },
                        Qt::QueuedConnection);
                });
            result = written ? Result::Written : Result::Cancelled;
        } catch (const platform::AudioFileError& failure) {
            failureReason_ = failure.Reason();
            result = Result::Failed;
        } catch (const platform::MidiOutputError& failure) {
            failureReason_ = RenderFailureMessage(failure);
            result = Result::Failed;
        } catch (const std::exception&) {
            result = Result::Failed;
        }
        // Queued, so a quit posted before exec starts is still handled once the loop runs.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();

    disconnect(cancelled);
    hide();
    return result;
}
