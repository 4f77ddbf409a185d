#pragma once
// The song rendered to an audio file through a sound font, as the built-in synth plays it: what
// the audio export command and `vorrel --render` share. The notes fall where the player's
// timeline and the MIDI file put them, and the file is written as the sound is rendered.
//
// Threads: any one thread; song data are read with SongDataMutex() held, one row at a time.

#include "platform/sound/AudioFileWriter.h"
#include "platform/sound/MidiOutput.h"
#include "platform/sound/OfflineSynth.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

class Song;

// Renders every row of `song` from the first with its tempo and velocities, the close's half
// second, then until the sound has died away (at most 10 s more), into `path` (.wav, .flac or
// .ogg, see platform::AudioFileWriter) with samples of `depth`. `onProgress` is told before each
// row what share of the rows (0 to 1) is done. Returns true when the file was written, false when
// `cancel` was set first; then there is no file and an old one is untouched. Throws
// platform::MidiOutputError when the sound font cannot be loaded and platform::AudioFileError when
// the file cannot be written, also leaving no file.
// `sampleRate`: the synth's and the file's sample rate.
bool RenderSong(const Song& song, const std::filesystem::path& soundFont,
                const std::filesystem::path& path, platform::BitDepth depth,
                const std::atomic<int>& cancel, const std::function<void(double share)>& onProgress,
                int sampleRate = platform::OfflineSynth::kSampleRate);

// Any thread. What the user is told when RenderSong throws platform::MidiOutputError: a render
// needs no MIDI device, only the built-in synth's sound font, so a font that does not load is
// named alone, with where to choose another.
std::string RenderFailureMessage(const platform::MidiOutputError& error);
