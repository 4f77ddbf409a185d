// The playhead's delay: a pattern window plays its pattern in a loop at tempo 180 into a
// recording output, with a hit on every step; for every step, the time from its note-on to the
// end of the first paint of the grid that shows its column marked. Run for each division, then
// once more with every paint of the grid made 40 ms slow, to show that a slow paint delays the
// mark but not the player (how late each note-on is against the player's timeline). On the
// offscreen platform unless QT_QPA_PLATFORM names another.

#include "app/VorrelApp.h"
#include "bench/Percentile.h"
#include "editors/PatternDocument.h"
#include "editors/PatternEditor.h"
#include "editors/SongDocument.h"
#include "grid/GridControl.h"
#include "platform/sound/Clock.h"
#include "platform/sound/DefaultMidiOutput.h"
#include "platform/sound/RecordingMidiOutput.h"
#include "platform/ui/ChildFrame.h"
#include "playback/MidiPlayer.h"
#include "res/CommandIds.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

constexpr int kTempo = 180;
constexpr int kNote = 42;
constexpr std::size_t kPasses = 8;
constexpr auto kSlowPaint = std::chrono::milliseconds(40);

// Notes the end of every paint of a widget and the column marked then.
class PaintLog : public QObject {
public:
    struct Paint {
        platform::ClockTime time;
        int column;
    };

    PaintLog(const PatternEditor& view, std::chrono::milliseconds extra)
        : view_(view), extra_(extra) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) {
            return false;
        }
        std::this_thread::sleep_for(extra_);
        watched->event(event); // the paint itself, then its end is noted
        paints.push_back({platform::SystemClock().Now(), view_.PlayingColumn()});
        return true;
    }

    std::vector<Paint> paints;

private:
    const PatternEditor& view_;
    std::chrono::milliseconds extra_;
};

// Signed: negative when `to` is before `from` (the clock does not wrap during a run).
std::int64_t MicrosFromTo(platform::ClockTime from, platform::ClockTime to) {
    return static_cast<std::int64_t>(static_cast<std::int32_t>(to.ms - from.ms)) * 1000 +
           static_cast<std::int64_t>(to.us) - static_cast<std::int64_t>(from.us);
}

double Milliseconds(platform::ClockTime from, platform::ClockTime to) {
    return static_cast<double>(MicrosFromTo(from, to)) / 1000.0;
}

void Report(const char* label, int division, const std::vector<double>& delays, std::size_t skipped,
            const std::vector<double>& lateness) {
    std::printf("%-10s division %2d  %4zu steps  note-on to playhead paint: median %6.2f ms  "
                "p95 %6.2f ms  max %6.2f ms  (%zu steps never shown)  note-on late: median "
                "%5.2f ms  max %5.2f ms\n",
                label, division, delays.size() + skipped, bench::Percentile(delays, 0.5),
                bench::Percentile(delays, 0.95), bench::Percentile(delays, 1.0), skipped,
                bench::Percentile(lateness, 0.5), bench::Percentile(lateness, 1.0));
    std::fflush(stdout);
}

PatternEditor& OpenPatternWindow() {
    theApp.Windows().ActivateSongWindow();
    theApp.OnCommand(cmd::AddPattern);
    return *theApp.Windows().FindPatternDocument(0)->GetPatternView();
}

void MeasureDelays(const char* label, int division, std::chrono::milliseconds extraPaint) {
    platform::MidiRecording recording;
    platform::SetDefaultMidiOutputOpener(recording.Opener(platform::SystemClock()));
    theApp.GetSongDocument()->SetModifiedFlag(false); // no question to answer
    theApp.OnCommand(cmd::NewData);
    PatternEditor& view = OpenPatternWindow();
    const PatternPtr& pattern = view.GetDocument()->GetPattern();
    pattern->division.Set(SongDataLock(), division);
    for (int slot = 0; slot < kSlotCount; slot += SlotStep(division)) {
        pattern->SetAccent(slot, kNote, ACCENT_WEAK);
    }
    GetSong().tempo.Set(SongDataLock(), kTempo);
    view.LayoutGrid();
    view.ShowPatternCells();
    // Every step column in sight, so that each mark is painted.
    view.window()->resize(2000, 900);
    view.GetParentFrame()->resize(1960, 600);

    PaintLog log(view, extraPaint);
    view.GetGrid().viewport()->installEventFilter(&log);
    view.GetDocument()->OnCommand(PatternDocument::ID_PLAY);
    const std::size_t steps = kPasses * static_cast<std::size_t>(division);
    while (recording.Events().size() < steps) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    theApp.OnCommand(cmd::Stop);
    while (recording.CloseCount() < 1) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    view.GetGrid().viewport()->removeEventFilter(&log);

    const auto events = recording.Events();
    std::vector<double> delays;
    std::vector<double> lateness;
    std::size_t skipped = 0;
    for (std::size_t k = 0; k < steps; ++k) {
        const auto columnOf = [division](std::size_t step) {
            return static_cast<int>(step % static_cast<std::size_t>(division)) + 1;
        };
        const int previous = k == 0 ? 0 : columnOf(k - 1);
        // The first paint after the note-on that no longer shows the step before: it shows
        // this step, or a later one when the mark went past this one (coalesced).
        const auto shown = std::find_if(log.paints.begin(), log.paints.end(), [&](const auto& p) {
            return MicrosFromTo(events[k].time, p.time) >= 0 && p.column != 0 &&
                   p.column != previous;
        });
        if (shown == log.paints.end() || shown->column != columnOf(k)) {
            ++skipped;
        } else {
            delays.push_back(Milliseconds(events[k].time, shown->time));
        }
        const auto slot =
            static_cast<int>(k % static_cast<std::size_t>(division)) * SlotStep(division);
        const std::int64_t place =
            TimelineMicros(kTempo, static_cast<std::int64_t>(k) / division, slot);
        lateness.push_back(
            static_cast<double>(MicrosFromTo(events[0].time, events[k].time) - place) / 1000.0);
    }
    Report(label, division, delays, skipped, lateness);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const std::filesystem::path programFolder(folder.path().toStdString());
    std::filesystem::create_directory(programFolder / "preset");
    std::ofstream(programFolder / "vorrel.ini") << "[SETTING]\nPLAYINSTARTING=FALSE\n"
                                                   "OPENONLOAD=FALSE\nLOOPPLAYBACK=TRUE\n";
    theApp.SetProgramFile(programFolder / "vorrel");
    if (!theApp.Start({})) {
        std::fprintf(stderr, "start-up failed\n");
        return 1;
    }
    std::printf("platform %s, tempo %d, %zu passes each, a 60 Hz frame is 16.7 ms\n",
                qPrintable(QGuiApplication::platformName()), kTempo, kPasses);
    for (int division : {16, 24, 48}) {
        MeasureDelays("plain", division, std::chrono::milliseconds(0));
    }
    MeasureDelays("slow paint", 48, kSlowPaint);
    theApp.ExitInstance();
    platform::SetDefaultMidiOutputOpener(nullptr);
    return 0;
}
