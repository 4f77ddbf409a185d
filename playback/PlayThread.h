#pragma once
// The play thread: one long-lived worker that carries out play requests, so that playback never
// freezes the windows. The user-interface thread posts requests and raises the stop flags;
// the worker opens the output, plays a pattern or the song row by row and closes the output.

#include "platform/sound/Clock.h"
#include "platform/sound/MidiOutput.h"
#include "platform/thread/TimingPriority.h"
#include "platform/thread/WorkerThread.h"
#include "playback/MidiPlayer.h"
#include "playback/PlayPosition.h"
#include "songdata/PatternRegistry.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <variant>

class Song;

class PlayListener {
public:
    virtual ~PlayListener() = default;
    // Play thread: song entry `row` (0-based) is about to play; its first step has not been
    // handed to the output yet. Hand it over to the user-interface thread; touch no widget here.
    virtual void OnPositionChanged(int /*row*/) {}
    // Play thread, after every step and once more when the play has ended (a position that is
    // not playing). Hand it over without waiting; touch no widget here.
    virtual void OnPlayPositionMoved(const PlayPosition&) {}
    // Play thread, at the end of each pass of a play that may loop: true plays it again, the
    // next pass one measure after the last one began. Asked afresh every time.
    virtual bool LoopPlayback() const { return false; }
};

// Whether a pattern request plays once, or loops as the listener says.
enum class PatternPasses { Once, WhileLooping };

// What the play thread is asked to do, in the order asked.
namespace play_request {
// The first request: the thread readies its timing (timer slack, priority) once for all plays.
struct ReadyTiming {};
// A pattern, kept alive until it has played.
struct PlayPattern {
    PatternPtr pattern;
    PatternPasses passes = PatternPasses::Once;
};
// The song from song row `startRow` (0-based) on; the song outlives the thread.
struct PlaySong {
    const Song* song = nullptr;
    std::int32_t startRow = 0;
};
// The thread ends.
struct Quit {};
} // namespace play_request
using PlayRequest = std::variant<play_request::ReadyTiming, play_request::PlayPattern,
                                 play_request::PlaySong, play_request::Quit>;

// Play thread: an Exception from Open, whose message the user is to see. Hand it over to the
// user-interface thread.
using PlayErrorHandler = std::function<void(const Exception&)>;

class PlayThread {
public:
    // Plays on the output the settings select, timed by the system clock.
    explicit PlayThread(PlayErrorHandler onError);
    // Plays on what `openOutput` opens, timed by `clock` (which must outlive the thread).
    PlayThread(PlayErrorHandler onError, platform::MidiOutputOpener openOutput,
               platform::Clock& clock);
    // Quit().
    ~PlayThread();

    PlayThread(const PlayThread&) = delete;
    PlayThread& operator=(const PlayThread&) = delete;

    // Written by the user-interface thread, read by the play thread at every test.
    std::atomic<PlayListener*> listener{nullptr};
    std::atomic<int> stopRequested{0};
    // Written by the play thread: nonzero while a request is being carried out, and
    // (`closing`) from the start of its output's closing wait, while the last notes ring, until
    // the thread takes up what comes next.
    std::atomic<int> busy{0};
    std::atomic<int> closing{0};
    MidiPlayer player;
    // What the thread got when it asked for timing priority at its start (RaiseTimingPriority).
    std::shared_future<platform::TimingPriority> priority;

    // User-interface thread. Queue a play when the thread is free. While it finishes a play (a
    // stop was given, or the last notes ring) the request waits, replacing one waiting before,
    // and the closing wait is cut short: it plays as soon as the thread is free, unless a stop
    // comes first. While a play is carried out otherwise, the request is dropped. The pattern
    // is kept alive until it has played; the song must outlive the thread. The song plays from
    // `startRow` and loops from there while the listener's LoopPlayback holds.
    void RequestPattern(PatternPtr pattern, PatternPasses passes = PatternPasses::Once);
    void RequestSong(Song& song, std::int32_t startRow);
    // User-interface thread. Drops the play waiting, if any, and stops the play in progress
    // (StopPlaying).
    void Stop();
    // User-interface thread. True while a play sounds that no stop has ended, or a play waits
    // for the thread: what a stop would end.
    bool IsPlaying() const;
    // Any thread. Stops the play in progress and ends the thread, dropping queued requests,
    // and waits until it has ended; afterwards no song data is read any more. The play ends
    // at its next step, or as soon as its output has opened, without the closing wait.
    void Quit();

private:
    // User-interface thread: RequestPattern and RequestSong.
    void Request(PlayRequest play);

    // Play thread.
    void OnRequest(const PlayRequest& request);
    // Clears the stop flags for a new play; a Quit that came in meanwhile sets them again.
    void ClearStopFlags();
    // Carries out `play` (a PlayPattern or PlaySong request).
    void OnPlay(const PlayRequest& play);
    // After a play: the play that waits for it, with the stop flags cleared for it; none when
    // none waits, and the thread is free.
    std::optional<PlayRequest> TakeWaitingPlay();
    bool PlayWaits() const;
    // A stop given while the output opens plays nothing and skips the closing wait.
    void PlayPattern(const Pattern& pattern, PatternPasses passes);
    void PlaySong(const Song& song, std::int32_t startRow);
    // After a pass: true when no stop came and the listener loops; then the next pass plays
    // with the song's settings as they are now.
    bool PlaysAgain(const Song& settings);
    // After each step: tells the listener's OnPlayPositionMoved of `step` in song row `row`
    // (-1: none). A stop that came after the last test before this pass, whose flag the pass
    // cleared on entry, ends the pass at its next step.
    void OnStepPlayed(const StepPlayed& step, std::int32_t row, std::int32_t pass);
    // The listener's OnPlayPositionMoved with nothing playing any more.
    void TellEnded();
    void CloseOutput();

    PlayErrorHandler onError_;
    std::promise<platform::TimingPriority> priorityPromise_;
    std::atomic<bool> quitting_{false};
    // The number of the play under way, or of the last one (PlayPosition::playId).
    std::uint32_t playId_ = 0;
    // Guards waitingPlay_ and the end of `busy` and `closing`, so that a request either finds
    // the thread free or waits for a play that is sure to take it up.
    mutable std::mutex waitingMutex_;
    std::optional<PlayRequest> waitingPlay_;
    // Last: the thread starts once everything it uses exists, and ends before it goes.
    platform::WorkerThread<PlayRequest> worker_;
};

// The process's play thread, started on the first call; user-interface thread. Open errors of
// its plays go to the handler set with SetPlayErrorHandler.
PlayThread& GetPlayThread();
// User-interface thread, at shutdown before the song data is freed: stops the play, ends the
// play thread and waits for it. The next GetPlayThread() starts a new one.
void QuitPlayThread();
// Any thread. The handler for GetPlayThread()'s Open errors, called on the play thread.
void SetPlayErrorHandler(PlayErrorHandler onError);

// The transport commands, on the user-interface thread. Each sets `listener` first.
// Play from the start (command 1013): the song from entry 0.
void PlayFromStart(PlayThread& thread, Song& song, PlayListener* listener);
// The song from song row `row` on (0-based); the start row is stored in the song even when the
// request is dropped.
void PlayFromRow(PlayThread& thread, Song& song, std::int32_t row, PlayListener* listener);
// Play from the selection (command 1016): from the song entry shown in grid row `focusRow` of
// the song editor (row 0 is the heading, -1 no focus cell: entry 0). The start row is stored
// in the song even when the request is dropped.
void PlayFromSelection(PlayThread& thread, Song& song, int focusRow, PlayListener* listener);
// PLAY of a pattern window: the pattern, looping while the listener's LoopPlayback holds.
void PlayPatternOfWindow(PlayThread& thread, PatternPtr pattern, PlayListener* listener);
// Stop (command 32783): the pattern ends at its next step and no further row starts; the
// output closes 500 ms later. A stop while the output opens, or during those 500 ms, closes
// it at once. A play waiting for the thread is dropped.
void StopPlaying(PlayThread& thread, PlayListener* listener);
