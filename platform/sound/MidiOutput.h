#pragma once
// One open MIDI output. Destroying it closes it.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

namespace platform {

class MidiOutput {
public:
    virtual ~MidiOutput() = default;
    // A short message: status byte in bits 0-7, first data byte in bits 8-15, second in 16-23.
    // Called on the thread that opened the output; failures are ignored.
    virtual void Send(std::uint32_t message) = 0;
};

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
