/*
 * Parses a MIDI file in one forward pass, from the header chunk through as many track chunks as
 * the header announces, into one MidiFileContent. Parser takes chunk headers from FileReader and
 * events from a TrackReader, which counts down the bytes of its chunk over the same archive. Both
 * move one shared read position, so every chunk and event has to be consumed in full before the
 * next is read. A broken rule ends the parse through Refuse, and ReadMidiFile turns archive errors
 * into the same exception type.
 */
#include "playback/MidiFileReader.h"

#include "platform/io/Archive.h"
#include "platform/io/Cp932.h"
#include "platform/io/ReadFailure.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

constexpr char kNotMidi[] = "MIDIファイルではありません。";
constexpr char kTruncated[] = "ファイルが途中で切れています。";
constexpr char kBadHeader[] = "MIDIファイルのヘッダが壊れています。";
constexpr char kChunkPastEnd[] = "チャンクの長さがファイルの終わりを越えています。";
constexpr char kEventPastTrack[] = "イベントがトラックの終わりを越えています。";
constexpr char kNoStatus[] = "トラックの最初のイベントにステータスがありません。";
constexpr char kLongNumber[] = "可変長の数値が4バイトを越えています。";
constexpr char kTooManyEvents[] = "イベントが多すぎます（100万個まで）。";
constexpr char kZeroDivision[] = "四分音符の分解能が0になっています。";
constexpr char kSmpte[] = "SMPTE形式の時間のMIDIファイルには対応していません。";
constexpr char kFormat2[] =
    "フォーマット2（独立したパターンの集まり）のMIDIファイルには対応していません。";
constexpr char kUnknownFormat[] = "未知のフォーマットのMIDIファイルです。";
constexpr char kBadEvent[] = "壊れたイベントがあります。";

constexpr std::uint8_t kMetaEvent = 0xFF;
constexpr std::uint8_t kSysEx = 0xF0;
constexpr std::uint8_t kSysExContinued = 0xF7;
constexpr std::uint8_t kMetaTrackName = 0x03;
constexpr std::uint8_t kMetaEndOfTrack = 0x2F;
constexpr std::uint8_t kMetaTempo = 0x51;
constexpr std::uint8_t kMetaTimeSignature = 0x58;
constexpr int kMaxQuantityBytes = 4;

// Being noreturn, it lets a function such as Quantity end in a refusal without a return value.
[[noreturn]] void Refuse(const char* reason) {
    throw MidiFileError(reason);
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // 0x80 to 0xBF only continue a character, 0xC0 and 0xC1 would be overlong forms, and above
        // 0xF4 lies beyond Unicode. The CP932 bytes 82 A0 fail here on 0x82, while the UTF-8 bytes
        // E3 81 82 pass as one character of three. The length is tested before the continuation
        // bytes are touched.
        if ((lead >= 0x80 && lead < 0xC2) || lead > 0xF4 || i + length > text.size()) {
            return false;
        }
        for (int k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// A track name as the program shows it: UTF-8 as it is, anything else read as CP932, the code
// page of the files Japanese software writes.
std::string NameText(const std::string& bytes) {
    return IsValidUtf8(bytes) ? bytes : platform::DecodeCp932(bytes);
}

// Big-endian reads from the archive, for the chunk headers.
class FileReader {
public:
    explicit FileReader(platform::Archive& in) : in_(in) {}

    std::uint64_t Remaining() const { return in_.RemainingBytes(); }

    std::uint32_t Number(int bytes) {
        // The buffer limits a number to four bytes. The bytes 01 E0 give 1 << 8 | 0xE0, which is
        // 480.
        std::array<std::uint8_t, 4> read{};
        in_.ReadRaw(read.data(), static_cast<std::size_t>(bytes));
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            value = value << 8 | read[static_cast<std::size_t>(i)];
        }
        return value;
    }

    std::array<char, 4> ChunkType() {
        std::array<char, 4> type{};
        in_.ReadRaw(reinterpret_cast<std::uint8_t*>(type.data()), type.size());
        return type;
    }

    void Skip(std::uint64_t size) {
        // Skipped bytes are read and dropped in pieces, so a long chunk needs no buffer of its own
        // size: 5000 bytes go as 4096 and 904.
        std::array<std::uint8_t, 4096> scratch{};
        while (size > 0) {
            const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(size, 4096));
            in_.ReadRaw(scratch.data(), piece);
            size -= piece;
        }
    }

    void Read(std::uint8_t* data, std::size_t size) { in_.ReadRaw(data, size); }

private:
    platform::Archive& in_;
};

// The bytes of one track chunk: a read past its end is refused.
class TrackReader {
public:
    // The caller has already checked the length against the rest of the file, so staying within
    // the chunk also means staying within the file.
    TrackReader(FileReader& file, std::uint64_t length) : file_(file), left_(length) {}

    bool AtEnd() const { return left_ == 0; }
    std::uint64_t Left() const { return left_; }

    std::uint8_t Byte() {
        Take(1);
        std::uint8_t byte = 0;
        file_.Read(&byte, 1);
        return byte;
    }

    // A variable-length quantity: seven bits a byte, at most four bytes.
    std::uint32_t Quantity() {
        std::uint32_t value = 0;
        for (int i = 0; i < kMaxQuantityBytes; ++i) {
            const std::uint8_t byte = Byte();
            // The first byte is the most significant: 0x81 0x00 gives 1 << 7 | 0, which is 128.
            // Four bytes make 28 bits, so the value cannot overflow.
            value = value << 7 | (byte & 0x7F);
            if ((byte & 0x80) == 0) {
                return value;
            }
        }
        // Reached when the fourth byte still announces another one.
        Refuse(kLongNumber);
    }

    // `size` bytes, which the chunk holds.
    std::string Text(std::uint32_t size) {
        // Taken before the string is made, so a false length is refused instead of allocated.
        Take(size);
        std::string text(size, '\0');
        file_.Read(reinterpret_cast<std::uint8_t*>(text.data()), size);
        return text;
    }

    void Skip(std::uint64_t size) {
        Take(size);
        file_.Skip(size);
    }

private:
    void Take(std::uint64_t size) {
        // Comparing before subtracting keeps left_ from wrapping below zero, and a refused read
        // leaves the file position alone.
        if (size > left_) {
            Refuse(kEventPastTrack);
        }
        left_ -= size;
    }

    FileReader& file_;
    std::uint64_t left_;
};

// Data bytes of a channel message with `status`: one for program change and channel pressure,
// two for the others.
int DataBytes(std::uint8_t status) {
    // The low four bits are the channel and do not affect the size: 0xC9 takes one byte, 0x99 two.
    const int kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

class Parser {
public:
    explicit Parser(platform::Archive& in) : file_(in) {}

    MidiFileContent Read() {
        ReadHeader();
        // The header's count decides how many tracks are read; chunks after the last of them are
        // left unread, and a count of zero gives empty content.
        for (std::uint16_t track = 0; track < trackCount_; ++track) {
            ReadTrack(track);
        }
        // Each track is in time order; the tracks are merged keeping that order within a tick.
        const auto byTick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
        // Notes were appended track by track, so a stable sort leaves those of one tick in track
        // order.
        std::ranges::stable_sort(content_.notes, byTick);
        std::ranges::stable_sort(content_.tempos, byTick);
        std::ranges::stable_sort(content_.meters, byTick);
        return std::move(content_);
    }

private:
    void ReadHeader() {
        // A chunk header is four bytes of type and four of length.
        if (file_.Remaining() < 8) {
            Refuse(kNotMidi);
        }
        if (file_.ChunkType() != std::array<char, 4>{'M', 'T', 'h', 'd'}) {
            Refuse(kNotMidi);
        }
        const std::uint32_t length = file_.Number(4);
        // Three 16-bit numbers follow, and a shorter length would also make length - 6 wrap
        // around.
        if (length < 6) {
            Refuse(kBadHeader);
        }
        if (length > file_.Remaining()) {
            Refuse(kChunkPastEnd);
        }
        content_.format = static_cast<std::uint16_t>(file_.Number(2));
        trackCount_ = static_cast<std::uint16_t>(file_.Number(2));
        const auto division = static_cast<std::uint16_t>(file_.Number(2));
        file_.Skip(length - 6); // a later version of the format may say more
        if (content_.format == 2) {
            Refuse(kFormat2);
        }
        if (content_.format > 2) {
            Refuse(kUnknownFormat);
        }
        // With the top bit set, the number divides SMPTE frames and says nothing about quarter
        // notes.
        if ((division & 0x8000) != 0) {
            Refuse(kSmpte);
        }
        // The import divides by this number.
        if (division == 0) {
            Refuse(kZeroDivision);
        }
        content_.ticksPerQuarter = division;
    }

    // Reads chunks until a track chunk begins and returns its length; chunks of other types,
    // which the format allows, are read past.
    std::uint32_t NextTrackLength() {
        for (;;) {
            // A track is still due here, so a file that ends between chunks counts as cut short.
            if (file_.Remaining() < 8) {
                Refuse(kTruncated);
            }
            const std::array<char, 4> type = file_.ChunkType();
            const std::uint32_t length = file_.Number(4);
            // Checked for skipped chunks too; each round consumes at least the eight header bytes,
            // so the search ends with the file.
            if (length > file_.Remaining()) {
                Refuse(kChunkPastEnd);
            }
            if (type == std::array<char, 4>{'M', 'T', 'r', 'k'}) {
                return length;
            }
            file_.Skip(length);
        }
    }

    void ReadTrack(std::uint16_t track) {
        TrackReader in(file_, NextTrackLength());
        // Tracks are read in order, so the new entry gets the index `track`, which ReadMetaEvent
        // relies on.
        content_.trackNames.emplace_back();
        std::uint64_t tick = 0;
        std::uint8_t runningStatus = 0;
        bool ended = false;
        while (!ended && !in.AtEnd()) {
            CountEvent();
            // Deltas add up to an absolute tick, which makes notes of different tracks comparable.
            tick += in.Quantity();
            std::uint8_t status = in.Byte();
            std::uint8_t firstData = 0;
            bool haveFirstData = false;
            // A byte below 0x80 is data, so the event reuses the last channel status. After 99 24
            // 64, the bytes 00 26 50 mean delta 0, status 0x99, note 0x26 and velocity 0x50.
            if (status < 0x80) {
                // Zero can stand for no status yet, because a real one is at least 0x80.
                if (runningStatus == 0) {
                    Refuse(kNoStatus);
                }
                firstData = status;
                haveFirstData = true;
                status = runningStatus;
            }
            if (status < 0xF0) {
                runningStatus = status;
                // The first data byte is read here only if it was not already taken in place of a
                // status.
                ReadChannelMessage(in, track, tick, status, haveFirstData ? firstData : Data(in));
            } else if (status == kMetaEvent) {
                ended = ReadMetaEvent(in, track, tick);
            } else if (status == kSysEx || status == kSysExContinued) {
                in.Skip(in.Quantity());
            } else {
                Refuse(kBadEvent); // a system message that has no place in a file
            }
        }
        // A track without an end event still counts, with the tick of its last event.
        content_.endTick = std::max(content_.endTick, tick);
        // Leaves the file at the next chunk header.
        in.Skip(in.Left()); // what follows the end of the track is not part of it
    }

    static std::uint8_t Data(TrackReader& in) {
        const std::uint8_t byte = in.Byte();
        // Refusing a status byte here also keeps notes and velocities within 0 to 127.
        if (byte >= 0x80) {
            Refuse(kBadEvent);
        }
        return byte;
    }

    void ReadChannelMessage(TrackReader& in, std::uint16_t track, std::uint64_t tick,
                            std::uint8_t status, std::uint8_t first) {
        // The single data byte has already been read as `first`.
        if (DataBytes(status) == 1) {
            return;
        }
        const std::uint8_t second = Data(in);
        // Status 0x99 is a note-on for channel 9, counted from 0. Other messages, note-offs among
        // them, are dropped once their bytes are consumed.
        if ((status & 0xF0) == 0x90 && second > 0) {
            content_.notes.push_back(
                {tick, track, static_cast<std::uint8_t>(status & 0x0F), first, second});
        }
    }

    // Returns true at the end of the track.
    bool ReadMetaEvent(TrackReader& in, std::uint16_t track, std::uint64_t tick) {
        const std::uint8_t type = in.Byte();
        // Each way out below has to consume exactly this many bytes, or the next event would be
        // read from the middle of this one.
        const std::uint32_t length = in.Quantity();
        if (type == kMetaEndOfTrack) {
            in.Skip(length);
            return true;
        }
        // A later name is skipped at the bottom, but an empty first one leaves room for the next.
        if (type == kMetaTrackName && content_.trackNames[track].empty()) {
            content_.trackNames[track] = NameText(in.Text(length));
            return false;
        }
        // A shorter event is skipped as unknown; a longer one is consumed whole, and its first
        // three bytes count.
        if (type == kMetaTempo && length >= 3) {
            const std::string bytes = in.Text(length);
            // The casts keep a signed char above 0x7F from spreading its sign bits. 07 A1 20 gives
            // 500000.
            const std::uint32_t micros = static_cast<std::uint8_t>(bytes[0]) << 16 |
                                         static_cast<std::uint8_t>(bytes[1]) << 8 |
                                         static_cast<std::uint8_t>(bytes[2]);
            // Zero is dropped because the import divides by it to get beats per minute.
            if (micros > 0) {
                content_.tempos.push_back({tick, micros});
            }
            return false;
        }
        if (type == kMetaTimeSignature && length >= 2) {
            const std::string bytes = in.Text(length);
            const auto numerator = static_cast<std::uint8_t>(bytes[0]);
            // A bar of no beats would have no length, and the import's walk from bar to bar could
            // not advance.
            if (numerator > 0) {
                content_.meters.push_back({tick, numerator, static_cast<std::uint8_t>(bytes[1])});
            }
            return false;
        }
        in.Skip(length);
        return false;
    }

    void CountEvent() {
        // The count runs over all tracks: event 1000000 is accepted, the next one refused.
        if (++events_ > kMaxMidiEvents) {
            Refuse(kTooManyEvents);
        }
    }

    FileReader file_;
    MidiFileContent content_;
    std::uint16_t trackCount_ = 0;
    std::size_t events_ = 0;
};

} // namespace

MidiFileContent ReadMidiFile(platform::Archive& in) {
    // A MidiFileError raised by Refuse passes this catch unchanged.
    try {
        return Parser(in).Read();
    } catch (const platform::ArchiveError& failure) {
        // The chunk lengths were checked against the file; it shrank, or could not be read.
        if (failure.ErrorNumber() != 0) {
            throw MidiFileError(platform::ReadFailureReason({}, failure.ErrorNumber()));
        }
        throw MidiFileError(kTruncated);
    }
}

MidiFileContent ReadMidiFile(const std::filesystem::path& path) {
    // Made outside the try block so that the archive outlives it, and so that only failures to
    // open are reported with the path.
    std::optional<platform::Archive> in;
    try {
        in.emplace(platform::Archive::LoadFromFile(path));
    } catch (const platform::ArchiveError& failure) {
        throw MidiFileError(platform::ReadFailureReason(path, failure.ErrorNumber()));
    }
    return ReadMidiFile(*in);
}
