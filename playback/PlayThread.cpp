/*
 * Carries out play requests one at a time on a worker, while another thread may stop the play or
 * line up the next. A request goes to the worker's queue when `busy` is zero, or into waitingPlay_
 * while a stopped or closing play winds down; OnRequest works through the waiting plays before it
 * frees the thread. A play takes the song's settings, opens the output, plays its passes and
 * closes the output. Two flags end it: the player's stopFlag, which the player's PlayPattern
 * clears on entry, and stopRequested, which lasts until the next play is taken up.
 */
#include "playback/PlayThread.h"

#include "platform/sound/DefaultMidiOutput.h"
#include "platform/thread/TimerSlack.h"
#include "playback/SongPlayback.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

std::mutex g_playThreadMutex; // guards g_playThread and g_errorHandler
std::unique_ptr<PlayThread> g_playThread;
PlayErrorHandler g_errorHandler;

void ReportToErrorHandler(const Exception& error) {
    // Copied under the lock and called without it, since a handler that calls SetPlayErrorHandler
    // or GetPlayThread would otherwise deadlock on the mutex.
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
    if (pattern) {
        Request(play_request::PlayPattern{std::move(pattern), passes});
    }
}

void PlayThread::RequestSong(Song& song, std::int32_t startRow) {
    Request(play_request::PlaySong{&song, startRow});
}

void PlayThread::Request(PlayRequest play) {
    {
        std::lock_guard lock(waitingMutex_);
        if (busy == 0) {
            worker_.Post(std::move(play));
            return;
        }
        if (closing == 0 && stopRequested == 0) {
            return; // a play is under way
        }
        waitingPlay_ = std::move(play);
        // Ends the closing wait, before the thread can take the play up: a stop after that
        // would stop the play waiting.
        player.Stop();
    }
}

void PlayThread::Stop() {
    {
        std::lock_guard lock(waitingMutex_);
        waitingPlay_.reset();
        // Set under the lock that TakeWaitingPlay holds while it clears the flags: a stop either
        // drops the waiting play here, or comes after the clearing and stops that play.
        stopRequested = 1;
    }
    player.Stop();
}

bool PlayThread::IsPlaying() const {
    std::lock_guard lock(waitingMutex_);
    return waitingPlay_.has_value() || (busy != 0 && closing == 0 && stopRequested == 0);
}

void PlayThread::Quit() {
    // Set before the stop flags, because ClearStopFlags clears them first and tests quitting_
    // after: however the two threads interleave, the flags end up set. Plays queued ahead of the
    // Quit request are skipped by OnRequest.
    quitting_ = true;
    stopRequested = 1;
    player.Stop();
    worker_.Post(play_request::Quit{});
    worker_.Join();
}

void PlayThread::OnRequest(const PlayRequest& request) {
    if (std::holds_alternative<play_request::ReadyTiming>(request)) {
        platform::UseMinimalTimerSlack();
        priorityPromise_.set_value(platform::RaiseTimingPriority());
    } else if (std::holds_alternative<play_request::Quit>(request)) {
        worker_.Quit();
    } else if (!quitting_) {
        ClearStopFlags(); // a stop given while nothing played has no effect on this play
        busy = 1;
        // `busy` stays nonzero from one waiting play to the next, so a request made in between is
        // not posted to the worker's queue.
        for (std::optional<PlayRequest> play = request; play; play = TakeWaitingPlay()) {
            OnPlay(*play);
        }
    }
}

void PlayThread::ClearStopFlags() {
    stopRequested = 0;
    player.stopFlag = 0;
    if (quitting_) { // a Quit that came in while this play was taken up
        stopRequested = 1;
        player.stopFlag = 1;
    }
}

void PlayThread::OnPlay(const PlayRequest& play) {
    ++playId_;
    try {
        if (const auto* pattern = std::get_if<play_request::PlayPattern>(&play)) {
            PlayPattern(*pattern->pattern, pattern->passes);
        } else if (const auto* song = std::get_if<play_request::PlaySong>(&play)) {
            PlaySong(*song->song, song->startRow);
        }
    } catch (const Exception& error) {
        // Open failed, so the player is closed already and needs no CloseOutput; a waiting play is
        // still taken up next.
        if (onError_) {
            onError_(error);
        }
    }
}

std::optional<PlayRequest> PlayThread::TakeWaitingPlay() {
    std::lock_guard lock(waitingMutex_);
    std::optional<PlayRequest> next = std::exchange(waitingPlay_, std::nullopt);
    closing = 0;
    if (next && !quitting_) {
        ClearStopFlags();
        return next;
    }
    busy = 0;
    return std::nullopt;
}

bool PlayThread::PlayWaits() const {
    std::lock_guard lock(waitingMutex_);
    return waitingPlay_.has_value();
}

namespace {

// A looping pattern plays on only while the song holds it: a deleted pattern, or one whose
// adding was undone, falls silent at the end of its pass.
bool IsRegistered(const Pattern& pattern) {
    std::lock_guard lock(SongDataMutex());
    // Compares the object as well as the id: another pattern registered under the same id does not
    // keep this one looping.
    return GetPatternRegistry().FindPattern(pattern.id).get() == &pattern;
}

} // namespace

void PlayThread::PlayPattern(const Pattern& pattern, PatternPasses passes) {
    TakeSongSettings(player, GetSong());
    player.Open();
    // The player's PlayPattern would clear stopFlag and sound the first step; left alone, the flag
    // makes Close skip its wait.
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
    // Read once, so the null test and the call use the same listener even if the user-interface
    // thread replaces it in between.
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
            {step.patternId, row, pass, step.step, step.steps, step.heardAt, playId_});
    }
}

void PlayThread::TellEnded() {
    if (PlayListener* current = listener) {
        PlayPosition ended;
        ended.playId = playId_;
        current->OnPlayPositionMoved(ended);
    }
}

void PlayThread::CloseOutput() {
    // Set before the test for a waiting play: a request that arrives after the test finds
    // `closing` set and cuts the wait with its own player.Stop. One that came earlier is caught by
    // PlayWaits, since PlayPattern may have used up its stop.
    closing = 1;
    if (quitting_ || PlayWaits()) {
        player.stopFlag = 1; // a quit, or the next play, leaves no time for the last notes to ring
    }
    player.Close();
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
        // Moved out under the lock but destroyed outside it: the destructor joins the play thread,
        // which may be in ReportToErrorHandler waiting for this same mutex.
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
    // Set before the request so that the play finds it from its first row. A play already under
    // way switches to it too, even when the request is dropped.
    thread.listener = listener;
    thread.RequestSong(song, row);
}

void PlayFromStart(PlayThread& thread, Song& song, PlayListener* listener) {
    PlayFromRow(thread, song, 0, listener);
}

void PlayFromSelection(PlayThread& thread, Song& song, int focusRow, PlayListener* listener) {
    // Grid row 5 gives entry 4; the heading (0) and no focus (-1) give -1 and -2, both raised to
    // 0.
    PlayFromRow(thread, song, std::max(focusRow - 1, 0), listener);
}

void PlayPatternOfWindow(PlayThread& thread, PatternPtr pattern, PlayListener* listener) {
    // With a null listener PlaysAgain returns false, so the pattern plays a single pass.
    thread.listener = listener;
    thread.RequestPattern(std::move(pattern), PatternPasses::WhileLooping);
}

void StopPlaying(PlayThread& thread, PlayListener* listener) {
    thread.listener = listener;
    thread.Stop();
}
