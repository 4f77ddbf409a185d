#include "playback/PlayThread.h"

#include "platform/sound/DefaultMidiOutput.h"
#include "platform/thread/TimerSlack.h"
#include "playback/SongPlayback.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"

#include <algorithm>
#include <memory>

namespace {

enum PlayKind : std::uintptr_t { kPlayPattern = 0, kPlaySong = 1, kPlayLoopingPattern = 2 };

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
      worker_([this](const platform::ThreadMessage& message) { OnMessage(message); }) {
    priority = priorityPromise_.get_future().share();
    worker_.Post({PTM_START, 0, {}});
}

PlayThread::~PlayThread() {
    Quit();
}

void PlayThread::RequestPattern(PatternPtr pattern, PatternPasses passes) {
    if (busy == 0 && pattern) {
        const PlayKind kind =
            passes == PatternPasses::WhileLooping ? kPlayLoopingPattern : kPlayPattern;
        worker_.Post({PTM_PLAY, kind, std::move(pattern)});
    }
}

void PlayThread::RequestSong(Song& song) {
    if (busy == 0) {
        worker_.Post({PTM_PLAY, kPlaySong, &song});
    }
}

void PlayThread::Quit() {
    quitting_ = true;
    stopRequested = 1;
    player.Stop();
    worker_.Post({PTM_QUIT, 0, {}});
    worker_.Join();
}

void PlayThread::OnMessage(const platform::ThreadMessage& message) {
    switch (message.id) {
    case PTM_PLAY:
        if (!quitting_) {
            OnPlay(message);
        }
        break;
    case PTM_START:
        platform::UseMinimalTimerSlack();
        priorityPromise_.set_value(platform::RaiseTimingPriority());
        break;
    case PTM_QUIT:
        worker_.Quit();
        break;
    default:
        break;
    }
}

void PlayThread::OnPlay(const platform::ThreadMessage& message) {
    stopRequested = 0; // a stop given while nothing played has no effect on this play
    player.stopFlag = 0;
    if (quitting_) { // a Quit that came in while this message was taken up
        stopRequested = 1;
        player.stopFlag = 1;
    }
    busy = 1;
    try {
        if (message.wParam == kPlayPattern || message.wParam == kPlayLoopingPattern) {
            PlayPattern(*std::any_cast<PatternPtr>(message.lParam),
                        message.wParam == kPlayLoopingPattern ? PatternPasses::WhileLooping
                                                              : PatternPasses::Once);
        } else if (message.wParam == kPlaySong) {
            PlaySong(*std::any_cast<Song*>(message.lParam));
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

void PlayThread::PlaySong(const Song& song) {
    TakeSongSettings(player, song);
    std::int32_t startRow;
    {
        std::lock_guard lock(SongDataMutex());
        startRow = song.playStartRow;
    }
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
    thread.RequestSong(song);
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
