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
        {"a\\b~", "a\\b~"},                // ASCII stays ASCII, backslash included
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::EncodeCp932(c.utf8), std::string(c.cp932)) << c.utf8;
        EXPECT_EQ(platform::DecodeCp932(c.cp932), c.utf8) << c.utf8;
    }
}

TEST(Cp932, BytesThatDoNotDecodeBecomeReplacementCharacters) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"unassigned single byte",
         "A\x80"
         "B",
         "A\uFFFDB"},
        {"bytes A0 and FF", "\xA0\xFF", "\uFFFD\uFFFD"},
        {"lead byte cut off at the end", "\x83\x70\x83", "パ\uFFFD"},
        {"lead byte with a blank as trail", "\x81 x", "\uFFFD x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::DecodeCp932(c.bytes), c.utf8) << c.what;
    }
}

TEST(Cp932, TextCp932CannotHoldExactlyIsRefused) {
    for (const char* text : {"😀", "é", "¥", "〜" /* U+301C, iconv would write 0x8160 */,
                             "\xC3" /* cut UTF-8 */, "\uFFFD"}) {
        EXPECT_EQ(platform::EncodeCp932(text), std::nullopt) << text;
        EXPECT_FALSE(platform::IsCp932Representable(text)) << text;
    }
    EXPECT_TRUE(platform::IsCp932Representable("Drum Pattern サビ前"));
}

TEST(Cp932, NamesTheFirstCharacterItCannotHold) {
    EXPECT_EQ(platform::FirstCharacterCp932CannotHold("サビ前 Fill"), std::nullopt);
    EXPECT_EQ(platform::FirstCharacterCp932CannotHold("Aé😀"), "é");
    EXPECT_EQ(platform::FirstCharacterCp932CannotHold("サビ😀"), "😀");
}

} // namespace
