#include "platform/io/Cp932.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp932, JapaneseTextRoundTrips) {
    struct Case {
        const char* utf8;
        const char* cp932;
    };
    const Case cases[] = {
        {"パターン", "\x83\x70\x83\x5E\x81\x5B\x83\x93"},
        {"サビ前", "\x83\x54\x83\x72\x91\x4F"},
        {"ｷｬﾝｾﾙ", "\xB7\xAC\xDD\xBE\xD9"}, // half-width katakana, one byte each
        {"～", "\x81\x60"},                // the fullwidth tilde CP932 holds
        {"①", "\x87\x40"},                 // a Windows extension
        {"纊", "\xFA\x5C"},                // an IBM extension
        {"a\\b~", "a\\b~"},                // ASCII stays ASCII, backslash included
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::EncodeCp932(c.utf8), std::string(c.cp932)) << c.utf8;
        EXPECT_EQ(platform::DecodeCp932(c.cp932), c.utf8) << c.utf8;
    }
}

TEST(Cp932, LookAlikesAreWrittenAsTheCp932CharactersTheyResemble) {
    struct Case {
        const char* typed;
        const char* cp932;
        const char* read; // what CP932 decodes the bytes to
    };
    // These do not round-trip: U+301C is written as 81 60, and reading 81 60 gives U+FF5E.
    const Case cases[] = {
        {"\u301C", "\x81\x60", "\uFF5E"}, // WAVE DASH, FULLWIDTH TILDE
        {"\u2016", "\x81\x61", "\u2225"}, // DOUBLE VERTICAL LINE, PARALLEL TO
        {"\u2212", "\x81\x7C", "\uFF0D"}, // MINUS SIGN, FULLWIDTH HYPHEN-MINUS
        {"\u00A2", "\x81\x91", "\uFFE0"}, // CENT SIGN
        {"\u00A3", "\x81\x92", "\uFFE1"}, // POUND SIGN
        {"\u00AC", "\x81\xCA", "\uFFE2"}, // NOT SIGN
        {"\u2014", "\x81\x5C", "\u2015"}, // EM DASH, HORIZONTAL BAR
        {"\u00A6", "\xFA\x55", "\uFFE4"}, // BROKEN BAR
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::EncodeCp932(c.typed), std::string(c.cp932)) << c.typed;
        EXPECT_EQ(platform::DecodeCp932(c.cp932), c.read) << c.typed;
        EXPECT_EQ(platform::FirstCharacterCp932CannotHold(c.typed), std::nullopt) << c.typed;
    }
    // The literal is split after \x60 because the f of "fill" is a hex digit and would be drawn
    // into the escape.
    EXPECT_EQ(platform::EncodeCp932("サビ\u301Cfill\u2212"), std::string("\x83\x54\x83\x72\x81\x60"
                                                                         "fill\x81\x7C"));
}

TEST(Cp932, BytesThatDoNotDecodeAreKeptAsStandInsAndWrittenBack) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"unassigned single byte",
         "A\x80"
         "B",
         "A\uF780B"},
        {"bytes A0 and FF", "\xA0\xFF", "\uF7A0\uF7FF"},
        {"lead byte cut off at the end", "\x83\x70\x83", "パ\uF783"},
        {"lead byte with a blank as trail", "\x81 x", "\uF781 x"},
        {"unassigned double-byte code", "\x85\x40", "\uF785@"},
        {"the code Windows does not write for 纊 (it writes FA 5C)", "\xED\x40", "\uF7ED@"},
        {"stand-ins between look-alike codes", "\x81\x60\xFD\x81\x7C", "\uFF5E\uF7FD\uFF0D"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::DecodeCp932(c.bytes), c.utf8) << c.what;
        // The same bytes must return. That is why ED 40 is not read as 纊, which would be written
        // back as FA 5C.
        EXPECT_EQ(platform::EncodeCp932(c.utf8), c.bytes) << c.what;
    }
}

TEST(Cp932, StandInsAreWrittenButRefusedWhenTyped) {
    const std::string text = "ab\uF781c";
    EXPECT_TRUE(platform::IsCp932Representable(text));
    EXPECT_EQ(platform::FirstCharacterCp932CannotHold(text), "\uF781");
    EXPECT_EQ(platform::FirstCharacterCp932CannotHold("\uF700"), "\uF700");
    // Just outside the stand-ins: private-use characters CP932 has no code for.
    for (const char* outside : {"\uF6FF", "\uF800"}) {
        EXPECT_FALSE(platform::IsCp932Representable(outside)) << outside;
    }
}

TEST(Cp932, TextCp932CannotHoldExactlyIsRefused) {
    for (const char* text :
         {"😀", "é", "¥" /* iconv would write 0x5C, backslash */, "\u203E" /* 0x7E, tilde */,
          "\xC3" /* cut UTF-8 */, "\xED\xA0\x80" /* a surrogate */, "\x80", "\uFFFD"}) {
        EXPECT_EQ(platform::EncodeCp932(text), std::nullopt) << text;
        EXPECT_FALSE(platform::IsCp932Representable(text)) << text;
        // Each text is a single character or broken sequence, so the answer is the whole text; the
        // three bytes of the surrogate come back together.
        EXPECT_EQ(platform::FirstCharacterCp932CannotHold(text), text) << text;
    }
    EXPECT_TRUE(platform::IsCp932Representable("Drum Pattern サビ前"));
}

TEST(Cp932, NamesTheFirstCharacterItCannotHold) {
    EXPECT_EQ(platform::FirstCharacterCp932CannotHold("サビ前 Fill"), std::nullopt);
    EXPECT_EQ(platform::FirstCharacterCp932CannotHold("Aé😀"), "é");
    EXPECT_EQ(platform::FirstCharacterCp932CannotHold("サビ😀"), "😀");
    // The character before the cut byte can be written, so the broken byte itself is returned,
    // unchanged.
    EXPECT_EQ(platform::FirstCharacterCp932CannotHold("〜\xC3"), "\xC3");
}

} // namespace
