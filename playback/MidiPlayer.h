#pragma once
// The step player: plays one pattern slot by slot as note-ons on MIDI channel 10, and sends single
// notes for previews. It sleeps until each step's hand-over: for a scheduled output, the output's
// lookahead before the step's place on the timeline, and the notes go with that place as their
// stamp; for an immediate output, the place itself.
//
// The timeline: the patterns played between one Open and the next follow each other, one
// measure (240000 / tempo ms) each, counted from the start of the first; step k of a pattern
// with `division` starts k x 240000 / (tempo x division) ms into its measure. Every time is
// computed afresh from the start in whole microseconds, so no rounding adds up; a late step
// delays only itself. The MIDI file and the audio render put every hit at the same times.
// A tempo changed between two measures counts from the end of the last measure on. The song's feel
// (SongFeel.h) moves the steps by the song's swing and chooses the notes and their velocities.
//
// Threads: a player is used by the thread that opened it; only `stopFlag` and Stop may be used
// from another thread. It blocks that thread for the whole pattern (and 500 ms in Close).

#include "platform/sound/Clock.h"
#include "platform/sound/MidiOutput.h"
#include "playback/Exception.h"
#include "playback/SongFeel.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class Pattern;

// A step PlayPattern has just handed the note-ons of to the output.
struct StepPlayed {
    std::int32_t patternId;
    int step;  // 0-based
    int steps; // of the measure: 16, 24 or 48 (kSlotCount / SlotStep)
    // When the listener hears it, on the player's clock: its place on the timeline and the
    // output's latency.
    platform::ClockTime heardAt;
};
using StepObserver = std::function<void(const StepPlayed&)>;

class MidiPlayer {
public:
    // Plays on the output the settings select, timed by the system clock.
    MidiPlayer();
    // Plays on what `openOutput` opens, timed by `clock` (which must outlive the player).
    MidiPlayer(platform::MidiOutputOpener openOutput, platform::Clock& clock);
    virtual ~MidiPlayer();

    MidiPlayer(const MidiPlayer&) = delete;
    MidiPlayer& operator=(const MidiPlayer&) = delete;

    // A stop: nonzero ends PlayPattern before its next step, or Close's wait, and withdraws the
    // notes handed over that have not sounded yet. Any thread; Stop also withdraws them at once.
    std::atomic<int> stopFlag{0};
    std::int32_t tempo = 120;
    std::int32_t strongVelocity = 127;
    std::int32_t weakVelocity = 80;
    // Straight, every instrument sounding, unless set to follow a song (TakeSongSettings).
    SongFeel feel;

    // Starts a new timeline. Throws Exception with the OpenFailureMessage of a failure; the
    // player then stays closed.
    void Open();
    // Waits 500 ms (after the output's lookahead: from the end of the last measure) so the last
    // notes ring, then closes the output. A stop ends the wait: one
    // given during it within 10 ms, one already given (and not used up by PlayPattern) at once.
    void Close();
    bool IsOpen() const { return output_ != nullptr; }
    // Any thread: sets `stopFlag` and withdraws from the output what has not sounded yet, so a
    // stop is heard at once, not at the next step.
    void Stop();

    // Plays every SlotStep-th slot from slot 0 as the next measure of the timeline, and returns
    // at the measure's end (less the output's lookahead: the next measure's first hand-over) or,
    // once `stopFlag` is set, at the next step. The first call after Open starts the timeline
    // at the current time (plus the output's lookahead). Clears `stopFlag` on entry; a stop that
    // ends the pattern is used up by it, so the closing wait that follows still lets the last
    // notes ring. Reads the pattern with SongDataMutex() held one step at a time, never while
    // sending or sleeping; `onStep` is told of each step after its sends, without the lock. Sends
    // nothing while closed.
    void PlayPattern(const Pattern& pattern, const StepObserver& onStep = {});
    // One note-on on channel 10 at velocity 127; no note-off, no wait. Nothing while closed.
    void PlayNote(int note);

private:
    // The output's Withdraw, if open; on the opening thread, or elsewhere with outputMutex_ held.
    void WithdrawHandedOver();
    // `due`: the step's place, or nullptr to sound now.
    void SendNoteOn(int note, std::int32_t velocity, const platform::ClockTime* due);
    // Sleeps until the hand-over of `timelineMicros` after the timeline's start; not at all when
    // that has passed.
    void SleepUntilHandOver(std::int64_t timelineMicros);

    platform::MidiOutputOpener openOutput_;
    platform::Clock& clock_;
    // Written by the opening thread with outputMutex_ held; read there without it, elsewhere
    // with it.
    std::mutex outputMutex_;
    std::unique_ptr<platform::MidiOutput> output_;
    std::chrono::microseconds lookahead_{0}; // the output's
    std::chrono::microseconds latency_{0};   // the output's
    platform::ClockTime timelineStart_;
    bool timelineStarted_ = false;
    // The measures played at the tempo of the last measure, and where on the timeline the
    // first of them began.
    std::int32_t timelineTempo_ = 0;
    std::int64_t measuresAtTempo_ = 0;
    std::int64_t tempoOriginMicros_ = 0;
    // The note-ons of the step being played; kept to reuse its memory.
    StepNotes stepNotes_;
};

// Any thread. What the user is told when an output cannot be opened: kNoMidiDeviceMessage when
// there is nothing to play on, with a second line saying what is missing (the sound font, the
// sequencer, or an audio output and the back ends tried) and that the sound-output dialog chooses
// another output; kMidiOpenFailedMessage for anything else.
std::string OpenFailureMessage(const platform::MidiOutputError& error);

// Any thread. The sentence saying that the sound font at `soundFont` does not load.
std::string SoundFontFailure(const std::string& soundFont);

// Microseconds from the timeline's start to slot `slot` (0..47) of measure `measure` (0-based):
// measure x 240000000 / tempo plus slot x 240000000 / (tempo x 48), each truncated. The slots
// a division plays are its steps: slot 3k is step k of division 16, slot 2k of division 24.
// A tempo of zero or below (a damaged file) counts as kMinTempo.
std::int64_t TimelineMicros(std::int32_t tempo, std::int64_t measure, int slot = 0);
