/*
 * Checks the path helpers against a real scratch folder, so links, missing names and paths below a
 * plain file go through the file system and not just through string handling. The file name cases
 * are the exception: they work on made-up strings and need nothing on disk.
 */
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
    // A trailing slash here would double up wherever a caller appends "/name" to the folder.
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
    // Looking below a regular file is an error of its own (ENOTDIR) and not a plain "not found";
    // it still has to come out as false.
    EXPECT_FALSE(platform::PathExists(folder / "a.pat" / "below"));
}

TEST(Paths, SameFileThroughLinksAndNamesNotYetThere) {
    fixtures::ScratchFolder folder;
    fixtures::WriteText(folder / "song.vrl", "x");
    fixtures::WriteText(folder / "other.vrl", "x");
    std::filesystem::create_directory(folder / "sub");
    std::filesystem::create_symlink("song.vrl", folder / "link.mid");
    std::filesystem::create_hard_link(folder / "song.vrl", folder / "hard.mid");
    // The target does not exist yet, so there is no inode to compare and the two names have to be
    // resolved to the same place.
    std::filesystem::create_symlink("later.mid", folder / "dangling.mid");
    const struct {
        std::string a;
        std::string b;
        bool same;
    } cases[] = {
        {"song.vrl", "song.vrl", true},          {"song.vrl", "sub/../song.vrl", true},
        {"song.vrl", "link.mid", true},          {"song.vrl", "hard.mid", true},
        {"song.vrl", "other.vrl", false},        {"song.vrl", "later.mid", false},
        {"later.mid", "sub/../later.mid", true}, {"later.mid", "dangling.mid", true},
        {"later.mid", "sooner.mid", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::IsSameFile(folder / c.a, folder / c.b), c.same) << c.a << " " << c.b;
        // The swapped call matters when just one name exists, as with song.vrl and later.mid.
        EXPECT_EQ(platform::IsSameFile(folder / c.b, folder / c.a), c.same) << c.b << " " << c.a;
    }
}

} // namespace
