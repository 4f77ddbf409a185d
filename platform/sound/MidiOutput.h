#pragma once
// One open MIDI output. Destroying it closes it, withdrawing whatever it was handed and has not
// sounded yet.
//
// A scheduled output (the built-in synth, the ALSA sequencer port, the render's synth) is handed
// the notes a little ahead of their time, its Lookahead, each stamped with the moment it must
// sound, and sounds it then on a clock of its own (the audio's sample clock, an ALSA queue). An
// immediate output sounds what it gets as it gets it.

#include "platform/sound/Clock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace platform {

class MidiOutput {
public:
    virtual ~MidiOutput() = default;
    // A short message: status byte in bits 0-7, first data byte in bits 8-15, second in 16-23.
    // Sounds it now. Called on the thread that opened the output; failures are ignored.
    virtual void Send(std::uint32_t message) = 0;
    // The same, to sound at `when`, a reading of the clock the output's player runs on (the
    // system clock for the devices). A time already past sounds at once. Same thread.
    virtual void SendAt(std::uint32_t message, ClockTime when) {
        static_cast<void>(when);
        Send(message);
    }
    // How long before their time notes are to be handed to SendAt: zero for an immediate output.
    // Any thread; constant for the output's life.
    virtual std::chrono::microseconds Lookahead() const { return {}; }
    // How long after the moment it is stamped for a note is heard: the output's buffering.
    // Any thread; constant for the output's life.
    virtual std::chrono::microseconds Latency() const { return {}; }
    // Drops what SendAt was handed and has not sounded yet (a stop). Same thread as Send.
    virtual void Withdraw() {}
};

// What every scheduled output asks for: short enough that an edit, a loop pass or a tempo change
// is heard at most this much later than it would be without it, long enough that a play thread
// that wakes a few milliseconds late still hands its notes over in time.
inline constexpr std::chrono::microseconds kScheduledLookahead{25000};

// Raised when an output cannot be opened.
class MidiOutputError : public std::runtime_error {
public:
    enum class Kind {
        NoSoundFont,   // the built-in synth's sound font does not load; the detail is its path
        NoSequencer,   // there is no ALSA sequencer to make the port on
        NoAudioOutput, // the synth found no audio output; the detail lists the back ends tried
        OpenFailed,    // anything else
    };
    MidiOutputError(Kind kind, const std::string& detail)
        : std::runtime_error(detail), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// Opens an output; throws MidiOutputError.
using MidiOutputOpener = std::function<std::unique_ptr<MidiOutput>()>;

} // namespace platform
