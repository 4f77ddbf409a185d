#include "platform/io/Cp932.h"

#include "platform/io/Archive.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <utility>

namespace platform {

namespace {

// One iconv descriptor per direction and thread, opened on first use.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (IsOpen()) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool IsOpen() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of `in` as it can into `out`; returns iconv's result and leaves errno.
    std::size_t Step(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) {
        return iconv(cd_, const_cast<char**>(&in), &inLeft, &out, &outLeft);
    }
    void ResetState() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t cd_;
};

Converter& OpenConverter(Converter& converter) {
    if (!converter.IsOpen()) {
        throw ArchiveError("CP932 conversion is not available");
    }
    converter.ResetState();
    return converter;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Stand-ins of the bytes that do not decode: U+F700 + byte, in UTF-8 EF 9C 80 .. EF 9F BF.
constexpr char32_t kFirstStandIn = 0xF700;

std::string StandInFor(unsigned char byte) {
    const char32_t standIn = kFirstStandIn + byte;
    return {static_cast<char>(0xE0 | standIn >> 12),
            static_cast<char>(0x80 | (standIn >> 6 & 0x3F)),
            static_cast<char>(0x80 | (standIn & 0x3F))};
}

// The byte that the stand-in at the start of `text` stands for, or nullopt when none is there.
std::optional<unsigned char> StandInAt(std::string_view text) {
    if (text.size() < 3) {
        return std::nullopt;
    }
    const auto first = static_cast<unsigned char>(text[0]);
    const auto second = static_cast<unsigned char>(text[1]);
    const auto third = static_cast<unsigned char>(text[2]);
    if (first != 0xEF || second < 0x9C || second > 0x9F || (third & 0xC0) != 0x80) {
        return std::nullopt;
    }
    return static_cast<unsigned char>((second & 0x03) << 6 | (third & 0x3F));
}

// The characters that other mappings of JIS X 0208 and JIS X 0212 give for these CP932 codes,
// and that Japanese input on Linux types, each with the character CP932 decodes its code to,
// which looks the same.
struct LookAlike {
    std::string_view typed;
    std::string_view cp932;
};
constexpr LookAlike kLookAlikes[] = {
    {"\u301C", "\uFF5E"}, // WAVE DASH: 0x8160 FULLWIDTH TILDE
    {"\u2016", "\u2225"}, // DOUBLE VERTICAL LINE: 0x8161 PARALLEL TO
    {"\u2212", "\uFF0D"}, // MINUS SIGN: 0x817C FULLWIDTH HYPHEN-MINUS
    {"\u00A2", "\uFFE0"}, // CENT SIGN: 0x8191 FULLWIDTH CENT SIGN
    {"\u00A3", "\uFFE1"}, // POUND SIGN: 0x8192 FULLWIDTH POUND SIGN
    {"\u00AC", "\uFFE2"}, // NOT SIGN: 0x81CA FULLWIDTH NOT SIGN
    {"\u2014", "\u2015"}, // EM DASH: 0x815C HORIZONTAL BAR
    {"\u00A6", "\uFFE4"}, // BROKEN BAR: 0xFA55 FULLWIDTH BROKEN BAR
};

const LookAlike* LookAlikeAt(std::string_view text) {
    if (text.empty()) {
        return nullptr;
    }
    for (const LookAlike& lookAlike : kLookAlikes) {
        // The first byte rules out nearly every entry at once.
        if (text[0] == lookAlike.typed[0] && text.starts_with(lookAlike.typed)) {
            return &lookAlike;
        }
    }
    return nullptr;
}

// Runs `text` through `converter`; nullopt when iconv refuses any of it.
std::optional<std::string> Convert(Converter& converter, std::string_view text) {
    // UTF-8 output of CP932 needs at most 3 bytes per input byte; CP932 output of UTF-8 at
    // most 1. The loop still grows the buffer if iconv asks for more.
    std::string result(text.size() * 3 + 4, '\0');
    const char* in = text.data();
    std::size_t inLeft = text.size();
    std::size_t used = 0;
    while (inLeft > 0) {
        char* out = result.data() + used;
        std::size_t outLeft = result.size() - used;
        const std::size_t status = converter.Step(in, inLeft, out, outLeft);
        used = result.size() - outLeft;
        if (status != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno != E2BIG) {
            return std::nullopt; // EILSEQ: not a character; EINVAL: cut off at the end
        }
        result.resize(result.size() * 2);
    }
    result.resize(used);
    return result;
}

std::optional<std::string> FromCp932(std::string_view bytes) {
    thread_local Converter decoder("UTF-8", "CP932");
    return Convert(OpenConverter(decoder), bytes);
}

std::optional<std::string> ToCp932(std::string_view utf8) {
    thread_local Converter encoder("CP932", "UTF-8");
    return Convert(OpenConverter(encoder), utf8);
}

// The text of `bytes` when they decode and encode back to the same bytes; nullopt when not
// (a byte that does not decode, or a character CP932 has under two codes, read from the code
// that Windows does not write).
std::optional<std::string> DecodeExactly(std::string_view bytes) {
    std::optional<std::string> text = FromCp932(bytes);
    if (!text || ToCp932(*text) != bytes) {
        return std::nullopt;
    }
    return text;
}

bool IsLeadByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Decodes `bytes` one character at a time: a byte that does not begin a character that
// decodes exactly becomes its stand-in, and decoding goes on with the next byte.
std::string DecodeEachCharacter(std::string_view bytes) {
    std::string text;
    std::size_t next = 0;
    while (next < bytes.size()) {
        const std::string_view code = bytes.substr(next, IsLeadByte(bytes[next]) ? 2 : 1);
        if (const std::optional<std::string> character = DecodeExactly(code)) {
            text += *character;
            next += code.size();
        } else {
            text += StandInFor(static_cast<unsigned char>(bytes[next]));
            ++next;
        }
    }
    return text;
}

// Appends the CP932 form of `text`, which holds no stand-in and no look-alike; false when CP932
// cannot hold it exactly.
bool AppendExactCp932(std::string_view text, std::string& out) {
    if (IsAscii(text)) {
        out += text;
        return true;
    }
    const std::optional<std::string> encoded = ToCp932(text);
    // iconv maps some characters to a neighbour (U+00A5 to 0x5C); only an exact round trip
    // counts as representable.
    if (!encoded || FromCp932(*encoded) != text) {
        return false;
    }
    out += *encoded;
    return true;
}

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

} // namespace

std::string DecodeCp932(std::string_view bytes) {
    if (IsAscii(bytes)) {
        return std::string(bytes);
    }
    // At once when the whole text decodes exactly, as nearly every text does.
    if (std::optional<std::string> text = DecodeExactly(bytes)) {
        return *std::move(text);
    }
    return DecodeEachCharacter(bytes);
}

std::optional<std::string> EncodeCp932(std::string_view utf8) {
    if (IsAscii(utf8)) {
        return std::string(utf8);
    }
    // The text goes to iconv in runs between stand-ins, with the look-alikes replaced; bytes
    // that are no UTF-8 stay in the runs, where iconv refuses them.
    std::string encoded;
    std::string run;
    std::size_t next = 0;
    while (next < utf8.size()) {
        const std::string_view rest = utf8.substr(next);
        if (const std::optional<unsigned char> byte = StandInAt(rest)) {
            if (!AppendExactCp932(run, encoded)) {
                return std::nullopt;
            }
            run.clear();
            encoded += static_cast<char>(*byte);
            next += 3;
        } else if (const LookAlike* lookAlike = LookAlikeAt(rest)) {
            run += lookAlike->cp932;
            next += lookAlike->typed.size();
        } else {
            // Up to where the next stand-in or look-alike may begin: a byte that leads a 2- or
            // 3-byte sequence.
            const auto lead = std::find_if(rest.begin() + 1, rest.end(), [](char c) {
                return static_cast<unsigned char>(c) >= 0xC2;
            });
            const auto plain = static_cast<std::size_t>(lead - rest.begin());
            run += rest.substr(0, plain);
            next += plain;
        }
    }
    if (!AppendExactCp932(run, encoded)) {
        return std::nullopt;
    }
    return encoded;
}

bool IsCp932Representable(std::string_view utf8) {
    return EncodeCp932(utf8).has_value();
}

std::optional<std::string> FirstCharacterCp932CannotHold(std::string_view typed) {
    std::size_t start = 0;
    while (start < typed.size()) {
        std::size_t end = start + 1;
        while (end < typed.size() && IsContinuationByte(typed[end])) {
            ++end;
        }
        const std::string_view character = typed.substr(start, end - start);
        if (StandInAt(character) || !IsCp932Representable(character)) {
            return std::string(character);
        }
        start = end;
    }
    return std::nullopt;
}

} // namespace platform
