#pragma once
// Standard MIDI Files made in the tests: chunks, variable-length numbers and events as bytes.

#include "tests/platform/io/ByteFixtures.h"

#include <cstdint>
#include <initializer_list>

namespace fixtures {

// A variable-length quantity: seven bits a byte, most significant first.
inline Bytes Quantity(std::uint32_t value) {
    Bytes groups{static_cast<std::uint8_t>(value & 0x7F)};
    while ((value >>= 7) != 0) {
        groups.insert(groups.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    }
    return groups;
}

inline Bytes BigEndian(std::uint32_t value, int bytes) {
    Bytes out;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return out;
}

inline Bytes Chunk(const char (&type)[5], const Bytes& body) {
    return Concat(
        {Bytes(type, type + 4), BigEndian(static_cast<std::uint32_t>(body.size()), 4), body});
}

// The header chunk and the track chunks holding `tracks` (their events, without the chunk
// header); the track count is that of `tracks`.
inline Bytes Smf(std::uint16_t format, std::uint16_t division,
                 std::initializer_list<Bytes> tracks) {
    Bytes file = Chunk("MThd", Concat({BigEndian(format, 2),
                                       BigEndian(static_cast<std::uint32_t>(tracks.size()), 2),
                                       BigEndian(division, 2)}));
    for (const Bytes& track : tracks) {
        file = Concat({file, Chunk("MTrk", track)});
    }
    return file;
}

// Events after `delta` ticks.
inline Bytes NoteOn(std::uint32_t delta, int channel, int note, int velocity) {
    return Concat({Quantity(delta),
                   Bytes{static_cast<std::uint8_t>(0x90 | (channel - 1)),
                         static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(velocity)}});
}
inline Bytes Tempo(std::uint32_t delta, std::uint32_t microsPerQuarter) {
    return Concat({Quantity(delta), Hex("FF 51 03"), BigEndian(microsPerQuarter, 3)});
}
inline Bytes Meter(std::uint32_t delta, int numerator, int denominatorPower) {
    return Concat({Quantity(delta), Hex("FF 58 04"),
                   Bytes{static_cast<std::uint8_t>(numerator),
                         static_cast<std::uint8_t>(denominatorPower), 24, 8}});
}
inline Bytes EndOfTrack(std::uint32_t delta = 0) {
    return Concat({Quantity(delta), Hex("FF 2F 00")});
}

} // namespace fixtures
