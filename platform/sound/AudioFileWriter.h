#pragma once
// An audio file written block by block as it is rendered, through libsndfile: 16-bit WAV,
// 16-bit FLAC or Ogg Vorbis, chosen by the file's extension. The blocks go to a
// temporary file beside the target, renamed over it by Commit; a writer destroyed before that
// removes it, so a cancelled or failed render leaves no file and an old one untouched.
//
// Threads: any one thread at a time.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

struct sf_private_tag; // libsndfile's SNDFILE

namespace platform {

class AudioFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioFileWriter {
public:
    // True for the extensions the writer knows: .wav, .flac, .ogg in any case.
    static bool IsAudioFileName(const std::filesystem::path& path);

    // Creates the temporary file for `channels` interleaved channels at `sampleRate`. Throws
    // AudioFileError for an unknown extension or when the file cannot be made.
    AudioFileWriter(const std::filesystem::path& path, int sampleRate, int channels);
    ~AudioFileWriter();

    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // `frames` frames of interleaved samples in -1..1; louder ones are clipped. Throws
    // AudioFileError, also when a WAV file would outgrow its 4 GB; the file is then given up.
    void Write(const float* samples, std::size_t frames);
    // Finishes the file and renames it over the target. Throws AudioFileError; the temporary
    // file is then gone.
    void Commit();

private:
    void Discard();

    std::filesystem::path path_;
    std::filesystem::path temporary_;
    sf_private_tag* file_ = nullptr;
    std::uint64_t framesWritten_ = 0;
    std::uint64_t frameLimit_ = UINT64_MAX;
};

} // namespace platform
