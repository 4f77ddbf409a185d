/*
 * Turns the song's swing, mute, solo and per-hit velocities into a block of tagged chunks with a
 * checksum, and back. Reading checks the whole block against its CRC before it decodes any chunk,
 * so a damaged block yields nothing rather than some of its values; writing builds the block in
 * memory, sums it and hands it to the archive in one piece. ExtensionOfSongData and ApplyExtension
 * carry the values between a SongExtension and the shared song data. ApplyExtension needs the
 * patterns registered first, because it looks each velocity's pattern up by id.
 */
#include "songdata/SongExtension.h"

#include "platform/io/Archive.h"
#include "songdata/Pattern.h"
#include "songdata/PatternRegistry.h"
#include "songdata/SongData.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

using Tag = std::array<std::uint8_t, 4>;

constexpr Tag kMagic = {'V', 'R', 'L', 'X'};
constexpr Tag kSwingTag = {'S', 'W', 'N', 'G'};
constexpr Tag kMuteTag = {'M', 'U', 'T', 'E'};
constexpr Tag kSoloTag = {'S', 'O', 'L', 'O'};
constexpr Tag kVelocityTag = {'V', 'E', 'L', 'O'};

// The sizes are 64 bits wide so that adding one to a 32-bit length from the file cannot wrap.
constexpr std::uint64_t kChunkHeadSize = 8; // tag and length
constexpr std::uint64_t kCrcSize = 4;

// The CRC-32 table of the reflected polynomial 0xEDB88320.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < table.size(); ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit) {
            // One step divides by one bit, lowest bit first. For n = 0x80 the first seven steps
            // only shift it down to 1, and the eighth gives 0xEDB88320, which is table[0x80].
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

void AppendUInt32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    // The low byte goes first whatever the machine's byte order: 0x12345678 becomes 78 56 34 12.
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void AppendInt32(std::vector<std::uint8_t>& bytes, std::int32_t value) {
    AppendUInt32(bytes, static_cast<std::uint32_t>(value));
}

std::uint32_t UInt32At(const std::uint8_t* bytes) {
    // Each byte is widened to unsigned 32 bits before its shift; as a plain int, a top byte of
    // 0x80 or more would be shifted into the sign bit.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Reads the block's bytes from the archive, summing them into the CRC as they come.
class BlockReader {
public:
    explicit BlockReader(platform::Archive& archive) : archive_(archive) {}

    Tag ReadTag() {
        Tag tag;
        Read(tag.data(), tag.size());
        return tag;
    }
    std::uint32_t ReadUInt32() {
        std::uint8_t bytes[4];
        Read(bytes, sizeof bytes);
        return UInt32At(bytes);
    }
    // `size` must fit in the bytes left.
    std::vector<std::uint8_t> ReadPayload(std::uint32_t size) {
        std::vector<std::uint8_t> payload(size);
        Read(payload.data(), payload.size());
        return payload;
    }
    std::uint32_t Crc() const { return crc_; }

private:
    void Read(std::uint8_t* data, std::size_t size) {
        archive_.ReadRaw(data, size);
        // The sum so far is passed back in as the start value, so separate reads give the same CRC
        // as one pass over all the bytes.
        crc_ = Crc32({data, size}, crc_);
    }

    platform::Archive& archive_;
    std::uint32_t crc_ = 0;
};

// The int32 values of a payload; nullopt when its size is not a whole number of them.
std::optional<std::vector<std::int32_t>> PayloadNumbers(const std::vector<std::uint8_t>& payload) {
    if (payload.size() % 4 != 0) {
        return std::nullopt;
    }
    std::vector<std::int32_t> numbers;
    numbers.reserve(payload.size() / 4);
    for (std::size_t at = 0; at < payload.size(); at += 4) {
        numbers.push_back(static_cast<std::int32_t>(UInt32At(payload.data() + at)));
    }
    return numbers;
}

// The entries of a payload of a count and `count` entries of `width` numbers; nullopt when the
// payload holds anything else.
std::optional<std::vector<std::int32_t>> CountedEntries(const std::vector<std::uint8_t>& payload,
                                                        std::size_t width) {
    std::optional<std::vector<std::int32_t>> numbers = PayloadNumbers(payload);
    // The sign is checked before the cast, which would turn a negative count into a huge one. The
    // count must account for the payload exactly: with width 4, a count of 2 needs 9 numbers in
    // all, itself included.
    if (!numbers || numbers->empty() || (*numbers)[0] < 0 ||
        static_cast<std::size_t>((*numbers)[0]) * width != numbers->size() - 1) {
        return std::nullopt;
    }
    // Without the count the first entry starts at 0, so callers can step by `width`.
    numbers->erase(numbers->begin());
    return numbers;
}

std::optional<Swing> DecodeSwing(const std::vector<std::uint8_t>& payload) {
    const std::optional<std::vector<std::int32_t>> numbers = PayloadNumbers(payload);
    if (!numbers || numbers->size() != 2) {
        return std::nullopt;
    }
    const Swing swing{(*numbers)[0], (*numbers)[1]};
    return IsValidSwing(swing) ? std::optional(swing) : std::nullopt;
}

// The notes 0..127 of a note list; others are left out.
NoteSet DecodeNotes(const std::vector<std::uint8_t>& payload) {
    // A set, so a note listed twice counts once. A malformed list gives the empty set.
    NoteSet notes;
    for (const std::int32_t note :
         CountedEntries(payload, 1).value_or(std::vector<std::int32_t>{})) {
        if (note >= 0 && note < static_cast<std::int32_t>(notes.size())) {
            notes.set(static_cast<std::size_t>(note));
        }
    }
    return notes;
}

// The entries with a slot, a note and a velocity in range; others are left out.
std::vector<SongExtension::Velocity> DecodeVelocities(const std::vector<std::uint8_t>& payload) {
    const std::vector<std::int32_t> numbers =
        CountedEntries(payload, 4).value_or(std::vector<std::int32_t>{});
    std::vector<SongExtension::Velocity> velocities;
    for (std::size_t at = 0; at < numbers.size(); at += 4) {
        const SongExtension::Velocity entry{numbers[at], numbers[at + 1], numbers[at + 2],
                                            numbers[at + 3]};
        // The pattern id is not checked here, since only the registry can tell whether it exists;
        // ApplyExtension does that. The upper limit on the note lets it be cast to uint16 there
        // without loss.
        if (entry.slot >= 0 && entry.slot < kSlotCount && entry.note >= 0 &&
            entry.note <= std::numeric_limits<std::uint16_t>::max() &&
            entry.velocity >= kMinVelocity && entry.velocity <= kMaxVelocity) {
            velocities.push_back(entry);
        }
    }
    return velocities;
}

// Puts one chunk into `extension`: a known one replaces what an earlier one of its tag said.
void DecodeChunk(ExtensionChunk chunk, SongExtension& extension) {
    // A malformed known chunk still replaces the earlier one of its tag, with the default: a good
    // SWNG followed by a bad one leaves the swing straight. Foreign chunks, by contrast,
    // accumulate, even with equal tags.
    if (chunk.tag == kSwingTag) {
        extension.swing = DecodeSwing(chunk.payload).value_or(Swing{});
    } else if (chunk.tag == kMuteTag) {
        extension.muted = DecodeNotes(chunk.payload);
    } else if (chunk.tag == kSoloTag) {
        extension.soloed = DecodeNotes(chunk.payload);
    } else if (chunk.tag == kVelocityTag) {
        extension.velocities = DecodeVelocities(chunk.payload);
    } else {
        extension.foreignChunks.push_back(std::move(chunk));
    }
}

void AppendChunk(std::vector<std::uint8_t>& block, const Tag& tag,
                 const std::vector<std::uint8_t>& payload) {
    block.insert(block.end(), tag.begin(), tag.end());
    AppendUInt32(block, static_cast<std::uint32_t>(payload.size()));
    block.insert(block.end(), payload.begin(), payload.end());
}

std::vector<std::uint8_t> NotesPayload(const NoteSet& notes) {
    std::vector<std::uint8_t> payload;
    // The count comes first, as CountedEntries expects, then the notes in ascending order: notes
    // 36 and 42 become the numbers 2, 36, 42, which is 12 bytes.
    AppendInt32(payload, static_cast<std::int32_t>(notes.count()));
    for (std::size_t note = 0; note < notes.size(); ++note) {
        if (notes.test(note)) {
            AppendInt32(payload, static_cast<std::int32_t>(note));
        }
    }
    return payload;
}

// The chunks of `extension` that hold something, in the order they are written.
std::vector<ExtensionChunk> ChunksOf(const SongExtension& extension) {
    std::vector<ExtensionChunk> chunks;
    // A straight swing is left out whatever its unit, so a straight swing on eighths loads again
    // with the default unit 16.
    if (!extension.swing.IsStraight()) {
        std::vector<std::uint8_t> payload;
        AppendInt32(payload, extension.swing.percent);
        AppendInt32(payload, extension.swing.unit);
        chunks.push_back({kSwingTag, std::move(payload)});
    }
    if (extension.muted.any()) {
        chunks.push_back({kMuteTag, NotesPayload(extension.muted)});
    }
    if (extension.soloed.any()) {
        chunks.push_back({kSoloTag, NotesPayload(extension.soloed)});
    }
    if (!extension.velocities.empty()) {
        std::vector<std::uint8_t> payload;
        AppendInt32(payload, static_cast<std::int32_t>(extension.velocities.size()));
        for (const SongExtension::Velocity& entry : extension.velocities) {
            // DecodeVelocities fills its entries by position, so this order must stay the same as
            // the one there.
            for (const std::int32_t number :
                 {entry.patternId, entry.slot, entry.note, entry.velocity}) {
                AppendInt32(payload, number);
            }
        }
        chunks.push_back({kVelocityTag, std::move(payload)});
    }
    chunks.insert(chunks.end(), extension.foreignChunks.begin(), extension.foreignChunks.end());
    return chunks;
}

} // namespace

bool SongExtension::IsEmpty() const {
    // These conditions mirror those in ChunksOf: the block is empty exactly when no chunk would be
    // written. A new kind of chunk has to be added in both places.
    return swing.IsStraight() && muted.none() && soloed.none() && velocities.empty() &&
           foreignChunks.empty();
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
    // Undoes the inversion that ended the previous call, so Crc32(b, Crc32(a)) equals the CRC of a
    // followed by b. A start value of 0 becomes the usual all-ones register.
    crc = ~crc;
    for (const std::uint8_t byte : bytes) {
        crc = kCrcTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    }
    return ~crc;
}

std::optional<SongExtension> ReadExtensionBlock(platform::Archive& archive) {
    // The smallest block: magic, count, CRC.
    if (archive.RemainingBytes() < kMagic.size() + 4 + kCrcSize) {
        return std::nullopt;
    }
    BlockReader in(archive);
    if (in.ReadTag() != kMagic) {
        return std::nullopt;
    }
    const std::uint32_t count = in.ReadUInt32();
    // Each chunk is checked against the bytes left before it is read, so a count or length
    // beyond the file allocates nothing.
    std::vector<ExtensionChunk> chunks;
    // A count larger than the file can hold ends at the first check that fails. Every chunk needs
    // at least its 8-byte head, and the 4 bytes of the CRC must still follow.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (archive.RemainingBytes() < kChunkHeadSize + kCrcSize) {
            return std::nullopt;
        }
        ExtensionChunk chunk;
        chunk.tag = in.ReadTag();
        const std::uint32_t size = in.ReadUInt32();
        // The sum is formed in 64 bits: a length of 0xFFFFFFFF gives 0x100000003 and is refused,
        // where 32 bits would wrap to 3 and let it through.
        if (archive.RemainingBytes() < size + kCrcSize) {
            return std::nullopt;
        }
        chunk.payload = in.ReadPayload(size);
        chunks.push_back(std::move(chunk));
    }
    // The stored CRC is not part of its own sum, so it is read straight from the archive and not
    // through `in`.
    const std::uint32_t sum = in.Crc();
    std::uint8_t stored[4];
    archive.ReadRaw(stored, sizeof stored);
    if (UInt32At(stored) != sum) {
        return std::nullopt;
    }
    SongExtension extension;
    for (ExtensionChunk& chunk : chunks) {
        DecodeChunk(std::move(chunk), extension);
    }
    return extension;
}

void WriteExtensionBlock(platform::Archive& archive, const SongExtension& extension) {
    const std::vector<ExtensionChunk> chunks = ChunksOf(extension);
    std::vector<std::uint8_t> block(kMagic.begin(), kMagic.end());
    AppendUInt32(block, static_cast<std::uint32_t>(chunks.size()));
    for (const ExtensionChunk& chunk : chunks) {
        AppendChunk(block, chunk.tag, chunk.payload);
    }
    // The CRC is computed before its bytes are appended, so it covers the magic through the last
    // chunk, the same range the reader sums.
    AppendUInt32(block, Crc32(block));
    archive.WriteRaw(block.data(), block.size());
}

SongExtension ExtensionOfSongData() {
    const Song& song = GetSong();
    SongExtension extension;
    extension.swing = song.swing;
    extension.muted = song.muted;
    extension.soloed = song.soloed;
    extension.foreignChunks = song.foreignChunks;
    // Going through the patterns in the registry's order, and each one's velocities in theirs,
    // lets the same song data give the same bytes each time.
    for (const auto& [key, pattern] : GetPatternRegistry().Patterns()) {
        for (const Pattern::OwnVelocity& own : pattern->OwnVelocities()) {
            extension.velocities.push_back({pattern->id, own.slot, own.note, own.velocity});
        }
    }
    return extension;
}

void ApplyExtension(const SongExtension& extension) {
    // Held to the end, so the play thread cannot meet the new swing with the old velocities. The
    // mutex is recursive, so GetSong can take it again inside.
    SongDataLock lock;
    Song& song = GetSong();
    song.swing.Set(lock, extension.swing);
    song.muted.Set(lock, extension.muted);
    song.soloed.Set(lock, extension.soloed);
    song.foreignChunks = extension.foreignChunks;
    const PatternRegistry& registry = GetPatternRegistry();
    // Velocities are only set, not cleared: a hit that `extension` does not name keeps the one it
    // has.
    for (const SongExtension::Velocity& entry : extension.velocities) {
        // Ids 5 and 65541 share the low 16 bits 5, so a lookup of 65541 can return pattern 5.
        const PatternPtr pattern = registry.FindPattern(entry.patternId);
        // The registry keys patterns by the id's low 16 bits: the id itself must match.
        if (pattern && pattern->id == entry.patternId) {
            pattern->SetVelocity(entry.slot, static_cast<std::uint16_t>(entry.note),
                                 entry.velocity);
        }
    }
}
