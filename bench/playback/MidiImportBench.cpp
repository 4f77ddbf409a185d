// MIDI file import: a played file of 1,000 bars (480 ticks per quarter note; a conductor track,
// a drum track on channel 10 with humanised sixteenths and a triplet fill every eighth bar, and a
// bass track) read and imported into the song data. Prints the time of one import (the median
// of repeated runs) and the peak memory of an import, measured in a fresh process (this program
// run with --peak-import) so that nothing else this program allocated counts.

#include "bench/ProcessMemory.h"
#include "playback/MidiFileReader.h"
#include "playback/MidiImport.h"
#include "songdata/SongData.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBars = 1000;
constexpr std::uint32_t kTicksPerQuarter = 480;
constexpr std::uint32_t kBar = 4 * kTicksPerQuarter;

std::filesystem::path midiPath;

using Bytes = std::vector<std::uint8_t>;

void AppendQuantity(Bytes& bytes, std::uint32_t value) {
    Bytes groups{static_cast<std::uint8_t>(value & 0x7F)};
    while ((value >>= 7) != 0) {
        groups.insert(groups.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    }
    bytes.insert(bytes.end(), groups.begin(), groups.end());
}

void AppendBigEndian(Bytes& bytes, std::uint32_t value, int size) {
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Events of one channel at absolute ticks, written with running status: each note lasts
// `length` ticks and ends with a note-on of velocity 0.
class TrackWriter {
public:
    struct Note {
        std::uint32_t tick;
        std::uint8_t key;
        std::uint8_t velocity;
    };

    Bytes Write(std::vector<Note> notes, std::uint8_t status, std::uint32_t length) {
        std::vector<Note> events;
        for (const Note& note : notes) {
            events.push_back(note);
            events.push_back({note.tick + length, note.key, 0});
        }
        std::stable_sort(events.begin(), events.end(),
                         [](const Note& a, const Note& b) { return a.tick < b.tick; });
        Bytes track{0x00, status, events.front().key, events.front().velocity};
        std::uint32_t tick = events.front().tick;
        for (std::size_t i = 1; i < events.size(); ++i) {
            AppendQuantity(track, events[i].tick - tick);
            track.push_back(events[i].key);
            track.push_back(events[i].velocity);
            tick = events[i].tick;
        }
        track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
        return track;
    }
};

// Up to a third of a slot early or late, the same every run.
std::int32_t Humanise(std::uint32_t seed) {
    constexpr std::int32_t kThird = static_cast<std::int32_t>(kBar / 48 / 3);
    return static_cast<std::int32_t>((seed * 2654435761u) >> 16) % (2 * kThird + 1) - kThird;
}

void WriteFile() {
    std::vector<TrackWriter::Note> drums;
    std::vector<TrackWriter::Note> bass;
    for (std::uint32_t bar = 0; bar < kBars; ++bar) {
        const std::uint32_t start = bar * kBar;
        const bool fill = bar % 8 == 7;
        for (std::uint32_t step = 0; step < 16; ++step) {
            // The very first note is not humanised: no note before the file's start.
            const std::uint32_t tick =
                start + step * kBar / 16 + (start + step == 0 ? 0 : Humanise(bar * 16 + step));
            if (!fill || step < 8) {
                drums.push_back({tick, 42, static_cast<std::uint8_t>(step % 2 == 0 ? 110 : 70)});
            }
            if (step % 8 == 0) {
                drums.push_back({tick, 36, 120});
            }
            if (step % 8 == 4) {
                drums.push_back({tick, 38, 120});
            }
        }
        for (std::uint32_t triplet = 0; fill && triplet < 6; ++triplet) {
            drums.push_back({start + kBar / 2 + triplet * kBar / 12,
                             static_cast<std::uint8_t>(45 + triplet % 3), 100});
        }
        for (std::uint32_t eighth = 0; eighth < 8; ++eighth) {
            bass.push_back(
                {start + eighth * kBar / 8, static_cast<std::uint8_t>(40 + bar % 5), 90});
        }
    }
    Bytes conductor{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x58,
                    0x04, 0x04, 0x02, 0x18, 0x08, 0x00, 0xFF, 0x2F, 0x00};
    TrackWriter writer;
    const Bytes tracks[] = {conductor, writer.Write(drums, 0x99, 60),
                            writer.Write(bass, 0x91, 200)};
    Bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3};
    AppendBigEndian(file, kTicksPerQuarter, 2);
    for (const Bytes& track : tracks) {
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        AppendBigEndian(file, static_cast<std::uint32_t>(track.size()), 4);
        file.insert(file.end(), track.begin(), track.end());
    }
    std::ofstream(midiPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
}

MidiImport ImportOnce() {
    const MidiFileContent content = ReadMidiFile(midiPath);
    return ImportDrumPart(content, FirstDrumPart(content), ImportVelocities{}, midiPath);
}

// Reading, importing and placing the import into the song data, as the import command does.
void BM_ImportMidi1000Bars(benchmark::State& state) {
    for (auto _ : state) {
        ReplaceSongData(ImportOnce());
    }
}
BENCHMARK(BM_ImportMidi1000Bars)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// Child mode: imports the file once and prints the resident memory before and at peak.
int PeakImport(const char* path) {
    midiPath = path;
    const long before = bench::StatusKiB("VmRSS:");
    ReplaceSongData(ImportOnce());
    std::printf("%ld %ld\n", before, bench::StatusKiB("VmHWM:"));
    return 0;
}

// Runs this program in a fresh process (so that nothing else it allocated counts) in child mode.
void ReportPeakMemory(const char* self) {
    const std::string command = std::string(self) + " --peak-import '" + midiPath.string() + "'";
    std::FILE* child = ::popen(command.c_str(), "r");
    long before = 0;
    long peak = 0;
    if (child == nullptr || std::fscanf(child, "%ld %ld", &before, &peak) != 2) {
        std::printf("peak memory of an import: not measured\n");
    } else {
        std::printf("peak memory of an import %6.2f MiB above %.1f MiB at start (file %.2f MiB)\n",
                    static_cast<double>(peak - before) / 1024.0,
                    static_cast<double>(before) / 1024.0,
                    static_cast<double>(std::filesystem::file_size(midiPath)) / 1048576.0);
    }
    if (child != nullptr) {
        ::pclose(child);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--peak-import") {
        return PeakImport(argv[2]);
    }
    benchmark::Initialize(&argc, argv);
    const auto folder = std::filesystem::temp_directory_path() /
                        ("vorrel-import-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    midiPath = folder / "groove.mid";
    WriteFile();
    const MidiImport sample = ImportOnce();
    std::printf("file: %d bars, %ju bytes; import: %zu bars, %zu patterns, %zu notes, %zu moved\n",
                kBars, static_cast<std::uintmax_t>(std::filesystem::file_size(midiPath)),
                sample.report.bars, sample.report.patterns, sample.report.notesPlaced,
                sample.report.notesMoved);
    benchmark::RunSpecifiedBenchmarks();
    ReportPeakMemory(argv[0]);
    DestroySongData();
    std::filesystem::remove_all(folder);
    return 0;
}
