// Reads arbitrary bytes as a Standard MIDI File and imports every drum part it offers. Whatever
// reads must hold what the reader promises, and every import must give rows that name its
// patterns, at a tempo the program accepts; a refusal is a MidiFileError, never anything else.

#include "fuzz/FuzzArchive.h"
#include "playback/MidiFileReader.h"
#include "playback/MidiImport.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

using fuzz::Bytes;
using fuzz::Check;

std::optional<MidiFileContent> Read(const Bytes& bytes) {
    try {
        platform::Archive in = platform::Archive::LoadFromBytes(bytes);
        return ReadMidiFile(in);
    } catch (const MidiFileError&) {
        return std::nullopt;
    }
}

void CheckContent(const MidiFileContent& content) {
    Check(content.format <= 1);
    Check(content.ticksPerQuarter > 0 && content.ticksPerQuarter < 0x8000);
    const auto byTick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
    Check(std::ranges::is_sorted(content.notes, byTick));
    Check(std::ranges::is_sorted(content.tempos, byTick));
    Check(std::ranges::is_sorted(content.meters, byTick));
    for (const MidiNote& note : content.notes) {
        Check(note.channel < 16 && note.note < 128 && note.velocity > 0 && note.velocity < 128);
        Check(note.track < content.trackNames.size());
        Check(note.tick <= content.endTick);
    }
    for (const MidiTempo& tempo : content.tempos) {
        Check(tempo.microsPerQuarter > 0);
    }
    for (const MidiMeter& meter : content.meters) {
        Check(meter.numerator > 0);
    }
}

void CheckImport(const MidiImport& import) {
    Check(!import.patterns.empty());
    Check(!import.rows.empty() && import.rows.size() <= kMaxImportBars);
    Check(import.report.bars == import.rows.size());
    Check(import.report.patterns == import.patterns.size());
    for (const std::size_t row : import.rows) {
        Check(row < import.patterns.size());
    }
    Check(import.tempo >= kMinTempo && import.tempo <= kMaxTempo);
    for (const PatternPtr& pattern : import.patterns) {
        Check(pattern->division == 16 || pattern->division == 24 || pattern->division == 48);
    }
    for (const DrumInstrument* instrument : import.instruments) {
        Check(instrument != nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<MidiFileContent> content = Read(Bytes(data, data + size));
    if (!content) {
        return 0;
    }
    CheckContent(*content);
    for (const DrumPart& part : FindDrumParts(*content)) {
        try {
            CheckImport(ImportDrumPart(*content, part, ImportVelocities{}, "fuzz.mid"));
        } catch (const MidiFileError&) {
            // a refusal in words is what a damaged file should get
        }
    }
    return 0;
}
