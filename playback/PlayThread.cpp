#include "playback/PlayThread.h"

#include "platform/sound/DefaultMidiOutput.h"
#include "platform/thread/TimerSlack.h"
#include "playback/SongPlayback.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"

#include <algorithm>
#include <memory>
#include <type_traits>

namespace {

std::mutex g_playThreadMutex; // guards g_playThread and g_errorHandler
std::unique_ptr<PlayThread> g_playThread;
PlayErrorHandler g_errorHandler;

void ReportToErrorHandler(const Exception& error) {
    PlayErrorHandler handler;
    {
        std::lock_guard lock(g_playThreadMutex);
        handler = g_errorHandler;
    }
    if (handler) {
        handler(error);
    }
}

} // namespace

PlayThread::PlayThread(PlayErrorHandler onError)
    : PlayThread(std::move(onError), platform::OpenDefaultMidiOutput, platform::SystemClock()) {}

PlayThread::PlayThread(PlayErrorHandler onError, platform::MidiOutputOpener openOutput,
                       platform::Clock& clock)
    : player(std::move(openOutput), clock), onError_(std::move(onError)),
      worker_([this](const PlayRequest& request) { OnRequest(request); }) {
    priority = priorityPromise_.get_future().share();
    worker_.Post(play_request::ReadyTiming{});
}

PlayThread::~PlayThread() {
    Quit();
}

void PlayThread::RequestPattern(PatternPtr pattern, PatternPasses passes) {
    if (busy == 0 && pattern) {
        worker_.Post(play_request::PlayPattern{std::move(pattern), passes});
    }
}

void PlayThread::RequestSong(Song& song, std::int32_t startRow) {
    if (busy == 0) {
        worker_.Post(play_request::PlaySong{&song, startRow});
    }
}

void PlayThread::Quit() {
    quitting_ = true;
    stopRequested = 1;
    player.Stop();
    worker_.Post(play_request::Quit{});
    worker_.Join();
}

void PlayThread::OnRequest(const PlayRequest& request) {
    std::visit(
        [this]<typename Request>(const Request& asked) {
            if constexpr (std::is_same_v<Request, play_request::ReadyTiming>) {
                platform::UseMinimalTimerSlack();
                priorityPromise_.set_value(platform::RaiseTimingPriority());
            } else if constexpr (std::is_same_v<Request, play_request::Quit>) {
                worker_.Quit();
            } else if (!quitting_) {
                OnPlay(asked);
            }
        },
        request);
}

template <typename Play> void PlayThread::OnPlay(const Play& play) {
    stopRequested = 0; // a stop given while nothing played has no effect on this play
    player.stopFlag = 0;
    if (quitting_) { // a Quit that came in while this request was taken up
        stopRequested = 1;
        player.stopFlag = 1;
    }
    busy = 1;
    try {
        if constexpr (std::is_same_v<Play, play_request::PlayPattern>) {
            PlayPattern(*play.pattern, play.passes);
        } else {
            PlaySong(*play.song, play.startRow);
        }
    } catch (const Exception& error) {
        if (onError_) {
            onError_(error);
        }
    }
    busy = 0;
}

namespace {

// A looping pattern plays on only while the song holds it: a deleted pattern, or one whose
// adding was undone, falls silent at the end of its pass.
bool IsRegistered(const Pattern& pattern) {
    std::lock_guard lock(SongDataMutex());
    return GetPatternRegistry().FindPattern(pattern.id).get() == &pattern;
}

} // namespace

void PlayThread::PlayPattern(const Pattern& pattern, PatternPasses passes) {
    TakeSongSettings(player, GetSong());
    player.Open();
    if (stopRequested == 0) { // a stop given while the output opened: nothing to play
        std::int32_t pass = 0;
        const StepObserver onStep = [this, &pass](const StepPlayed& step) {
            OnStepPlayed(step, -1, pass);
        };
        do {
            player.PlayPattern(pattern, onStep);
            ++pass;
        } while (passes == PatternPasses::WhileLooping && IsRegistered(pattern) &&
                 PlaysAgain(GetSong()));
        TellEnded();
    }
    CloseOutput();
}

void PlayThread::PlaySong(const Song& song, std::int32_t startRow) {
    TakeSongSettings(player, song);
    player.Open();
    std::int32_t row = -1;
    std::int32_t pass = 0;
    const auto onRow = [this, &row](int next) {
        row = next;
        if (PlayListener* current = listener) {
            current->OnPositionChanged(next);
        }
    };
    const StepObserver onStep = [this, &row, &pass](const StepPlayed& step) {
        OnStepPlayed(step, row, pass);
    };
    // A pass that played no row ends the play, so a loop over nothing does not spin.
    while (PlaySongRows(player, song, startRow, stopRequested, onRow, onStep) && PlaysAgain(song)) {
        ++pass;
    }
    if (row >= 0) {
        TellEnded();
    }
    CloseOutput();
}

bool PlayThread::PlaysAgain(const Song& settings) {
    const PlayListener* current = listener;
    if (stopRequested != 0 || current == nullptr || !current->LoopPlayback()) {
        return false;
    }
    TakeSongSettings(player, settings);
    return true;
}

void PlayThread::OnStepPlayed(const StepPlayed& step, std::int32_t row, std::int32_t pass) {
    if (stopRequested != 0) {
        player.stopFlag = 1;
    }
    if (PlayListener* current = listener) {
        current->OnPlayPositionMoved(
            {step.patternId, row, pass, step.step, step.steps, step.heardAt});
    }
}

void PlayThread::TellEnded() {
    if (PlayListener* current = listener) {
        current->OnPlayPositionMoved(PlayPosition{});
    }
}

void PlayThread::CloseOutput() {
    if (quitting_) {
        player.stopFlag = 1; // a quit leaves no time for the last notes to ring
    }
    closing = 1;
    player.Close();
    closing = 0;
}

PlayThread& GetPlayThread() {
    std::lock_guard lock(g_playThreadMutex);
    if (!g_playThread) {
        g_playThread = std::make_unique<PlayThread>(ReportToErrorHandler);
    }
    return *g_playThread;
}

void QuitPlayThread() {
    std::unique_ptr<PlayThread> thread;
    {
        std::lock_guard lock(g_playThreadMutex);
        thread = std::move(g_playThread);
    }
    thread.reset(); // quits and joins
}

void SetPlayErrorHandler(PlayErrorHandler onError) {
    std::lock_guard lock(g_playThreadMutex);
    g_errorHandler = std::move(onError);
}

void PlayFromRow(PlayThread& thread, Song& song, std::int32_t row, PlayListener* listener) {
    song.playStartRow.Set(SongDataLock(), row);
    thread.listener = listener;
    thread.RequestSong(song, row);
}

void PlayFromStart(PlayThread& thread, Song& song, PlayListener* listener) {
    PlayFromRow(thread, song, 0, listener);
}

void PlayFromSelection(PlayThread& thread, Song& song, int focusRow, PlayListener* listener) {
    PlayFromRow(thread, song, std::max(focusRow - 1, 0), listener);
}

void PlayPatternOfWindow(PlayThread& thread, PatternPtr pattern, PlayListener* listener) {
    thread.listener = listener;
    thread.RequestPattern(std::move(pattern), PatternPasses::WhileLooping);
}

void StopPlaying(PlayThread& thread, PlayListener* listener) {
    thread.listener = listener;
    thread.stopRequested = 1;
    thread.player.Stop();
}
