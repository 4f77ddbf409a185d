/*
 * Turns a song into the bytes of a one-track file. WriteMidiFile lets BuildMidiTrack fill a
 * buffer, with AppendPatternEvents run for each row whose pattern is found, then puts the chunk
 * headers in front. Time travels as pendingDelta: slots add to it, the next hit writes it and sets
 * it to zero, and what is left passes to the following row. Events must therefore be appended in
 * playing order.
 */
#include "playback/MidiFile.h"

#include "platform/io/Archive.h"
#include "playback/SongFeel.h"
#include "songdata/Pattern.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kClosingDelta = 128;
constexpr std::uint8_t kNoteOffChannel10 = 0x89;
constexpr std::uint8_t kNoteOnChannel10 = 0x99;
constexpr int kMaxDataByte = 127;

constexpr std::uint8_t kHeaderChunk[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60};
// This event, the time signature and the end of track bring their own zero delta as first byte, so
// they are appended without AppendDelta.
constexpr std::uint8_t kGmSystemOn[] = {0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
constexpr std::uint8_t kTimeSignature[] = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};
constexpr std::uint8_t kEndOfTrack[] = {0x00, 0xFF, 0x2F, 0x00};
// The largest delta a variable-length quantity may hold: four bytes of seven bits.
constexpr std::uint64_t kMaxDelta = 0x0FFFFFFF;
// Fills a longer gap: a text meta event without text, which carries no performance data.
constexpr std::uint8_t kEmptyText[] = {0xFF, 0x01, 0x00};

template <std::size_t N>
void Append(std::vector<std::uint8_t>& bytes, const std::uint8_t (&items)[N]) {
    bytes.insert(bytes.end(), items, items + N);
}

// A variable-length quantity up to kMaxDelta: seven bits per byte, most significant first,
// bit 7 set on all bytes but the last.
void AppendQuantity(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    // Four groups hold 28 bits, hence the limit on the value. They are collected lowest first and
    // written in reverse: 128 gives the groups 0 and 1, then the bytes 0x81 0x00. Zero still gives
    // one byte.
    std::uint8_t groups[4];
    int count = 0;
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    while (count > 1) {
        bytes.push_back(groups[--count] | 0x80);
    }
    bytes.push_back(groups[0]);
}

// A delta beyond kMaxDelta is split: kMaxDelta ticks to an empty text event, as often as
// needed, then the rest.
void AppendDelta(std::vector<std::uint8_t>& bytes, std::uint64_t delta) {
    // A delta of exactly kMaxDelta still fits; 0x10000000 becomes kMaxDelta, the empty text and a
    // delta of 1.
    for (; delta > kMaxDelta; delta -= kMaxDelta) {
        AppendQuantity(bytes, kMaxDelta);
        Append(bytes, kEmptyText);
    }
    AppendQuantity(bytes, static_cast<std::uint32_t>(delta));
}

void AppendTempo(std::vector<std::uint8_t>& bytes, std::int32_t tempo) {
    // Microseconds per quarter note: 120 gives 500000, written as 07 A1 20. A tempo of zero or
    // less cannot be divided by, so kMinTempo takes its place.
    const std::uint32_t micros =
        tempo > 0 ? 60000000u / static_cast<std::uint32_t>(tempo) : 60000000u / kMinTempo;
    const std::uint8_t event[] = {0x00,
                                  0xFF,
                                  0x51,
                                  0x03,
                                  static_cast<std::uint8_t>(micros >> 16),
                                  static_cast<std::uint8_t>(micros >> 8),
                                  static_cast<std::uint8_t>(micros)};
    Append(bytes, event);
}

std::uint8_t DataByte(std::int32_t value) {
    // A value above 127 would set bit 7 and read as a status byte; 200 becomes 127, and -5 becomes
    // 0.
    return static_cast<std::uint8_t>(std::clamp(value, 0, kMaxDataByte));
}

void AppendBigEndian32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

} // namespace

std::uint64_t AppendPatternEvents(std::vector<std::uint8_t>& bytes, const Pattern& pattern,
                                  std::uint64_t pendingDelta, const Song& song) {
    const SongFeel feel(song);
    const Swing swing = feel.CurrentSwing();
    StepNotes notes;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        feel.TakeStepNotes(pattern, slot, song.strongVelocity, song.weakVelocity, notes);
        for (const auto& [note, velocity] : notes) {
            const auto key = static_cast<std::uint8_t>(note);
            AppendDelta(bytes, pendingDelta);
            // The note-off ends an earlier note of this key before the new one starts; the second
            // 0x00 is the note-on's delta.
            const std::uint8_t events[] = {
                kNoteOffChannel10, key, 0x00, 0x00, kNoteOnChannel10, key, DataByte(velocity)};
            Append(bytes, events);
            pendingDelta = 0;
        }
        // Adding differences of swung positions keeps the rounding to ticks from building up over
        // the pattern.
        pendingDelta += SwungSlotTicks(slot + 1, swing) - SwungSlotTicks(slot, swing);
    }
    return pendingDelta;
}

void BuildMidiTrack(std::vector<std::uint8_t>& bytes, const Song& song,
                    const PatternRegistry& patterns) {
    Append(bytes, kGmSystemOn);
    Append(bytes, kTimeSignature);
    AppendTempo(bytes, song.tempo);
    std::uint64_t pendingDelta = 0;
    for (const SongEntry& entry : song.entries) {
        if (const PatternPtr pattern = patterns.FindPattern(entry.patternId)) {
            pendingDelta = AppendPatternEvents(bytes, *pattern, pendingDelta, song);
        }
    }
    AppendDelta(bytes, kClosingDelta);
    const std::uint8_t closingNote[] = {kNoteOnChannel10, 0x00, 0x00};
    Append(bytes, closingNote);
    Append(bytes, kEndOfTrack);
}

platform::SaveResult WriteMidiFile(const Song& song, const std::filesystem::path& path) {
    std::vector<std::uint8_t> track;
    track.reserve(1000);
    // The track is built first because its chunk header states its size.
    BuildMidiTrack(track, song, GetPatternRegistry());

    std::vector<std::uint8_t> head(std::begin(kHeaderChunk), std::end(kHeaderChunk));
    head.insert(head.end(), {'M', 'T', 'r', 'k'});
    AppendBigEndian32(head, static_cast<std::uint32_t>(track.size()));
    return platform::SaveFileAtomically(path, [&](platform::Archive& archive) {
        archive.WriteRaw(head.data(), head.size());
        archive.WriteRaw(track.data(), track.size());
    });
}
