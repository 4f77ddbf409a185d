#pragma once
// The step player: plays one pattern slot by slot as note-ons on MIDI channel 10, timing each
// step with the clock and sleeping the rest of it, and sends single notes for previews.
//
// Threads: a player is used by the thread that opened it; only `stopFlag` may be set from
// another thread. It blocks that thread for the whole pattern (and 500 ms in Close).

#include "platform/sound/Clock.h"
#include "platform/sound/MidiOutput.h"
#include "playback/Exception.h"

#include <atomic>
#include <cstdint>
#include <memory>

class Measure;

class MidiPlayer {
public:
    // Plays on the output the settings select, timed by the system clock.
    MidiPlayer();
    // Plays on what `openOutput` opens, timed by `clock` (which must outlive the player).
    MidiPlayer(platform::MidiOutputOpener openOutput, platform::Clock& clock);
    virtual ~MidiPlayer();

    MidiPlayer(const MidiPlayer&) = delete;
    MidiPlayer& operator=(const MidiPlayer&) = delete;

    // A stop: nonzero ends PlayMeasure before its next step, or Close's wait. Any thread.
    std::atomic<int> stopFlag{0};
    std::int32_t tempo = 120;
    std::int32_t strongVelocity = 127;
    std::int32_t weakVelocity = 80;

    // Throws Exception with kNoMidiDeviceMessage when there is nothing to play on, with
    // kMidiOpenFailedMessage for any other failure; the player then stays closed.
    void Open();
    // Waits 500 ms so the last notes ring, then closes the output. A stop ends the wait: one
    // given during it within 10 ms, one already given (and not used up by PlayMeasure) at once.
    void Close();
    bool IsOpen() const { return output_ != nullptr; }

    // Plays every SlotStep-th slot from slot 0 until the measure ends or `stopFlag` is set.
    // Clears `stopFlag` on entry; a stop that ends the pattern is used up by it, so the
    // closing wait that follows still lets the last notes ring. Reads the pattern with
    // SongDataMutex() held one step at a time, never while sleeping. Sends nothing while
    // closed.
    void PlayMeasure(const Measure& pattern);
    // One note-on on channel 10 at velocity 127; no note-off, no wait. Nothing while closed.
    void PlayNote(int note);

private:
    void SendNoteOn(int note, std::int32_t velocity);

    platform::MidiOutputOpener openOutput_;
    platform::Clock& clock_;
    std::unique_ptr<platform::MidiOutput> output_;
};

// Length of one step in whole milliseconds: 240000 / tempo / division, truncated. A tempo or
// division of zero or below (a damaged file) counts as kMinTempo or 48.
std::int32_t StepLengthMs(std::int32_t tempo, std::int32_t division);
