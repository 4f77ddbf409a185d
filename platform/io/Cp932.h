#pragma once
// Conversion between the program's UTF-8 texts and the CP932 bytes (Shift_JIS with the
// Windows extensions) of its files, through iconv. Safe to call from any thread.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Decodes CP932 bytes. Never fails: every byte that does not begin a valid CP932 character
// (a stray trail byte, an unassigned code, a lead byte cut off at the end) becomes one U+FFFD
// REPLACEMENT CHARACTER and decoding goes on with the next byte. Such a text reads and shows,
// but cannot be written back until it is edited, since CP932 cannot hold U+FFFD.
std::string DecodeCp932(std::string_view bytes);

// Encodes UTF-8 text as CP932; nullopt when the text is not valid UTF-8 or holds a character
// that CP932 cannot hold exactly. A character that iconv would only approximate (U+00A5 YEN
// SIGN as 0x5C, U+301C WAVE DASH as 0x8160, ...) counts as one CP932 cannot hold: what is
// written always reads back as the same text.
std::optional<std::string> EncodeCp932(std::string_view utf8);

// True when EncodeCp932 would succeed; for refusing a text where it is typed.
bool IsCp932Representable(std::string_view utf8);

// The first character of `utf8` (as its UTF-8 bytes) that CP932 cannot hold, or nullopt when
// EncodeCp932 would succeed; for naming the character when a typed text is refused.
std::optional<std::string> FirstCharacterCp932CannotHold(std::string_view utf8);

} // namespace platform
