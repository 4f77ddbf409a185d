// Start-up to the first paint of the main window, on the offscreen platform (so without the
// title window), in a temporary program folder holding the shipped presets when they are
// built, once without a settings file and once with a large one. Each iteration runs the whole
// start-up and shutdown; only start-up to paint is timed.

#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "bench/LargeSettingsFile.h"
#include "bench/app/PaintWatcher.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <filesystem>

namespace {

std::filesystem::path programFolder;

// The argument is the size of the settings file in MB (none for 0).
void BM_StartupToFirstPaint(benchmark::State& state) {
    theApp.SetProgramFile(programFolder / "vorrel");
    const std::filesystem::path settings = programFolder / "vorrel.ini";
    if (state.range(0) > 0) {
        bench::WriteLargeSettingsFile(settings, static_cast<int>(state.range(0)));
    }
    for (auto _ : state) {
        bench::PaintWatcher watcher;
        qApp->installEventFilter(&watcher);
        const auto start = std::chrono::steady_clock::now();
        if (!theApp.Start({})) {
            state.SkipWithError("start-up failed");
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
    std::filesystem::remove(settings);
}
BENCHMARK(BM_StartupToFirstPaint)
    ->ArgName("settingsMB")
    ->Arg(0)
    ->Arg(184)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The presets beside the built program, copied so the start-up loads a real library.
void CopyPresets(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    std::filesystem::create_directories(to, error);
    for (const auto& entry : std::filesystem::directory_iterator(from, error)) {
        std::filesystem::copy_file(entry.path(), to / entry.path().filename(), error);
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    programFolder = std::filesystem::path(folder.path().toStdString());
    const std::filesystem::path built =
        std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()).parent_path();
    CopyPresets(built / "preset", programFolder / "preset");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
