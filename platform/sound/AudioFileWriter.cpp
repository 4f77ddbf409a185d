#include "platform/sound/AudioFileWriter.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sndfile.h>
#include <unistd.h>

namespace platform {

namespace {

std::string LowerExtension(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// A WAV file's sizes are 32-bit; this leaves room for its header.
constexpr std::uint64_t kWavDataLimit = 0xFFFFFFFFull - 1024;

// The libsndfile format for the file's extension, 0 for none.
int FormatFor(const std::filesystem::path& path) {
    const std::string extension = LowerExtension(path);
    if (extension == ".wav") {
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    }
    if (extension == ".flac") {
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    }
    if (extension == ".ogg") {
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    }
    return 0;
}

// A new file beside `path` with a name of its own, hidden like the target's partial copy it is.
int CreateTemporaryBeside(const std::filesystem::path& path, std::filesystem::path& temporary) {
    std::mt19937_64 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path.parent_path() /
                    ("." + path.filename().string() + "." + std::to_string(random() % 1000000));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

std::string Failure(const std::filesystem::path& path, const char* reason) {
    return "cannot write " + path.string() + ": " + reason;
}

} // namespace

bool AudioFileWriter::IsAudioFileName(const std::filesystem::path& path) {
    return FormatFor(path) != 0;
}

AudioFileWriter::AudioFileWriter(const std::filesystem::path& path, int sampleRate, int channels)
    : path_(path) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = FormatFor(path);
    if (info.format == 0) {
        throw AudioFileError(Failure(path, "not a .wav, .flac or .ogg file"));
    }
    const int fd = CreateTemporaryBeside(path, temporary_);
    if (fd < 0) {
        throw AudioFileError(Failure(path, std::strerror(errno)));
    }
    file_ = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (file_ == nullptr) {
        ::close(fd);
        ::unlink(temporary_.c_str());
        throw AudioFileError(Failure(path, sf_strerror(nullptr)));
    }
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV) {
        frameLimit_ = kWavDataLimit / static_cast<std::uint64_t>(2 * channels);
    }
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

AudioFileWriter::~AudioFileWriter() {
    Discard();
}

void AudioFileWriter::Write(const float* samples, std::size_t frames) {
    if (file_ == nullptr) {
        throw AudioFileError(Failure(path_, "the file was given up"));
    }
    if (frames > frameLimit_ - framesWritten_) {
        Discard();
        throw AudioFileError(Failure(path_, "too long for a WAV file"));
    }
    framesWritten_ += frames;
    const auto count = static_cast<sf_count_t>(frames);
    if (sf_writef_float(file_, samples, count) != count) {
        const std::string reason = sf_strerror(file_);
        Discard();
        throw AudioFileError(Failure(path_, reason.c_str()));
    }
}

void AudioFileWriter::Commit() {
    if (file_ == nullptr) {
        throw AudioFileError(Failure(path_, "the file was given up"));
    }
    sf_write_sync(file_);
    const int closed = sf_close(file_);
    file_ = nullptr;
    if (closed != 0) {
        Discard();
        throw AudioFileError(Failure(path_, sf_error_number(closed)));
    }
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        Discard();
        throw AudioFileError(Failure(path_, std::strerror(error)));
    }
    temporary_.clear();
}

void AudioFileWriter::Discard() {
    if (file_ != nullptr) {
        sf_close(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

} // namespace platform
