#include "platform/sound/AudioFileWriter.h"

#include "platform/io/SaveResult.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sndfile.h>

namespace platform {

namespace {

std::string LowerExtension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// After this many frames written the file's pages go to the disk in the background, so that
// the closing sync waits only for the last of them.
constexpr std::uint64_t kWritebackFrames = 1u << 20;

// A WAV file's sizes are 32-bit; this leaves room for its header.
constexpr std::uint64_t kWavDataLimit = 0xFFFFFFFFull - 1024;

// The libsndfile file type for the file's extension, 0 for none.
int TypeFor(const std::filesystem::path& path) {
    const std::string extension = LowerExtension(path);
    if (extension == ".wav") {
        return SF_FORMAT_WAV;
    }
    if (extension == ".flac") {
        return SF_FORMAT_FLAC;
    }
    if (extension == ".ogg") {
        return SF_FORMAT_OGG;
    }
    return 0;
}

// The libsndfile format for the file's extension and the depth of its samples.
int FormatFor(const std::filesystem::path& path, BitDepth depth) {
    const int type = TypeFor(path);
    if (type == 0) {
        throw AudioFileError(path, "拡張子が .wav、.flac、.ogg のどれでもありません。");
    }
    if (type == SF_FORMAT_OGG) {
        if (depth != BitDepth::Pcm16) {
            throw AudioFileError(path, "24ビットで保存できるのは WAV と FLAC だけです。");
        }
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    }
    return type | (depth == BitDepth::Pcm24 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16);
}

// A sample in -1..1 as a signed one of `kBits` bits, louder ones clipped, as libsndfile makes
// a WAV file's samples of floats: rounded to 32 bits (to the nearest, ties to even), then its
// high `kBits` bits. That is the floor of the sample in steps of `kBits` bits and half a 32-bit
// step (a tie goes to the even 32-bit value, never across a coarser step), which doubles hold
// exactly; so no call to round each sample.
template <int kBits> std::int32_t HighBits(float sample) {
    constexpr double kFullScale = 1 << (kBits - 1);
    constexpr double kHalf32BitStep = 0.5 / static_cast<double>(1u << (32 - kBits));
    const double steps = static_cast<double>(sample) * kFullScale + kHalf32BitStep;
    if (!(steps < kFullScale)) {
        return static_cast<std::int32_t>(kFullScale) - 1;
    }
    if (steps < -kFullScale) {
        return -static_cast<std::int32_t>(kFullScale);
    }
    const auto truncated = static_cast<std::int32_t>(steps);
    return truncated > steps ? truncated - 1 : truncated;
}

std::uint64_t BytesPerSample(BitDepth depth) {
    return depth == BitDepth::Pcm24 ? 3 : 2;
}

// Why a libsndfile call failed, in the words of every other save: its own texts are English
// and often say nothing ("Unspecified internal error."), while the system call below it has
// set errno (cleared before the call, so an old value is never taken).
std::string LibraryFailureReason() {
    return errno != 0 ? SaveResult::SystemError(errno).Reason()
                      : "ファイルを書き込めませんでした。";
}

} // namespace

bool AudioFileWriter::IsAudioFileName(const std::filesystem::path& path) {
    return TypeFor(path) != 0;
}

AudioFileWriter::AudioFileWriter(const std::filesystem::path& path, int sampleRate, int channels,
                                 BitDepth depth)
    : path_(path), coding_(TypeFor(path) == SF_FORMAT_OGG ? Coding::Float
                           : depth == BitDepth::Pcm24     ? Coding::Int32
                                                          : Coding::Int16),
      channels_(channels) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = FormatFor(path, depth);
    target_ = std::make_unique<AtomicFile>(path);
    if (!target_->Status()) {
        throw AudioFileError(path, target_->Status().Reason());
    }
    // libsndfile keeps the descriptor open (it seeks back to finish a header); the target
    // closes it.
    errno = 0;
    file_ = sf_open_fd(target_->Descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (file_ == nullptr) {
        const std::string reason = LibraryFailureReason();
        target_.reset();
        throw AudioFileError(path, reason);
    }
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV) {
        frameLimit_ =
            kWavDataLimit / (BytesPerSample(depth) * static_cast<std::uint64_t>(channels));
    }
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioFileWriter::~AudioFileWriter() {
    Discard();
}

void AudioFileWriter::Write(const float* samples, std::size_t frames) {
    encoded_.resize(frames * EncodedFrameBytes());
    Encode(samples, frames, encoded_.data());
    WriteEncoded(encoded_.data(), frames);
}

std::size_t AudioFileWriter::EncodedFrameBytes() const {
    const std::size_t sampleBytes = coding_ == Coding::Int16   ? sizeof(std::int16_t)
                                    : coding_ == Coding::Int32 ? sizeof(std::int32_t)
                                                               : sizeof(float);
    return sampleBytes * static_cast<std::size_t>(channels_);
}

void AudioFileWriter::Encode(const float* samples, std::size_t frames, std::byte* out) const {
    const std::size_t count = frames * static_cast<std::size_t>(channels_);
    switch (coding_) {
    case Coding::Int16:
        for (std::size_t i = 0; i < count; ++i) {
            const auto sample = static_cast<std::int16_t>(HighBits<16>(samples[i]));
            std::memcpy(out + i * sizeof sample, &sample, sizeof sample);
        }
        break;
    case Coding::Int32:
        for (std::size_t i = 0; i < count; ++i) {
            // libsndfile takes 24-bit samples in the high bits of 32.
            const std::int32_t sample = HighBits<24>(samples[i]) * 256;
            std::memcpy(out + i * sizeof sample, &sample, sizeof sample);
        }
        break;
    case Coding::Float:
        std::memcpy(out, samples, count * sizeof(float));
        break;
    }
}

void AudioFileWriter::WriteEncoded(const std::byte* encoded, std::size_t frames) {
    if (file_ == nullptr) {
        throw AudioFileError(path_, "書き出しを中止したファイルです。");
    }
    if (frames > frameLimit_ - framesWritten_) {
        Discard();
        throw AudioFileError(path_, "WAVファイルには長すぎる曲です。");
    }
    framesWritten_ += frames;
    const auto count = static_cast<sf_count_t>(frames);
    errno = 0;
    if (WriteFrames(encoded, count) != count) {
        const std::string reason = LibraryFailureReason();
        Discard();
        throw AudioFileError(path_, reason);
    }
    if (framesWritten_ - framesSynced_ >= kWritebackFrames) {
        ::sync_file_range(target_->Descriptor(), 0, 0, SYNC_FILE_RANGE_WRITE);
        framesSynced_ = framesWritten_;
    }
}

std::int64_t AudioFileWriter::WriteFrames(const std::byte* encoded, std::int64_t frames) {
    // Encoded samples sit at the start of memory allocated for them, aligned for any sample.
    switch (coding_) {
    case Coding::Int16:
        return sf_writef_short(file_, reinterpret_cast<const short*>(encoded), frames);
    case Coding::Int32:
        return sf_writef_int(file_, reinterpret_cast<const int*>(encoded), frames);
    case Coding::Float:
        return sf_writef_float(file_, reinterpret_cast<const float*>(encoded), frames);
    }
    return 0;
}

void AudioFileWriter::Commit() {
    if (file_ == nullptr) {
        throw AudioFileError(path_, "書き出しを中止したファイルです。");
    }
    errno = 0;
    sf_write_sync(file_);
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (closed != 0) {
        const std::string reason = LibraryFailureReason();
        Discard();
        throw AudioFileError(path_, reason);
    }
    const SaveResult placed = target_->Commit();
    target_.reset();
    if (!placed) {
        throw AudioFileError(path_, placed.Reason());
    }
}

void AudioFileWriter::Discard() {
    if (file_ != nullptr) {
        sf_close(file_);
        file_ = nullptr;
    }
    target_.reset();
}

std::optional<std::chrono::milliseconds> AudioFileLength(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        return std::nullopt;
    }
    sf_close(file);
    if (info.samplerate <= 0) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(info.frames * 1000 / info.samplerate);
}

} // namespace platform
