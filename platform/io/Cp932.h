#pragma once
// Conversion between the program's UTF-8 texts and the CP932 bytes (Shift_JIS with the
// Windows extensions) of its files, through iconv. Safe to call from any thread.
//
// A text read from a file is written back as the bytes it was read from: a byte that does not
// decode is kept in the text as its stand-in, the private-use character U+F700 + byte (outside
// CP932's user-defined characters U+E000..U+E757), and written back as that byte. Stand-ins come
// only from files; typed text never holds one (FirstCharacterCp932CannotHold refuses them).

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Decodes CP932 bytes. Never fails: a byte that does not begin a character that encodes back
// to the same bytes becomes its stand-in, and decoding goes on with the next byte. Such a byte
// is a stray trail byte, an unassigned code, a lead byte cut off at the end, or the lead byte of
// the code that Windows does not write for a character CP932 has under two (the NEC-selected
// IBM extensions and a few symbols). EncodeCp932 of the result gives `bytes` back.
std::string DecodeCp932(std::string_view bytes);

// Encodes UTF-8 text as CP932 for a file. Writes the characters CP932 holds; the look-alikes
// that other Japanese mappings give for some of them (U+301C WAVE DASH for ～ 0x8160, U+2212
// MINUS SIGN for － 0x817C, ...), which read back as CP932's own characters; and stand-ins, as
// their bytes. nullopt when the text is not valid UTF-8 or holds any other character, including
// those iconv would only approximate (U+00A5 YEN SIGN as 0x5C backslash, U+203E OVERLINE as
// 0x7E tilde). Decoding what was written gives the text back with CP932's own characters for
// the look-alikes, unless an edit put a character right after the stand-in of a lead byte: the
// two bytes then read as one character.
std::optional<std::string> EncodeCp932(std::string_view utf8);

// True when EncodeCp932 would succeed: the text can be written to a file, whether it was read
// from one (stand-ins included) or typed.
bool IsCp932Representable(std::string_view utf8);

// The first character of `typed` (as its UTF-8 bytes) that CP932 cannot hold, or nullopt when
// there is none; for refusing a character where it is typed and naming it. Stricter than
// IsCp932Representable: a stand-in counts as such a character, since only a file gives one.
// When it gives nullopt, EncodeCp932 succeeds.
std::optional<std::string> FirstCharacterCp932CannotHold(std::string_view typed);

} // namespace platform
