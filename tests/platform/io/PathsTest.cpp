#include "platform/io/Paths.h"

#include "tests/platform/io/ByteFixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(Paths, ProgramPathIsTheRunningTestProgram) {
    const std::filesystem::path program = platform::ProgramFilePath();
    EXPECT_TRUE(program.is_absolute());
    EXPECT_TRUE(std::filesystem::is_regular_file(program));
    EXPECT_EQ(program.filename(), "platform_io_test");
    EXPECT_EQ(platform::ProgramFolder(), program.parent_path());
    EXPECT_NE(platform::ProgramFolder().string().back(), '/');
}

TEST(Paths, FileNamePartKeepsTheExtension) {
    EXPECT_EQ(platform::FileNamePart("/home/u/songs/song.vrl"), "song.vrl");
    EXPECT_EQ(platform::FileNamePart("song.vrl"), "song.vrl");
    EXPECT_EQ(platform::FileNamePart("/home/u/My.Songs/x"), "x");
}

TEST(Paths, PathExists) {
    fixtures::ScratchFolder folder;
    fixtures::WriteText(folder / "a.pat", "x");
    EXPECT_TRUE(platform::PathExists(folder / "a.pat"));
    EXPECT_TRUE(platform::PathExists(folder.Path()));
    EXPECT_FALSE(platform::PathExists(folder / "b.pat"));
    EXPECT_FALSE(platform::PathExists(folder / "a.pat" / "below"));
}

} // namespace
