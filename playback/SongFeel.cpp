/*
 * Turns a pattern's slots into note-ons and swung times. All timing goes through
 * SwungSlotHundredths, whose integer hundredths the other two functions scale to microseconds or
 * ticks, so both bend alike. SongFeel holds just a pointer to the song, so each call reads the
 * mute, solo and swing of that moment.
 */
#include "playback/SongFeel.h"

#include "playback/MidiPlayer.h"
#include "songdata/Pattern.h"

namespace {

constexpr int kMaxMidiNote = 127;
constexpr std::int64_t kTicksPerSlot = 8;
constexpr std::int64_t kHundredths = 100;

// Slots in a pair of swing units.
int PairSlots(const Swing& swing) {
    return swing.unit == 8 ? 12 : 6;
}

} // namespace

std::int64_t SwungSlotHundredths(int slot, const Swing& swing) {
    if (swing.IsStraight() || !IsValidSwing(swing)) {
        return slot * kHundredths;
    }
    const int pair = PairSlots(swing);
    const int half = pair / 2;
    const int pairStart = slot / pair * pair;
    const std::int64_t within = slot - pairStart;
    const std::int64_t percent = swing.percent;
    // With percent 60 and a six-slot pair, slot 3 gives 3 * 2 * 60 = 360, slot 4 gives 360 + 80 =
    // 440, and slot 6 starts the next pair at 600. Both branches meet at the half.
    const std::int64_t bent = within <= half
                                  ? within * 2 * percent
                                  : pair * percent + (within - half) * 2 * (kHundredths - percent);
    return pairStart * kHundredths + bent;
}

std::int64_t SwungTimelineMicros(std::int32_t tempo, std::int64_t measure, int slot,
                                 const Swing& swing) {
    constexpr std::int64_t kMeasureAtOneBeatPerMinute = 240000000; // microseconds
    // A zero or negative tempo would make the divisor below zero or negative.
    const std::int64_t beatsPerMinute = tempo > 0 ? tempo : kMinTempo;
    return TimelineMicros(tempo, measure) + SwungSlotHundredths(slot, swing) *
                                                kMeasureAtOneBeatPerMinute /
                                                (beatsPerMinute * kSlotCount * kHundredths);
}

std::uint64_t SwungSlotTicks(int slot, const Swing& swing) {
    // Adding half the divisor rounds to nearest: 360 hundredths are 2880, plus 50, over 100,
    // giving 29 ticks.
    return static_cast<std::uint64_t>(
        (SwungSlotHundredths(slot, swing) * kTicksPerSlot + kHundredths / 2) / kHundredths);
}

void SongFeel::TakeStepNotes(const Pattern& pattern, int slot, std::int32_t strongVelocity,
                             std::int32_t weakVelocity, StepNotes& notes) const {
    notes.clear();
    for (const auto& [note, level] : pattern.GetSlot(slot)) {
        if (note > kMaxMidiNote || (song_ != nullptr && !song_->Sounds(note))) {
            continue;
        }
        notes.emplace_back(note, SoundingVelocity(level, pattern.GetVelocity(slot, note),
                                                  strongVelocity, weakVelocity));
    }
}

Swing SongFeel::CurrentSwing() const {
    return song_ != nullptr ? song_->swing.Get() : Swing{};
}
