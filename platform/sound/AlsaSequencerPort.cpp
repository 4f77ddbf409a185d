#include "platform/sound/AlsaSequencerPort.h"

#include "platform/sound/LibraryMessages.h"

#include <mutex>
#include <rtmidi/RtMidi.h>

namespace platform {

namespace {

constexpr const char* kName = "Vorrel";

std::mutex g_portMutex; // guards g_port: RtMidi's sends are not thread-safe
std::unique_ptr<RtMidiOut> g_port;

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

std::unique_ptr<RtMidiOut> MakePort(const std::string& destination) {
    auto port = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kName);
    if (destination.empty()) {
        port->openVirtualPort(kName);
        return port;
    }
    const unsigned count = port->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        if (port->getPortName(i).find(destination) != std::string::npos) {
            port->openPort(i, kName);
            return port;
        }
    }
    throw MidiOutputError(MidiOutputError::Kind::OpenFailed,
                          "no sequencer port named " + destination);
}

} // namespace

std::unique_ptr<MidiOutput> OpenAlsaSequencerPort(const std::string& destination) {
    std::lock_guard lock(g_portMutex);
    if (!g_port) {
        SilenceSoundLibraryMessages();
        try {
            g_port = MakePort(destination);
        } catch (const RtMidiError& error) {
            const auto kind = error.getType() == RtMidiError::DRIVER_ERROR
                                  ? MidiOutputError::Kind::NoDevice
                                  : MidiOutputError::Kind::OpenFailed;
            throw MidiOutputError(kind, error.getMessage());
        }
    }
    return std::make_unique<SequencerOutput>();
}

} // namespace platform
