// Opening a song of many rows (OPENONLOAD off) until its window is filled and painted, beside
// reading the same document with no window at all; and typing a pattern id into the appending
// row of that song, and undo and redo there. Runs the program on the offscreen platform in a
// temporary folder.

#include "app/VorrelApp.h"
#include "editors/SongDocument.h"
#include "editors/SongEditor.h"
#include "grid/GridControl.h"
#include "platform/io/Archive.h"
#include "res/CommandIds.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <fstream>
#include <map>
#include <stdexcept>

namespace {

constexpr int kPatterns = 100;

std::filesystem::path programFolder;

// A song of `rows` rows over kPatterns patterns of varied names and hits; every eighth row
// has a comment. Written once per size.
std::filesystem::path SongFile(int rows) {
    static std::map<int, std::filesystem::path> files;
    if (auto known = files.find(rows); known != files.end()) {
        return known->second;
    }
    ResetSongData();
    PatternRegistry& factory = GetPatternRegistry();
    for (int i = 0; i < kPatterns; ++i) {
        PatternPtr pattern = factory.CreatePattern();
        pattern->SetName("Groove " + std::string(static_cast<std::size_t>(i % 13), 'x') +
                         std::to_string(i));
        for (int slot = 0; slot < kSlotCount; slot += 3) {
            pattern->SetAccent(slot, 42, slot % 12 == 0 ? ACCENT_STRONG : ACCENT_WEAK);
        }
    }
    Song& song = GetSong();
    for (int row = 0; row < rows; ++row) {
        const std::string comment = row % 8 == 0 ? "Section " + std::to_string(row / 8) : "";
        song.SetEntry(static_cast<std::size_t>(row), {row % kPatterns, comment});
    }
    const std::filesystem::path path = programFolder / ("song" + std::to_string(rows) + ".vrl");
    if (const platform::SaveResult saved = platform::SaveFileAtomically(path, SerializeAll);
        !saved) {
        throw std::runtime_error("cannot write " + path.string() + ": " + saved.Reason());
    }
    ResetSongData();
    files[rows] = path;
    return path;
}

void CloseEverything() {
    theApp.Windows().CloseAllPatternWindows();
    theApp.Windows().CloseSongWindow();
    ResetSongData();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_ReadDocumentWithoutWindow(benchmark::State& state) {
    const std::filesystem::path path = SongFile(static_cast<int>(state.range(0)));
    CloseEverything();
    for (auto _ : state) {
        state.PauseTiming();
        ResetSongData();
        state.ResumeTiming();
        platform::Archive archive = platform::Archive::LoadFromFile(path);
        SerializeAll(archive);
    }
    state.counters["rows"] = static_cast<double>(GetSong().entries.size());
}
BENCHMARK(BM_ReadDocumentWithoutWindow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_OpenSongIntoWindow(benchmark::State& state) {
    const QString path = QString::fromStdString(SongFile(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        CloseEverything();
        state.ResumeTiming();
        SongDocument* document = static_cast<SongDocument*>(theApp.OpenDocumentFile(path));
        GridControl& grid = document->GetSongView()->GetGrid();
        grid.viewport()->repaint();
        benchmark::DoNotOptimize(grid.GetRowCount());
    }
    state.counters["rows"] = static_cast<double>(GetSong().entries.size());
}
BENCHMARK(BM_OpenSongIntoWindow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Typing "5" and Enter into the appending row; each edit appends a row, and the focus moves on
// to the new appending row.
void BM_TypeIdIntoAppendingRow(benchmark::State& state) {
    CloseEverything();
    const QString path = QString::fromStdString(SongFile(10000));
    auto* document = static_cast<SongDocument*>(theApp.OpenDocumentFile(path));
    GridControl& grid = document->GetSongView()->GetGrid();
    const int appending = grid.GetRowCount() - 1;
    grid.SetFocusCell(appending, SongEditor::kIdColumn);
    grid.EnsureVisible(appending, SongEditor::kIdColumn);
    for (auto _ : state) {
        QTest::keyClick(&grid, Qt::Key_5);
        QTest::keyClick(grid.findChild<QLineEdit*>(), Qt::Key_Return);
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(GetSong().entries.size());
    state.SetLabel(GetSong().entries.back().patternId == 5 ? "appended" : "NOT APPENDED");
}
BENCHMARK(BM_TypeIdIntoAppendingRow)->Unit(benchmark::kMillisecond);

// Undo and then redo of one typed id in a song of `rows` rows: each shows the row it changed.
void BM_UndoAndRedoInALongSong(benchmark::State& state) {
    CloseEverything();
    const QString path = QString::fromStdString(SongFile(static_cast<int>(state.range(0))));
    auto* document = static_cast<SongDocument*>(theApp.OpenDocumentFile(path));
    GridControl& grid = document->GetSongView()->GetGrid();
    grid.SetFocusCell(1, SongEditor::kIdColumn);
    QTest::keyClick(&grid, Qt::Key_7);
    QTest::keyClick(grid.findChild<QLineEdit*>(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QAction* undo = theApp.Commands().Action(cmd::Undo);
    QAction* redo = theApp.Commands().Action(cmd::Redo);
    for (auto _ : state) {
        theApp.Commands().UpdateAll();
        undo->trigger();
        theApp.Commands().UpdateAll();
        redo->trigger();
    }
    state.counters["rows"] = static_cast<double>(GetSong().entries.size());
    state.SetLabel(GetSong().entries.front().patternId == 7 ? "redone" : "NOT REDONE");
}
BENCHMARK(BM_UndoAndRedoInALongSong)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    programFolder = folder.path().toStdString();
    std::ofstream(programFolder / "vorrel.ini") << "[SETTING]\nOPENONLOAD=FALSE\n";
    theApp.SetProgramFile(programFolder / "vorrel");
    if (!theApp.InitInstance()) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CloseEverything();
    theApp.ExitInstance();
    return 0;
}
