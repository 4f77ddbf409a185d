// Runs arbitrary bytes through the CP932 codec, once as CP932 bytes read from a file and once
// as UTF-8 text typed by the user. Decoding never fails, gives valid UTF-8 without a
// replacement character, and encodes back to the very bytes read; a typed text that is not
// refused encodes, and what it encodes to reads back as a text that encodes to the same bytes
// (look-alikes come back as CP932's own characters); a refused text (invalid UTF-8 among them)
// names a character of it that is refused on its own.

#include "fuzz/FuzzArchive.h"
#include "platform/io/Cp932.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using fuzz::Check;

constexpr std::string_view kReplacement = "\uFFFD";

// Bytes of the UTF-8 sequence that `lead` begins; 0 for a byte that begins none (a trail byte,
// the lead of an overlong two-byte form, or one beyond U+10FFFF).
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead < 0xC2) {
        return 0;
    }
    return lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
}

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text) {
    const auto byte = [text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = byte(i);
        const std::size_t length = SequenceLength(lead);
        if (length == 0 || text.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) {
                return false;
            }
        }
        const unsigned char second = length > 1 ? byte(i + 1) : 0;
        const bool overlong = (lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90);
        const bool surrogate = lead == 0xED && second >= 0xA0;
        const bool beyondUnicode = lead == 0xF4 && second >= 0x90;
        if (overlong || surrogate || beyondUnicode) {
            return false;
        }
        i += length;
    }
    return true;
}

void CheckDecoding(std::string_view bytes) {
    const std::string text = platform::DecodeCp932(bytes);
    Check(IsValidUtf8(text));
    Check(text.find(kReplacement) == std::string::npos);
    Check(platform::EncodeCp932(text) == std::string(bytes));
}

void CheckEncoding(std::string_view utf8) {
    const std::optional<std::string> encoded = platform::EncodeCp932(utf8);
    Check(platform::IsCp932Representable(utf8) == encoded.has_value());
    if (encoded) {
        Check(IsValidUtf8(utf8));
        Check(platform::EncodeCp932(platform::DecodeCp932(*encoded)) == encoded);
    }
    const std::optional<std::string> refused = platform::FirstCharacterCp932CannotHold(utf8);
    if (refused) {
        Check(!refused->empty() && utf8.find(*refused) != std::string_view::npos);
        Check(platform::FirstCharacterCp932CannotHold(*refused).has_value());
    } else {
        Check(encoded.has_value());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckDecoding(bytes);
    CheckEncoding(bytes);
    return 0;
}
