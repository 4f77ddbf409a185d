#include "platform/sound/AlsaSequencerPort.h"

#include "platform/sound/SoundLibraries.h"

#include <alsa/asoundlib.h>
#include <filesystem>
#include <mutex>
#include <regex>
#include <rtmidi/RtMidi.h>
#include <string>
#include <vector>

namespace platform {

namespace {

constexpr const char* kName = "Vorrel";

std::mutex g_portMutex; // guards the two below: RtMidi's sends are not thread-safe
std::unique_ptr<RtMidiOut> g_port;
std::string g_destination; // the port's

class SequencerOutput final : public MidiOutput {
public:
    void Send(std::uint32_t message) override {
        const unsigned char bytes[] = {static_cast<unsigned char>(message & 0xFF),
                                       static_cast<unsigned char>((message >> 8) & 0xFF),
                                       static_cast<unsigned char>((message >> 16) & 0xFF)};
        const std::size_t size = (bytes[0] & 0xE0) == 0xC0 ? 2 : 3; // program change, pressure
        std::lock_guard lock(g_portMutex);
        try {
            g_port->sendMessage(bytes, size);
        } catch (const RtMidiError&) {
            // A failed send is dropped, as with any output.
        }
    }
};

// RtMidi prints its errors on standard error unless it is given a callback; this one keeps the
// last error for the caller to raise in the program's own way.
void KeepError(RtMidiError::Type type, const std::string& text, void* lastError) {
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING) {
        *static_cast<std::string*>(lastError) = text;
    }
}

void ThrowIfFailed(const std::string& lastError) {
    if (!lastError.empty()) {
        throw MidiOutputError(MidiOutputError::Kind::OpenFailed, lastError);
    }
}

// Whether the machine has an ALSA sequencer at all. Asked before RtMidi is, which would print
// its own text when there is none.
bool HasSequencer() {
    snd_seq_t* sequencer = nullptr;
    if (snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
        return false;
    }
    snd_seq_close(sequencer);
    return true;
}

// A client of RtMidi's whose errors go into `lastError`; nothing when there is no sequencer.
std::unique_ptr<RtMidiOut> MakeClient(std::string& lastError) {
    if (!HasSequencer()) {
        return nullptr;
    }
    auto client = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kName);
    client->setErrorCallback(KeepError, &lastError);
    return client;
}

std::unique_ptr<RtMidiOut> MakePort(const std::string& destination) {
    static std::string lastError; // guarded by g_portMutex
    lastError.clear();
    std::unique_ptr<RtMidiOut> port = MakeClient(lastError);
    if (!port) {
        throw MidiOutputError(MidiOutputError::Kind::NoSequencer, "no ALSA sequencer");
    }
    if (destination.empty()) {
        port->openVirtualPort(kName);
        ThrowIfFailed(lastError);
        return port;
    }
    const unsigned count = port->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        if (port->getPortName(i).find(destination) != std::string::npos) {
            port->openPort(i, kName);
            ThrowIfFailed(lastError);
            return port;
        }
    }
    throw MidiOutputError(MidiOutputError::Kind::OpenFailed,
                          "no sequencer port named " + destination);
}

} // namespace

std::unique_ptr<MidiOutput> OpenAlsaSequencerPort(const std::string& destination) {
    std::lock_guard lock(g_portMutex);
    // A port for another destination replaces the old one only once it is made, so outputs
    // still open on the old one (a play in progress) always have a port to send to.
    if (!g_port || destination != g_destination) {
        PrepareSoundLibraries();
        try {
            g_port = MakePort(destination);
            g_destination = destination;
        } catch (const RtMidiError& error) {
            const auto kind = error.getType() == RtMidiError::DRIVER_ERROR
                                  ? MidiOutputError::Kind::NoSequencer
                                  : MidiOutputError::Kind::OpenFailed;
            throw MidiOutputError(kind, error.getMessage());
        }
    }
    return std::make_unique<SequencerOutput>();
}

std::string DestinationOf(const std::string& listedName) {
    static const std::regex kAddress(" [0-9]+:[0-9]+$");
    return std::regex_replace(listedName, kAddress, "");
}

bool AlsaSequencerExists() {
    std::error_code error;
    return std::filesystem::exists("/dev/snd/seq", error);
}

std::vector<std::string> AlsaSequencerDestinations() {
    std::lock_guard lock(g_portMutex);
    PrepareSoundLibraries();
    std::vector<std::string> names;
    try {
        std::string lastError;
        const std::unique_ptr<RtMidiOut> client = MakeClient(lastError);
        const unsigned count = client ? client->getPortCount() : 0;
        for (unsigned i = 0; i < count; ++i) {
            std::string name = client->getPortName(i);
            if (!name.starts_with(std::string(kName) + ":")) {
                names.push_back(std::move(name));
            }
        }
    } catch (const RtMidiError&) {
        // No ports to offer.
    }
    return names;
}

} // namespace platform
