/*
 * Decodes a whole file into interleaved floats and measures the peak of such samples. A file that
 * cannot be opened is returned with `opened` false and no samples, so callers check that first.
 */
#pragma once
// Reading audio files back through libsndfile, for tests of what was rendered.

#include <cmath>
#include <filesystem>
#include <sndfile.h>
#include <vector>

namespace fixtures {

struct AudioFile {
    bool opened = false;
    int format = 0; // libsndfile's SF_FORMAT_* bits
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples; // interleaved
};

inline AudioFile ReadAudioFile(const std::filesystem::path& path) {
    AudioFile audio;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return audio;
    }
    audio.opened = true;
    audio.format = info.format;
    audio.sampleRate = info.samplerate;
    audio.channels = info.channels;
    audio.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t read = sf_readf_float(file, audio.samples.data(), info.frames);
    // Cut down to the frames actually decoded, so a short read leaves no zeros at the end that
    // look like silence.
    audio.samples.resize(static_cast<std::size_t>(read * info.channels));
    sf_close(file);
    return audio;
}

// Full scale 1.0 in decibels.
inline double PeakDbfs(const std::vector<float>& samples) {
    float peak = 0;
    for (float sample : samples) {
        peak = std::max(peak, std::abs(sample));
    }
    // The floor avoids log10(0): silence gives -180, while a peak of 0.5 gives about -6.02.
    return 20 * std::log10(std::max(peak, 1e-9f));
}

} // namespace fixtures
