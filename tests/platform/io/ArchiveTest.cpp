/*
 * Pins down the bytes that platform::Archive reads and writes, the errors it raises, and the
 * replace-or-keep rule of SaveFileAtomically. The in-memory tests store values through
 * fixtures::StoredBytes, compare the result with hex, and load the same bytes again, so both
 * directions are held to one layout. The file tests work in a ScratchFolder and push through more
 * data than the buffer holds, so that it reaches the disk in several pieces. A failing archive
 * throws ArchiveError, which SaveFileAtomically turns into a false result.
 */
#include "platform/io/Archive.h"

#include "tests/platform/io/ByteFixtures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

using fixtures::Bytes;
using fixtures::Concat;
using fixtures::Hex;
using fixtures::Repeat;
using platform::Archive;
using platform::ArchiveError;

namespace {

TEST(Archive, IntegersAreLittleEndianBothWays) {
    const Bytes bytes = fixtures::StoredBytes([](Archive& a) {
        // In two's complement -2 is FFFFFFFE, so with the lowest byte first it is stored as FE FF
        // FF FF.
        a.WriteInt32(-2);
        a.WriteInt32(0x12345678);
        a.WriteUInt16(0xABCD);
    });
    EXPECT_EQ(bytes, Hex("FE FF FF FF 78 56 34 12 CD AB"));

    Archive in = Archive::LoadFromBytes(bytes);
    EXPECT_TRUE(in.IsLoading());
    EXPECT_EQ(in.ReadInt32(), -2);
    EXPECT_EQ(in.ReadInt32(), 0x12345678);
    // Ten bytes were stored and two 4-byte reads took eight of them, which leaves the two of the
    // 16-bit value.
    EXPECT_EQ(in.RemainingBytes(), 2u);
    EXPECT_EQ(in.ReadUInt16(), 0xABCD);
    EXPECT_TRUE(in.AtEnd());
}

TEST(Archive, StringLengthPrefixHasOneThreeOrSevenBytes) {
    struct Case {
        std::size_t length;
        Bytes prefix;
    };
    // Lengths up to 254 take one byte. FF announces a 16-bit length and FF FF FF a 32-bit one, so
    // 65533 is the longest text with the 3-byte prefix, and 65534 (FFFE) already needs seven
    // bytes. 70000 is 0x11170, stored as 70 11 01 00.
    const Case cases[] = {
        {0, Hex("00")},
        {254, Hex("FE")},
        {255, Hex("FF FF 00")},
        {65533, Hex("FF FD FF")},
        {65534, Hex("FF FF FF FE FF 00 00")},
        {70000, Hex("FF FF FF 70 11 01 00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'x');
        const Bytes bytes = fixtures::StoredBytes([&](Archive& a) { a.WriteString(text); });
        // Fatal, because the next check takes prefix.size() bytes from the front and would run
        // past the end of a shorter result.
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + c.prefix.size()), c.prefix);

        Archive in = Archive::LoadFromBytes(bytes);
        EXPECT_EQ(in.ReadString(), text);
        EXPECT_TRUE(in.AtEnd());
    }
}

TEST(Archive, JapaneseTextIsStoredAsCp932) {
    const Bytes bytes = fixtures::StoredBytes([](Archive& a) { a.WriteString("パターン"); });
    // The length counts CP932 bytes: four characters of two bytes each give 08, although the same
    // text has 12 bytes in UTF-8.
    EXPECT_EQ(bytes, Hex("08 83 70 83 5E 81 5B 83 93"));
    Archive in = Archive::LoadFromBytes(bytes);
    EXPECT_EQ(in.ReadString(), "パターン");
}

TEST(Archive, StringsWithBytesThatDoNotDecodeAreWrittenBackUnchanged) {
    const Bytes shortString = Hex("07 41 80 83 70 FD 81 20");
    // The length 2C 01 is 0x012C = 300, which is 100 copies of three bytes and takes the 16-bit
    // form.
    const Bytes longString = Concat({Hex("FF 2C 01"), Repeat(Hex("83 70 A0"), 100)}); // 300 bytes
    const Bytes cut = Hex("03 83 70 83"); // a lead byte cut off at the end of the text
    for (const Bytes& record : {shortString, longString, cut}) {
        // Two records in a row show that the first read consumes exactly its own bytes; one too
        // many or too few would garble the second string.
        const Bytes both = Concat({record, record});
        Archive in = Archive::LoadFromBytes(both);
        const std::string first = in.ReadString();
        const std::string second = in.ReadString();
        EXPECT_EQ(fixtures::StoredBytes([&](Archive& a) {
                      a.WriteString(first);
                      a.WriteString(second);
                  }),
                  both);
    }
}

TEST(Archive, TextCp932CannotHoldFailsTheWriteAndWritesNothing) {
    Archive archive = Archive::StoreToBytes();
    // A value stored beforehand shows that a refused string adds nothing, not even its length
    // prefix, and leaves earlier data alone.
    archive.WriteInt32(7);
    for (const char* text : {"ドラム😀", "¥100", "\xFF\xFE"}) {
        EXPECT_THROW(archive.WriteString(text), ArchiveError) << text;
    }
    EXPECT_EQ(archive.Bytes(), Hex("07 00 00 00"));
}

TEST(Archive, ReadingPastTheEndThrows) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::function<void(Archive&)> read;
    };
    // Each case ends in the middle of a value. The last one announces 0xFFFFFFFF bytes with two
    // present, and must still end in ArchiveError; another exception, such as a failed allocation,
    // would fail the test.
    const Case cases[] = {
        {"int32 of 3 bytes", Hex("01 02 03"), [](Archive& a) { a.ReadInt32(); }},
        {"uint16 of 1 byte", Hex("01"), [](Archive& a) { a.ReadUInt16(); }},
        {"no length byte", Hex(""), [](Archive& a) { a.ReadString(); }},
        {"text shorter than its length", Hex("05 41 42 43 44"), [](Archive& a) { a.ReadString(); }},
        {"16-bit length cut", Hex("FF 01"), [](Archive& a) { a.ReadString(); }},
        {"32-bit length cut", Hex("FF FF FF 01 00"), [](Archive& a) { a.ReadString(); }},
        {"length of 4 GiB", Hex("FF FF FF FF FF FF FF 41 42"), [](Archive& a) { a.ReadString(); }},
    };
    for (const Case& c : cases) {
        Archive in = Archive::LoadFromBytes(c.bytes);
        EXPECT_THROW(c.read(in), ArchiveError) << c.what;
    }
}

TEST(Archive, DirectionIsEnforced) {
    Archive out = Archive::StoreToBytes();
    EXPECT_TRUE(out.IsStoring());
    EXPECT_THROW(out.ReadInt32(), ArchiveError);
    Archive in = Archive::LoadFromBytes(Hex("01 00 00 00"));
    EXPECT_THROW(in.WriteInt32(1), ArchiveError);
}

TEST(Archive, FileArchiveReadsBackMoreThanItsBuffer) {
    fixtures::ScratchFolder folder;
    const auto path = folder / "big.bin";
    constexpr int kCount = 100000; // 400 kB, several buffers
    {
        // The block ends the life of the writing archive before the file is opened for loading.
        Archive out = Archive::StoreToFile(path);
        for (int i = 0; i < kCount; ++i) {
            out.WriteInt32(i * 7);
        }
        out.WriteString(std::string(300000, 'q')); // longer than a buffer
        const std::vector<std::uint8_t> raw(200000, 0x5A);
        out.WriteRaw(raw.data(), raw.size());
        out.Flush();
    }
    Archive in = Archive::LoadFromFile(path);
    // The 7 is the prefix of the 300000-character string: three marker bytes and a 32-bit length.
    EXPECT_EQ(in.RemainingBytes(), kCount * 4u + 7 + 300000 + 200000);
    for (int i = 0; i < kCount; ++i) {
        // Fatal, so that one lost byte reports a single failure and not one for nearly every
        // number after it.
        ASSERT_EQ(in.ReadInt32(), i * 7);
    }
    EXPECT_EQ(in.ReadString(), std::string(300000, 'q'));
    std::vector<std::uint8_t> raw(200000);
    in.ReadRaw(raw.data(), raw.size());
    EXPECT_EQ(raw, std::vector<std::uint8_t>(200000, 0x5A));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_THROW(in.ReadUInt16(), ArchiveError);
}

TEST(Archive, OnlyRegularFilesOpenForLoading) {
    fixtures::ScratchFolder folder;
    EXPECT_THROW(Archive::LoadFromFile(folder / "missing.pat"), ArchiveError);
    EXPECT_THROW(Archive::LoadFromFile(folder.Path()), ArchiveError);
    const auto fifo = folder / "fifo.pat";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(Archive::LoadFromFile(fifo), ArchiveError); // refused, not waited on
    EXPECT_THROW(Archive::StoreToFile(folder / "no" / "such.pat"), ArchiveError);
}

TEST(SaveFileAtomically, ReplacesTheFileOnlyWhenEverythingWasWritten) {
    fixtures::ScratchFolder folder;
    const auto path = folder / "song.vrl";
    fixtures::WriteFile(path, Hex("AA BB"));

    // Runs once for the file and once for the expected bytes, so it has to write the same content
    // on each call.
    const auto writeMany = [](Archive& a) {
        for (int i = 0; i < 30000; ++i) { // past the buffer
            a.WriteInt32(i);
        }
        a.WriteString("サビ前");
    };
    EXPECT_TRUE(platform::SaveFileAtomically(path, writeMany));
    EXPECT_EQ(fixtures::ReadFile(path), fixtures::StoredBytes(writeMany));

    // Four bytes replace more than 120000, so a tail left over from the longer content would show.
    EXPECT_TRUE(platform::SaveFileAtomically(path, [](Archive& a) { a.WriteInt32(1); }));
    EXPECT_EQ(fixtures::ReadFile(path), Hex("01 00 00 00"));

    const auto failing = [](Archive& a) {
        // The temporary Bytes lives until the end of the full statement, so the pointer from
        // data() stays valid during the write.
        a.WriteRaw(Bytes(200000, 0x55).data(), 200000); // past the buffer: bytes reach the disk
        a.WriteString("😀");
    };
    EXPECT_FALSE(platform::SaveFileAtomically(path, failing));
    EXPECT_EQ(fixtures::ReadFile(path), Hex("01 00 00 00"));
    // The folder holds the target alone, so the half-written data of the failed save has been
    // removed.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"song.vrl"});

    const auto throwing = [](Archive& a) {
        a.WriteInt32(2);
        throw std::logic_error("caller's own error");
    };
    // An exception that is not the archive's own reaches the caller and does not become a false
    // result, and the partial data is still cleaned up.
    EXPECT_THROW(platform::SaveFileAtomically(path, throwing), std::logic_error);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"song.vrl"});

    EXPECT_FALSE(platform::SaveFileAtomically(folder / "no" / "such.vrl",
                                              [](Archive& a) { a.WriteInt32(1); }));
}

TEST(SaveFileAtomically, CreatesAMissingFileReadableByOthersAsUsual) {
    fixtures::ScratchFolder folder;
    const auto path = folder / "new.pat";
    ASSERT_TRUE(platform::SaveFileAtomically(path, [](Archive& a) { a.WriteUInt16(9); }));
    EXPECT_EQ(fixtures::ReadFile(path), Hex("09 00"));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask can be read only by setting it, so it is set to 0 and put back at once. With a mask
    // of 022 the expected mode is 0666 & ~022 = 0644; a file left at a private 0600 would fail.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

} // namespace
