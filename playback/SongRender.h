#pragma once
// The song rendered to an audio file through a sound font, as the built-in synth plays it: what
// the audio export command and `vorrel --render` share. The notes fall where the player's
// timeline and the MIDI file put them, and the file is written as the sound is rendered.
//
// A long song is rendered on every processor the program may run on: split into ranges of bars,
// each rendered by a synth of its own from early enough before its first bar that every note
// still ringing there and the reverb have the sound of the one-pass render, on that render's
// 64-frame block grid and its reverb's cycle; so the file holds the one-pass render's samples
// to within a 16-bit sample's last bit. 24-bit files take one pass: FluidSynth's reverb
// modulates its delays with sines from a recurrence that is never reset, whose rounding
// depends on how much the synth has rendered since it was made, and that shows in the last
// bits of a 24-bit sample. The range next in the file is written as it is rendered, and at most
// a fixed budget of the later ranges' samples waits to be written, however long the song and
// however many synths. Where two ranges' synths meet, the file's writer compares them; a
// synth that does not sound as the one before it (FluidSynth's voices remembering the notes
// before, as some fonts' drums do) has the song rendered again in one pass.
//
// Threads: RenderSong on any one thread; the ranges are rendered on threads of its own, which it
// joins before it returns. Song data are read with SongDataMutex() held, one row at a time.

#include "platform/sound/AudioFileWriter.h"
#include "platform/sound/MidiOutput.h"
#include "platform/sound/OfflineSynth.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class Song;

// The played bars [first, end) of a song: rows whose pattern is missing are not bars.
struct BarRange {
    std::int64_t first = 0;
    std::int64_t end = 0;
    bool operator==(const BarRange&) const = default;
};

// How many synths render a song at once, and in ranges of how many bars (0: as RangesFor
// chooses).
struct RenderSplit {
    int workers = 1;
    std::int64_t barsPerRange = 0;
};

// Any thread. The ranges `workers` synths render a song of `bars` bars at `tempo` in, when its
// ranges need `preRoll` of sound before their first bar and a frame waits in `frameBytes`:
// one range for each worker where the budget of waiting samples allows (all but one of them
// waiting at the end of a round), else shorter ones, but every range at least 30 s and twice
// its pre-roll long; all of nearly the same length, but for the first, which renders no
// pre-roll and is longer by it (with its overlap). A single range is the one-pass render.
std::vector<BarRange> RangesFor(std::int64_t bars, std::int32_t tempo,
                                std::chrono::microseconds preRoll, int workers,
                                std::size_t frameBytes);

// Any thread. The frames of the song the synth of `range` renders: its own from the start of
// its first bar to the start of the bar after it (to the end of the sound for the last range),
// after `preRoll` of settling sound (from the song's start at the most).
platform::FrameWindow WindowOf(BarRange range, std::int64_t bars, std::int32_t tempo,
                               std::chrono::microseconds preRoll);

// Renders every row of `song` from the first with its tempo and velocities, the close's half
// second, then until the sound has died away (at most 10 s more), into `path` (.wav, .flac or
// .ogg, see platform::AudioFileWriter) with samples of `depth`, on as many synths as the
// program has processors. `onProgress` is told, on the calling thread and never falling,
// what share of the song (0 to 1) is done. Returns true when the file was written, false when
// `cancel` was set first; then there is no file and an old one is untouched. Throws
// platform::MidiOutputError when the sound font cannot be loaded and platform::AudioFileError
// when the file cannot be written, also leaving no file; a failure of any one synth fails the
// whole render so. `sampleRate`: the synth's and the file's; a rate other than the default,
// like 24-bit samples, renders in one pass.
bool RenderSong(const Song& song, const std::filesystem::path& soundFont,
                const std::filesystem::path& path, platform::BitDepth depth,
                const std::atomic<int>& cancel, const std::function<void(double share)>& onProgress,
                int sampleRate = platform::OfflineSynth::kSampleRate);
// How RenderSong's file came about: not at all (cancelled), in one pass (one worker, a short
// song, 24-bit samples, or a split whose synths did not sound as one pass where their ranges
// meet), or split.
enum class RenderedAs { Nothing, OnePass, Split };
// The same on `split.workers` synths; one worker renders in one pass, on the calling thread.
RenderedAs RenderSong(const Song& song, const std::filesystem::path& soundFont,
                      const std::filesystem::path& path, platform::BitDepth depth,
                      const std::atomic<int>& cancel,
                      const std::function<void(double share)>& onProgress, RenderSplit split,
                      int sampleRate = platform::OfflineSynth::kSampleRate);

// Any thread. What the user is told when RenderSong throws platform::MidiOutputError: a render
// needs no MIDI device, only the built-in synth's sound font, so a font that does not load is
// named alone, with where to choose another.
std::string RenderFailureMessage(const platform::MidiOutputError& error);
