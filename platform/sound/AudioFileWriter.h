#pragma once
// An audio file written block by block as it is rendered, through libsndfile: WAV or FLAC of 16
// or 24 bits, or Ogg Vorbis, chosen by the file's extension. The blocks go into an AtomicFile
// that Commit puts in the target's place; a writer destroyed before that leaves no file and an
// old one untouched, so a cancelled or failed render loses nothing. The pages written go to the
// disk while the render goes on, so that Commit's sync does not wait for all of them.
//
// Samples may be encoded as the file stores them (Encode) on other threads than the writer's
// and written so (WriteEncoded): 16 or 24 bits of a WAV or FLAC file, floats for Ogg Vorbis.
// Write encodes the same way, so a file comes out the same either way.
//
// Threads: any one thread at a time; Encode and EncodedFrameBytes on any thread.

#include "platform/io/AtomicFile.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sf_private_tag; // libsndfile's SNDFILE

namespace platform {

// "cannot write PATH: REASON"; Reason() is the reason alone, for the user's message.
class AudioFileError : public std::runtime_error {
public:
    AudioFileError(const std::filesystem::path& path, std::string reason)
        : std::runtime_error("cannot write " + path.string() + ": " + reason),
          reason_(std::move(reason)) {}
    const std::string& Reason() const { return reason_; }

private:
    std::string reason_;
};

// The bits of a sample in WAV and FLAC files; Ogg Vorbis has none.
enum class BitDepth { Pcm16, Pcm24 };

class AudioFileWriter {
public:
    // True for the extensions the writer knows: .wav, .flac, .ogg in any case.
    static bool IsAudioFileName(const std::filesystem::path& path);

    // Begins the file for `channels` interleaved channels at `sampleRate`, its samples of `depth`.
    // Throws AudioFileError for an unknown extension, for 24 bits in an Ogg Vorbis file or when
    // the file cannot be saved.
    AudioFileWriter(const std::filesystem::path& path, int sampleRate, int channels,
                    BitDepth depth = BitDepth::Pcm16);
    ~AudioFileWriter();

    AudioFileWriter(const AudioFileWriter&) = delete;
    AudioFileWriter& operator=(const AudioFileWriter&) = delete;

    // `frames` frames of interleaved samples in -1..1; louder ones are clipped. Throws
    // AudioFileError, also when a WAV file would outgrow its 4 GB; the file is then given up.
    void Write(const float* samples, std::size_t frames);
    // The bytes a frame takes once encoded.
    std::size_t EncodedFrameBytes() const;
    // Any thread: `frames` frames of interleaved samples in -1..1 into `out`
    // (EncodedFrameBytes() for each), as the file stores them; louder ones are clipped.
    void Encode(const float* samples, std::size_t frames, std::byte* out) const;
    // Writes `frames` frames that Encode made, as Write.
    void WriteEncoded(const std::byte* encoded, std::size_t frames);
    // Finishes the file and puts it in the target's place. Throws AudioFileError; nothing is
    // then left of the new file.
    void Commit();

private:
    // How a sample is held once encoded: the file's 16 bits; its 24 bits in the high bits of
    // 32 (as libsndfile takes them); a float.
    enum class Coding { Int16, Int32, Float };

    // libsndfile's write of `frames` encoded frames; returns the frames written.
    std::int64_t WriteFrames(const std::byte* encoded, std::int64_t frames);
    void Discard();

    std::filesystem::path path_;
    Coding coding_;
    int channels_;
    // Write's samples, encoded.
    std::vector<std::byte> encoded_;
    std::unique_ptr<AtomicFile> target_;
    sf_private_tag* file_ = nullptr;
    std::uint64_t framesWritten_ = 0;
    // Frames written when the file's pages were last sent to the disk.
    std::uint64_t framesSynced_ = 0;
    std::uint64_t frameLimit_ = UINT64_MAX;
};

// How long the sound of the audio file at `path` lasts; none when it cannot be read as one.
std::optional<std::chrono::milliseconds> AudioFileLength(const std::filesystem::path& path);

} // namespace platform
