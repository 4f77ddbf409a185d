#pragma once
// The step player: plays one pattern slot by slot as note-ons on MIDI channel 10, sleeping until
// each step's place on the timeline, and sends single notes for previews.
//
// The timeline: the patterns played between one Open and the next follow each other, one
// measure (240000 / tempo ms) each, counted from the start of the first; step k of a pattern
// with `division` starts k x 240000 / (tempo x division) ms into its measure. Every time is
// computed afresh from the start in whole microseconds, so no rounding adds up; a late step
// delays only itself. The MIDI file and the audio render put every hit at the same times.
// A tempo changed between two measures counts from the end of the last measure on. The song's feel
// (SongFeel.h) moves the steps by the song's swing and chooses the notes and their velocities.
//
// Threads: a player is used by the thread that opened it; only `stopFlag` may be set from
// another thread. It blocks that thread for the whole pattern (and 500 ms in Close).

#include "platform/sound/Clock.h"
#include "platform/sound/MidiOutput.h"
#include "playback/Exception.h"
#include "playback/SongFeel.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Pattern;

// A step PlayPattern has just sent the note-ons of.
struct StepPlayed {
    std::int32_t patternId;
    int step;  // 0-based
    int steps; // of the measure: 16, 24 or 48 (kSlotCount / SlotStep)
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

    // A stop: nonzero ends PlayPattern before its next step, or Close's wait. Any thread.
    std::atomic<int> stopFlag{0};
    std::int32_t tempo = 120;
    std::int32_t strongVelocity = 127;
    std::int32_t weakVelocity = 80;
    // Straight, every instrument sounding, unless set to follow a song (TakeSongSettings).
    SongFeel feel;

    // Starts a new timeline. Throws Exception with the OpenFailureMessage of a failure; the
    // player then stays closed.
    void Open();
    // Waits 500 ms so the last notes ring, then closes the output. A stop ends the wait: one
    // given during it within 10 ms, one already given (and not used up by PlayPattern) at once.
    void Close();
    bool IsOpen() const { return output_ != nullptr; }

    // Plays every SlotStep-th slot from slot 0 as the next measure of the timeline, and returns
    // at the measure's end or, once `stopFlag` is set, at the next step. The first call after
    // Open starts the timeline at the current time. Clears `stopFlag` on entry; a stop that
    // ends the pattern is used up by it, so the closing wait that follows still lets the last
    // notes ring. Reads the pattern with SongDataMutex() held one step at a time, never while
    // sending or sleeping; `onStep` is told of each step after its sends, without the lock. Sends
    // nothing while closed.
    void PlayPattern(const Pattern& pattern, const StepObserver& onStep = {});
    // One note-on on channel 10 at velocity 127; no note-off, no wait. Nothing while closed.
    void PlayNote(int note);

private:
    void SendNoteOn(int note, std::int32_t velocity);
    // Sleeps until `timelineMicros` after the timeline's start; not at all when that has passed.
    void SleepUntil(std::int64_t timelineMicros);

    platform::MidiOutputOpener openOutput_;
    platform::Clock& clock_;
    std::unique_ptr<platform::MidiOutput> output_;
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
