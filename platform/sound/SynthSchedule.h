#pragma once
// The notes handed to a FluidSynth synth ahead of their time, and the rendering that starts each
// one on the synth's 64-frame block at (or just after) its moment in the synth's sample clock:
// what the built-in synth's audio callback and the render's synth share, so live and rendered
// hits land in the same blocks whatever the audio period.
//
// Times are whole microseconds on the synth's own clock; frame f of the synth's sound belongs to
// the moment origin + f / rate, where the renderer gives the origin at each render.
//
// Threads: Add and Withdraw on any thread (the players'); Render on the one thread that renders
// (the audio callback, or the render's). A render holds the lock only to take the notes due in
// its span, never while the synth renders.

#include <cstdint>
#include <fluidsynth.h>
#include <mutex>
#include <vector>

namespace platform {

class SynthSchedule {
public:
    // The synth's internal block: a note starts at a multiple of it.
    static constexpr int kBlockFrames = 64;

    explicit SynthSchedule(int sampleRate);

    // Any thread. `message` (note-on or note-off) from `source` is to sound at `micros`.
    void Add(std::int64_t micros, std::uint32_t message, const void* source);
    // Any thread. Drops the notes of `source` not yet taken by a render.
    void Withdraw(const void* source);
    // Any thread, with no render in progress: the synth now renders at `sampleRate`.
    void SetSampleRate(int sampleRate);
    // Whether a note waits.
    bool HasPending() const;

    // Render thread. Renders the `frames` frames from frame `position` (counted from the synth's
    // first) through `render(offset, count)`, which renders `count` frames into the caller's
    // buffers at `offset` frames from the span's start; sends each note due in the span to `synth`
    // just before the block it starts in. A note whose time has passed starts at once.
    template <typename RenderSpan>
    void Render(fluid_synth_t* synth, std::uint64_t position, int frames, std::int64_t originMicros,
                RenderSpan&& render) {
        TakeDue(position + static_cast<std::uint64_t>(frames), originMicros);
        int done = 0;
        for (const Due& note : due_) {
            const int at = note.frame > position ? static_cast<int>(note.frame - position) : 0;
            if (at > done) {
                render(done, at - done);
                done = at;
            }
            SendToSynth(synth, note.message);
        }
        if (frames > done) {
            render(done, frames - done);
        }
    }

    // Any thread: a note-on or note-off (any channel) played on `synth` now; nothing else.
    static void SendToSynth(fluid_synth_t* synth, std::uint32_t message);

private:
    struct Note {
        std::int64_t micros;
        std::uint32_t message;
        const void* source;
    };
    struct Due {
        std::uint64_t frame; // the block it starts in
        std::uint32_t message;
    };
    // Moves the notes that start before frame `end` into due_, in time order.
    void TakeDue(std::uint64_t end, std::int64_t originMicros);

    mutable std::mutex mutex_; // guards notes_ and sampleRate_
    int sampleRate_;
    std::vector<Note> notes_; // in time order; the order of adding among equal times
    std::vector<Due> due_;    // render thread only
};

} // namespace platform
