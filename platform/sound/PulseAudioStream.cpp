#include "platform/sound/PulseAudioStream.h"

#include "platform/thread/TimingPriority.h"

#include <algorithm>
#include <cstddef>
#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <vector>

namespace platform {

namespace {

constexpr const char* kName = "Vorrel";
constexpr std::size_t kChannels = 2;
constexpr std::size_t kFrameBytes = sizeof(float) * kChannels;
// The server's requests are rendered in pieces of at most this many frames, so that no piece
// is longer than the notes' lookahead allows (SynthSchedule places them by the piece's start).
constexpr std::size_t kMaxPieceFrames = 256;

// Holds the main loop's lock for a scope.
class MainLoopLock {
public:
    explicit MainLoopLock(pa_threaded_mainloop* mainLoop) : mainLoop_(mainLoop) {
        pa_threaded_mainloop_lock(mainLoop_);
    }
    ~MainLoopLock() { pa_threaded_mainloop_unlock(mainLoop_); }
    MainLoopLock(const MainLoopLock&) = delete;
    MainLoopLock& operator=(const MainLoopLock&) = delete;

private:
    pa_threaded_mainloop* mainLoop_;
};

class PulseAudioStream final : public AudioStream {
public:
    PulseAudioStream(AudioProcess process, void* data)
        : process_(process), data_(data), left_(kMaxPieceFrames), right_(kMaxPieceFrames) {}
    ~PulseAudioStream() override {
        if (mainLoop_ == nullptr) {
            return;
        }
        pa_threaded_mainloop_stop(mainLoop_); // no callback runs after this
        if (stream_ != nullptr) {
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_ != nullptr) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_threaded_mainloop_free(mainLoop_);
    }
    PulseAudioStream(const PulseAudioStream&) = delete;
    PulseAudioStream& operator=(const PulseAudioStream&) = delete;

    // Connects to the server and starts the stream; false when either fails.
    bool Start(int sampleRate, int bufferFrames) {
        mainLoop_ = pa_threaded_mainloop_new();
        if (mainLoop_ == nullptr || pa_threaded_mainloop_start(mainLoop_) < 0) {
            return false;
        }
        const MainLoopLock lock(mainLoop_);
        return Connect() && Play(sampleRate, bufferFrames);
    }

private:
    // Main loop locked.
    bool Connect() {
        context_ = pa_context_new(pa_threaded_mainloop_get_api(mainLoop_), kName);
        if (context_ == nullptr) {
            return false;
        }
        pa_context_set_state_callback(context_, &PulseAudioStream::Signal, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
            return false;
        }
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) {
                return true;
            }
            if (!PA_CONTEXT_IS_GOOD(state)) {
                return false;
            }
            pa_threaded_mainloop_wait(mainLoop_);
        }
    }

    // Main loop locked, the context ready. The buffer's length is the whole latency (the
    // sink's included); the server picks how much it asks for at a time.
    bool Play(int sampleRate, int bufferFrames) {
        const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE,
                                          static_cast<std::uint32_t>(sampleRate),
                                          static_cast<std::uint8_t>(kChannels)};
        const PulseProperties properties = PulseAudioStreamProperties();
        stream_ =
            pa_stream_new_with_proplist(context_, kName, &sampleFormat, nullptr, properties.get());
        if (stream_ == nullptr) {
            return false;
        }
        pa_stream_set_state_callback(stream_, &PulseAudioStream::Signal, this);
        pa_stream_set_write_callback(stream_, &PulseAudioStream::Write, this);
        pa_buffer_attr buffer{};
        buffer.maxlength = static_cast<std::uint32_t>(-1);
        buffer.tlength = static_cast<std::uint32_t>(bufferFrames * kFrameBytes);
        buffer.prebuf = static_cast<std::uint32_t>(-1);
        buffer.minreq = static_cast<std::uint32_t>(-1);
        buffer.fragsize = static_cast<std::uint32_t>(-1);
        if (pa_stream_connect_playback(stream_, nullptr, &buffer, PA_STREAM_ADJUST_LATENCY, nullptr,
                                       nullptr) < 0) {
            return false;
        }
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream_);
            if (state == PA_STREAM_READY) {
                return true;
            }
            if (!PA_STREAM_IS_GOOD(state)) {
                return false;
            }
            pa_threaded_mainloop_wait(mainLoop_);
        }
    }

    // Main loop thread: the context or the stream changed state.
    template <typename Object> static void Signal(Object*, void* self) {
        pa_threaded_mainloop_signal(static_cast<PulseAudioStream*>(self)->mainLoop_, 0);
    }

    // Main loop thread: the server asks for `bytes` more. Each piece is interleaved into the
    // stream's own memory (pa_stream_begin_write, so pa_stream_write copies nothing) and sent
    // as soon as it is rendered, so the server has the first one early. The thread takes the play
    // thread's priority at the first request. A piece the synth fails to render ends the stream's
    // sound (the server asks for no more), as a lost server does.
    static void Write(pa_stream* stream, std::size_t bytes, void* data) {
        auto* self = static_cast<PulseAudioStream*>(data);
        if (!self->prioritySet_) {
            RaiseTimingPriority(); // the first request comes while the buffer is still empty
            self->prioritySet_ = true;
        }
        while (bytes >= kFrameBytes) {
            void* piece = nullptr;
            std::size_t length = std::min(bytes, kMaxPieceFrames * kFrameBytes); // or less
            if (pa_stream_begin_write(stream, &piece, &length) < 0 || piece == nullptr) {
                return;
            }
            const std::size_t frames = std::min(length, bytes) / kFrameBytes;
            if (frames == 0 || !self->RenderPiece(static_cast<float*>(piece), frames)) {
                pa_stream_cancel_write(stream);
                return;
            }
            if (pa_stream_write(stream, piece, frames * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE) <
                0) {
                pa_stream_cancel_write(stream);
                return;
            }
            bytes -= frames * kFrameBytes;
        }
    }

    // Main loop thread: renders `frames` (at most kMaxPieceFrames) into `interleaved`, left and
    // right alternating; false when the synth fails.
    bool RenderPiece(float* interleaved, std::size_t frames) {
        std::fill(left_.begin(), left_.end(), 0.0f);
        std::fill(right_.begin(), right_.end(), 0.0f);
        float* outputs[] = {left_.data(), right_.data()};
        if (process_(data_, static_cast<int>(frames), 0, nullptr, static_cast<int>(kChannels),
                     outputs) != 0) {
            return false;
        }
        for (std::size_t i = 0; i < frames; ++i) {
            interleaved[i * kChannels] = left_[i];
            interleaved[i * kChannels + 1] = right_[i];
        }
        return true;
    }

    const AudioProcess process_;
    void* const data_;
    pa_threaded_mainloop* mainLoop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    // Used by the main loop thread; the synth renders a piece's two channels into left_ and
    // right_.
    bool prioritySet_ = false;
    std::vector<float> left_;
    std::vector<float> right_;
};

} // namespace

PulseProperties PulseAudioStreamProperties() {
    PulseProperties properties(pa_proplist_from_string(kPulseAudioClientProperties));
    pa_proplist_sets(properties.get(), PA_PROP_MEDIA_NAME, kName);
    return properties;
}

std::unique_ptr<AudioStream> OpenPulseAudioStream(int sampleRate, int bufferFrames,
                                                  AudioProcess process, void* data) {
    auto stream = std::make_unique<PulseAudioStream>(process, data);
    if (!stream->Start(sampleRate, bufferFrames)) {
        return nullptr;
    }
    return stream;
}

} // namespace platform
