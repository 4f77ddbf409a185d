/*
 * Holds timed notes in one queue and, for each render, moves those due into a second list that the
 * render thread walks without the lock. Times turn into frames only when a note is taken, so a new
 * rate or origin also applies to notes already waiting.
 */
#include "platform/sound/SynthSchedule.h"

#include <algorithm>

namespace platform {

namespace {

// Notes a render takes at most; more wait for the next span. Reserved up front, so that a render
// does not allocate.
constexpr std::size_t kMaxDuePerRender = 1024;

} // namespace

SynthSchedule::SynthSchedule(int sampleRate) : sampleRate_(sampleRate) {
    notes_.reserve(kMaxDuePerRender);
    due_.reserve(kMaxDuePerRender);
}

void SynthSchedule::Add(std::int64_t micros, std::uint32_t message, const void* source) {
    std::lock_guard lock(mutex_);
    // upper_bound, not lower_bound, so a note goes behind those of equal time and a note-off added
    // before a note-on for the same moment also reaches the synth first.
    const auto later =
        std::upper_bound(notes_.begin(), notes_.end(), micros,
                         [](std::int64_t t, const Note& note) { return t < note.micros; });
    notes_.insert(later, {micros, message, source});
}

void SynthSchedule::Withdraw(const void* source) {
    std::lock_guard lock(mutex_);
    std::erase_if(notes_, [source](const Note& note) { return note.source == source; });
}

void SynthSchedule::SetSampleRate(int sampleRate) {
    std::lock_guard lock(mutex_);
    sampleRate_ = sampleRate;
}

bool SynthSchedule::HasPending() const {
    std::lock_guard lock(mutex_);
    return !notes_.empty();
}

void SynthSchedule::TakeDue(std::uint64_t end, std::int64_t originMicros) {
    due_.clear();
    std::lock_guard lock(mutex_);
    std::size_t taken = 0;
    for (; taken < notes_.size() && due_.size() < kMaxDuePerRender; ++taken) {
        // With 44100 Hz and a note 10000 microseconds after the origin, the frame is 441 and the
        // block (441 + 63) / 64 * 64 = 448. A frame already on a block boundary stays there.
        const std::int64_t sinceOrigin = notes_[taken].micros - originMicros;
        // The frame of the note's moment, and the block that starts there or just after it.
        const std::uint64_t frame =
            sinceOrigin <= 0 ? 0 : static_cast<std::uint64_t>(sinceOrigin * sampleRate_ / 1000000);
        const std::uint64_t block = (frame + kBlockFrames - 1) / kBlockFrames * kBlockFrames;
        // The notes are sorted, so the first one at or past the end rules out the rest. The end is
        // exclusive: a block starting on it belongs to the next span.
        if (block >= end) {
            break;
        }
        due_.push_back({block, notes_[taken].message});
    }
    notes_.erase(notes_.begin(), notes_.begin() + static_cast<std::ptrdiff_t>(taken));
}

void SynthSchedule::SendToSynth(fluid_synth_t* synth, std::uint32_t message) {
    // The status is the lowest byte, then key, then velocity: 0x643C90 is a note-on for channel 0,
    // key 60, velocity 100.
    const int status = message & 0xFF;
    const int channel = status & 0x0F;
    const int key = (message >> 8) & 0x7F;
    const int velocity = (message >> 16) & 0x7F;
    switch (status & 0xF0) {
    case 0x90:
        fluid_synth_noteon(synth, channel, key, velocity);
        break;
    case 0x80:
        fluid_synth_noteoff(synth, channel, key);
        break;
    default:
        break;
    }
}

} // namespace platform
