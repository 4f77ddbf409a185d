#include "platform/io/Cp932.h"

#include "platform/io/Archive.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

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

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// Runs `text` through `converter`. When `replaceInvalid`, a byte iconv refuses becomes U+FFFD
// and conversion goes on after it; otherwise the first refusal gives nullopt.
std::optional<std::string> Convert(Converter& converter, std::string_view text,
                                   bool replaceInvalid) {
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
        if (errno == E2BIG) {
            result.resize(result.size() * 2);
        } else if (replaceInvalid && (errno == EILSEQ || errno == EINVAL)) {
            // EILSEQ: not a character; EINVAL: a lead byte cut off at the end.
            if (result.size() - used < kReplacement.size()) {
                result.resize(result.size() * 2);
            }
            result.replace(used, kReplacement.size(), kReplacement);
            used += kReplacement.size();
            ++in;
            --inLeft;
            converter.ResetState();
        } else {
            return std::nullopt;
        }
    }
    result.resize(used);
    return result;
}

} // namespace

std::string DecodeCp932(std::string_view bytes) {
    if (IsAscii(bytes)) {
        return std::string(bytes);
    }
    thread_local Converter decoder("UTF-8", "CP932");
    return *Convert(OpenConverter(decoder), bytes, true);
}

std::optional<std::string> EncodeCp932(std::string_view utf8) {
    if (IsAscii(utf8)) {
        return std::string(utf8);
    }
    thread_local Converter encoder("CP932", "UTF-8");
    std::optional<std::string> encoded = Convert(OpenConverter(encoder), utf8, false);
    // iconv maps some characters to a neighbour (U+00A5 to 0x5C); only an exact round trip
    // counts as representable.
    if (!encoded || DecodeCp932(*encoded) != utf8) {
        return std::nullopt;
    }
    return encoded;
}

bool IsCp932Representable(std::string_view utf8) {
    return EncodeCp932(utf8).has_value();
}

std::optional<std::string> FirstCharacterCp932CannotHold(std::string_view utf8) {
    if (IsCp932Representable(utf8)) {
        return std::nullopt;
    }
    std::size_t start = 0;
    while (start < utf8.size()) {
        std::size_t end = start + 1;
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
            ++end;
        }
        const std::string_view character = utf8.substr(start, end - start);
        if (!IsCp932Representable(character)) {
            return std::string(character);
        }
        start = end;
    }
    return std::string(utf8.substr(0, 1));
}

} // namespace platform
