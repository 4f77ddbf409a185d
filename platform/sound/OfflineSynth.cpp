#include "platform/sound/OfflineSynth.h"

#include "platform/io/Archive.h"
#include "platform/sound/LibraryMessages.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fluidsynth.h>

namespace platform {

namespace {

// Below this peak (about -66 dB) a block counts as silence.
constexpr int kSilencePeak = 16;
constexpr std::chrono::milliseconds kSilenceBlock{10};

class OfflineOutput final : public MidiOutput {
public:
    explicit OfflineOutput(fluid_synth_t* synth) : synth_(synth) {}

    void Send(std::uint32_t message) override {
        const int status = message & 0xFF;
        const int key = (message >> 8) & 0x7F;
        const int velocity = (message >> 16) & 0x7F;
        if ((status & 0xF0) == 0x90) {
            fluid_synth_noteon(synth_, status & 0x0F, key, velocity);
        } else if ((status & 0xF0) == 0x80) {
            fluid_synth_noteoff(synth_, status & 0x0F, key);
        }
    }

private:
    fluid_synth_t* synth_;
};

constexpr std::size_t kWavHeaderSize = 44;

void PutLittleEndian(std::uint8_t* at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void PutText(std::uint8_t* at, const char (&text)[5]) {
    std::memcpy(at, text, 4);
}

} // namespace

class OfflineSynth::Engine {
public:
    explicit Engine(const std::filesystem::path& soundFont) {
        SilenceSoundLibraryMessages();
        settings_ = new_fluid_settings();
        if (settings_ != nullptr) {
            fluid_settings_setnum(settings_, "synth.sample-rate", kSampleRate);
            synth_ = new_fluid_synth(settings_);
        }
        if (synth_ == nullptr) {
            Free();
            throw MidiOutputError(MidiOutputError::Kind::OpenFailed,
                                  "cannot create the synthesizer");
        }
        if (fluid_synth_sfload(synth_, soundFont.c_str(), 1) == FLUID_FAILED) {
            Free();
            throw MidiOutputError(MidiOutputError::Kind::NoDevice,
                                  "cannot load the sound font " + soundFont.string());
        }
    }
    ~Engine() { Free(); }

    fluid_synth_t* synth() const { return synth_; }

private:
    void Free() {
        if (synth_ != nullptr) {
            delete_fluid_synth(synth_);
        }
        if (settings_ != nullptr) {
            delete_fluid_settings(settings_);
        }
        synth_ = nullptr;
        settings_ = nullptr;
    }

    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
};

OfflineSynth::OfflineSynth(const std::filesystem::path& soundFont)
    : engine_(std::make_unique<Engine>(soundFont)) {}

OfflineSynth::~OfflineSynth() = default;

std::unique_ptr<MidiOutput> OfflineSynth::OpenOutput() {
    return std::make_unique<OfflineOutput>(engine_->synth());
}

ClockTime OfflineSynth::Now() {
    return {static_cast<std::uint32_t>(elapsedMicros_ / 1000),
            static_cast<std::uint32_t>(elapsedMicros_ % 1000)};
}

void OfflineSynth::Sleep(std::chrono::microseconds duration) {
    if (duration.count() <= 0) {
        return;
    }
    elapsedMicros_ += static_cast<std::uint64_t>(duration.count());
    const std::uint64_t frames = elapsedMicros_ * kSampleRate / 1000000;
    const std::size_t rendered = samples_.size() / 2;
    if (frames <= rendered) {
        return;
    }
    const int count = static_cast<int>(frames - rendered);
    samples_.resize(samples_.size() + 2 * static_cast<std::size_t>(count));
    std::int16_t* out = samples_.data() + 2 * rendered;
    fluid_synth_write_s16(engine_->synth(), count, out, 0, 2, out, 1, 2);
}

void OfflineSynth::RenderUntilSilent(std::chrono::milliseconds limit) {
    for (auto rendered = std::chrono::milliseconds{0}; rendered < limit;
         rendered += kSilenceBlock) {
        if (fluid_synth_get_active_voice_count(engine_->synth()) == 0) {
            return;
        }
        const std::size_t blockStart = samples_.size();
        Sleep(kSilenceBlock);
        const bool quiet =
            std::all_of(samples_.begin() + static_cast<std::ptrdiff_t>(blockStart), samples_.end(),
                        [](std::int16_t sample) { return std::abs(sample) < kSilencePeak; });
        if (quiet) {
            return;
        }
    }
}

SaveResult OfflineSynth::WriteWav(const std::filesystem::path& path) const {
    constexpr int kChannels = 2;
    constexpr int kBytesPerSample = 2;
    const auto dataSize = static_cast<std::uint32_t>(samples_.size() * kBytesPerSample);
    std::array<std::uint8_t, kWavHeaderSize> header{};
    PutText(&header[0], "RIFF");
    PutLittleEndian(&header[4], 36 + dataSize, 4);
    PutText(&header[8], "WAVE");
    PutText(&header[12], "fmt ");
    PutLittleEndian(&header[16], 16, 4);
    PutLittleEndian(&header[20], 1, 2); // PCM
    PutLittleEndian(&header[22], kChannels, 2);
    PutLittleEndian(&header[24], kSampleRate, 4);
    PutLittleEndian(&header[28], kSampleRate * kChannels * kBytesPerSample, 4);
    PutLittleEndian(&header[32], kChannels * kBytesPerSample, 2);
    PutLittleEndian(&header[34], 8 * kBytesPerSample, 2);
    PutText(&header[36], "data");
    PutLittleEndian(&header[40], dataSize, 4);

    std::vector<std::uint8_t> data(dataSize);
    for (std::size_t i = 0; i < samples_.size(); ++i) {
        PutLittleEndian(&data[kBytesPerSample * i], static_cast<std::uint16_t>(samples_[i]),
                        kBytesPerSample);
    }
    return SaveFileAtomically(path, [&](Archive& archive) {
        archive.WriteRaw(header.data(), header.size());
        archive.WriteRaw(data.data(), data.size());
    });
}

} // namespace platform
