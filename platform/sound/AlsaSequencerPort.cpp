#include "platform/sound/AlsaSequencerPort.h"

#include "platform/sound/SoundLibraries.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <charconv>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <rtmidi/RtMidi.h>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace {

constexpr const char* kName = "Vorrel";

// The program's own sequencer client with its one port and a queue that is started once made:
// notes go out on the queue, stamped in real time, so the kernel delivers them on time.
class Port {
public:
    // Throws MidiOutputError: NoSequencer without a sequencer, OpenFailed when the port or its
    // queue cannot be made.
    Port() {
        if (snd_seq_open(&sequencer_, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
            sequencer_ = nullptr;
            throw MidiOutputError(MidiOutputError::Kind::NoSequencer, "no ALSA sequencer");
        }
        snd_seq_set_client_name(sequencer_, kName);
        port_ = snd_seq_create_simple_port(
            sequencer_, kName, SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        queue_ = snd_seq_alloc_named_queue(sequencer_, kName);
        if (port_ < 0 || queue_ < 0 || snd_midi_event_new(16, &encoder_) < 0 ||
            snd_seq_start_queue(sequencer_, queue_, nullptr) < 0 ||
            snd_seq_drain_output(sequencer_) < 0) {
            Free();
            throw MidiOutputError(MidiOutputError::Kind::OpenFailed, "cannot make the port");
        }
    }
    ~Port() { Free(); }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    // Connects the port to sequencer port `client`:`port`.
    void ConnectTo(int client, int port) {
        if (snd_seq_connect_to(sequencer_, port_, client, port) < 0) {
            throw MidiOutputError(MidiOutputError::Kind::OpenFailed,
                                  "cannot connect to " + std::to_string(client) + ":" +
                                      std::to_string(port));
        }
    }

    // The short message `message` to go out `delay` from now; tagged `tag` for Withdraw.
    void Schedule(std::uint32_t message, std::int64_t delayMicros, unsigned char tag) {
        const unsigned char bytes[] = {static_cast<unsigned char>(message & 0xFF),
                                       static_cast<unsigned char>((message >> 8) & 0xFF),
                                       static_cast<unsigned char>((message >> 16) & 0xFF)};
        const long size = (bytes[0] & 0xE0) == 0xC0 ? 2 : 3; // program change, pressure
        snd_seq_event_t event;
        snd_seq_ev_clear(&event);
        snd_midi_event_reset_encode(encoder_);
        if (snd_midi_event_encode(encoder_, bytes, size, &event) != size ||
            event.type == SND_SEQ_EVENT_NONE) {
            return;
        }
        snd_seq_ev_set_source(&event, port_);
        snd_seq_ev_set_subs(&event);
        const std::int64_t delay = std::max<std::int64_t>(delayMicros, 0);
        snd_seq_real_time_t at{static_cast<unsigned>(delay / 1000000),
                               static_cast<unsigned>(delay % 1000000 * 1000)};
        snd_seq_ev_schedule_real(&event, queue_, 1, &at); // relative to the queue's time now
        event.tag = tag;
        snd_seq_event_output_direct(sequencer_, &event);
    }

    // Takes back what was scheduled with `tag` and has not gone out yet; note-offs still go.
    void Withdraw(unsigned char tag) {
        snd_seq_remove_events_t* remove = nullptr;
        if (snd_seq_remove_events_malloc(&remove) < 0) {
            return;
        }
        snd_seq_remove_events_set_queue(remove, queue_);
        snd_seq_remove_events_set_tag(remove, tag);
        snd_seq_remove_events_set_condition(
            remove, SND_SEQ_REMOVE_OUTPUT | SND_SEQ_REMOVE_TAG_MATCH | SND_SEQ_REMOVE_IGNORE_OFF);
        snd_seq_remove_events(sequencer_, remove);
        snd_seq_remove_events_free(remove);
    }

private:
    void Free() {
        if (encoder_ != nullptr) {
            snd_midi_event_free(encoder_);
            encoder_ = nullptr;
        }
        if (sequencer_ != nullptr) {
            snd_seq_close(sequencer_); // frees the queue and the port, dropping what waits
            sequencer_ = nullptr;
        }
    }

    snd_seq_t* sequencer_ = nullptr;
    snd_midi_event_t* encoder_ = nullptr;
    int port_ = -1;
    int queue_ = -1;
};

std::mutex g_portMutex; // guards the three below and the port's use
std::unique_ptr<Port> g_port;
std::string g_destination; // the port's
unsigned char g_lastTag = 0;

// Stamps on the system clock, each output's notes tagged with a tag of its own.
class SequencerOutput final : public MidiOutput {
public:
    SequencerOutput() {
        std::lock_guard lock(g_portMutex);
        g_lastTag = static_cast<unsigned char>(g_lastTag % 255 + 1); // 1..255
        tag_ = g_lastTag;
    }
    ~SequencerOutput() override { Withdraw(); }

    void Send(std::uint32_t message) override { SendAt(message, SystemClock().Now()); }
    void SendAt(std::uint32_t message, ClockTime when) override {
        const std::int64_t delay = MicrosecondsBetween(SystemClock().Now(), when);
        std::lock_guard lock(g_portMutex);
        if (g_port) {
            g_port->Schedule(message, delay, tag_);
        }
    }
    std::chrono::microseconds Lookahead() const override { return kScheduledLookahead; }
    void Withdraw() override {
        std::lock_guard lock(g_portMutex);
        if (g_port) {
            g_port->Withdraw(tag_);
        }
    }

private:
    unsigned char tag_ = 0;
};

// RtMidi prints its errors on standard error unless it is given a callback; this one keeps the
// last error for the caller to raise in the program's own way.
void KeepError(RtMidiError::Type type, const std::string& text, void* lastError) {
    if (type != RtMidiError::WARNING && type != RtMidiError::DEBUG_WARNING) {
        *static_cast<std::string*>(lastError) = text;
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

// Every sequencer port a port can send to, named as RtMidi lists them; none without a sequencer.
std::vector<std::string> ListPorts() {
    std::vector<std::string> names;
    try {
        std::string lastError;
        const std::unique_ptr<RtMidiOut> client = MakeClient(lastError);
        const unsigned count = client ? client->getPortCount() : 0;
        for (unsigned i = 0; i < count; ++i) {
            names.push_back(client->getPortName(i));
        }
    } catch (const RtMidiError&) {
        // No ports to offer.
    }
    return names;
}

// One decimal digit or more, and nothing else.
bool IsDigits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// Where the sequencer address " client:port" that RtMidi ends a port's name with begins (at its
// space); npos when the name does not end in one.
std::size_t AddressStart(std::string_view listedName) {
    const std::size_t space = listedName.rfind(' ');
    const std::size_t colon = listedName.rfind(':');
    if (space == std::string_view::npos || colon == std::string_view::npos || colon < space ||
        !IsDigits(listedName.substr(space + 1, colon - space - 1)) ||
        !IsDigits(listedName.substr(colon + 1))) {
        return std::string_view::npos;
    }
    return space;
}

// `digits` as a number; false when it is too large for one.
bool ReadNumber(std::string_view digits, int& number) {
    const char* end = digits.data() + digits.size();
    const auto [last, error] = std::from_chars(digits.data(), end, number);
    return error == std::errc() && last == end;
}

// The client and port numbers of the address at the end of `listedName`.
bool AddressOf(std::string_view listedName, int& client, int& port) {
    const std::size_t start = AddressStart(listedName);
    if (start == std::string_view::npos) {
        return false;
    }
    const std::string_view address = listedName.substr(start + 1);
    const std::size_t colon = address.find(':');
    return ReadNumber(address.substr(0, colon), client) &&
           ReadNumber(address.substr(colon + 1), port);
}

std::unique_ptr<Port> MakePort(const std::string& destination) {
    if (!HasSequencer()) {
        throw MidiOutputError(MidiOutputError::Kind::NoSequencer, "no ALSA sequencer");
    }
    auto port = std::make_unique<Port>();
    if (destination.empty()) {
        return port;
    }
    for (const std::string& name : ListPorts()) {
        int client = 0;
        int number = 0;
        if (name.find(destination) != std::string::npos && AddressOf(name, client, number)) {
            port->ConnectTo(client, number);
            return port;
        }
    }
    throw MidiOutputError(MidiOutputError::Kind::OpenFailed,
                          "no sequencer port named " + destination);
}

} // namespace

std::unique_ptr<MidiOutput> OpenAlsaSequencerPort(const std::string& destination) {
    {
        std::lock_guard lock(g_portMutex);
        // A port for another destination replaces the old one only once it is made, so a failed
        // open leaves the old one; outputs still open on it (a play in progress) go on sending.
        if (!g_port || destination != g_destination) {
            PrepareSoundLibraries();
            g_port = MakePort(destination);
            g_destination = destination;
        }
    }
    return std::make_unique<SequencerOutput>();
}

std::string DestinationOf(const std::string& listedName) {
    return listedName.substr(0, AddressStart(listedName));
}

bool AlsaSequencerExists() {
    std::error_code error;
    return std::filesystem::exists("/dev/snd/seq", error);
}

std::vector<std::string> AlsaSequencerDestinations() {
    std::lock_guard lock(g_portMutex);
    PrepareSoundLibraries();
    std::vector<std::string> names = ListPorts();
    std::erase_if(
        names, [](const std::string& name) { return name.starts_with(std::string(kName) + ":"); });
    return names;
}

} // namespace platform
