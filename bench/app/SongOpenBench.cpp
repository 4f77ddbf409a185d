// Opening a song of many patterns from the command line, on the offscreen platform, to the
// first paint of the main window with the pattern windows the start-up option opens. Each
// iteration runs the whole start-up and shutdown; only start-up to paint is timed.

#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "bench/app/PaintWatcher.h"
#include "platform/io/Archive.h"
#include "songdata/Pattern.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>
#include <mutex>

namespace {

std::filesystem::path programFolder;

// A song of `patterns` patterns, each with a hit and a row of its own.
std::filesystem::path WriteSong(int patterns) {
    const std::filesystem::path path = programFolder / "many.vrl";
    {
        std::lock_guard lock(SongDataMutex());
        for (int i = 0; i < patterns; ++i) {
            const PatternPtr pattern = GetPatternRegistry().CreatePattern();
            pattern->SetAccent(i % 16, 36, ACCENT_STRONG);
            GetSong().SetEntry(static_cast<std::size_t>(i), {pattern->id, ""});
        }
    }
    static_cast<void>(platform::SaveFileAtomically(
        path, [](platform::Archive& archive) { SerializeAll(archive); }));
    DestroySongData();
    return path;
}

void BM_OpenSongOfManyPatterns(benchmark::State& state) {
    theApp.SetProgramFile(programFolder / "vorrel");
    const QString song = QString::fromStdString(WriteSong(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        bench::PaintWatcher watcher;
        qApp->installEventFilter(&watcher);
        const auto start = std::chrono::steady_clock::now();
        if (!theApp.Start({song})) {
            state.SkipWithError("the song did not open");
            break;
        }
        while (!watcher.painted) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        const auto painted = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
        qApp->removeEventFilter(&watcher);
        theApp.ExitInstance();
    }
}
BENCHMARK(BM_OpenSongOfManyPatterns)
    ->ArgName("patterns")
    ->Arg(16)
    ->Arg(1000)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    programFolder = std::filesystem::path(folder.path().toStdString());
    std::filesystem::create_directory(programFolder / "preset");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
