// Saving over a file with both kinds of temporary file: what stays (links, permission bits,
// owner, the old bytes after a failure) and what never stays (temporary files, even from a
// writer that was killed).
#include "platform/io/Archive.h"
#include "tests/platform/io/ByteFixtures.h"
#include "tests/support/FileTargets.h"
#include "tests/support/PermissionsEnforced.h"

#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
// Names the kind in test names and messages.
void PrintTo(TemporaryFile kind, std::ostream* out) {
    *out << (kind == TemporaryFile::Anonymous ? "Anonymous" : "Named");
}
} // namespace platform

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;
using fixtures::Hex;
using platform::Archive;
using platform::SaveResult;
using platform::TemporaryFile;
using Names = std::vector<std::string>;

// Two bytes against the four of kOne, so a read tells old content from new by its length as well
// as by its values.
const Bytes kOld = Hex("AA BB");
// What WriteOne puts on disk: WriteInt32 stores the low byte first, so 1 becomes 01 00 00 00.
const Bytes kOne = Hex("01 00 00 00");

void WriteOne(Archive& archive) {
    archive.WriteInt32(1);
}

// Follows symbolic links, as stat does, so a link gives the mode and owner of its target. A failed
// call fails the test without stopping it; the caller then gets a zeroed struct.
struct stat StatOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// Hidden names are listed too, so a leftover temporary file, whose name starts with a dot, shows
// up. The iterator promises no order, hence the sort before names are compared with fixed lists.
Names NamesIn(const fs::path& folder) {
    Names names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The start of the temporary names that the process `pid` gives the file `name`.
std::string TemporaryPrefix(const std::string& name, pid_t pid) {
    // The dash after the pid closes the number: without it the prefix for process 12 would also
    // match names made by process 123.
    return "." + name + ".vorrel-" + std::to_string(pid) + "-";
}

// Each TEST_P below runs once per kind of temporary file, and Save passes that kind, GetParam(),
// to the function under test. GoogleTest builds a new fixture object for each run, so folder_ is
// made afresh as well.
class SaveFileAtomicallyTest : public ::testing::TestWithParam<TemporaryFile> {
protected:
    SaveResult Save(const fs::path& path,
                    const std::function<void(Archive&)>& write = WriteOne) const {
        return platform::detail::SaveFileAtomically(path, write, GetParam());
    }

    // Saves `path` in a child process that is killed while it writes; returns the child's pid.
    pid_t SaveKilledWhileWriting(const fs::path& path) const {
        // The save runs in a process of its own so that it can be killed without ending the test
        // run. SIGKILL cannot be caught, so no destructor or cleanup code of the save runs in the
        // child.
        const pid_t child = ::fork();
        if (child == 0) {
            static_cast<void>(Save(path, [](Archive& archive) {
                archive.WriteRaw(Bytes(100000, 0x55).data(), 100000);
                // Hands the bytes on before the kill, so that the child dies in the middle of
                // writing its file and not with the data still in memory.
                archive.Flush();
                ::kill(::getpid(), SIGKILL);
            }));
            ::_exit(0);
        }
        int status = 0;
        // Waiting also reaps the child. Until then the dead process would keep its pid as a zombie
        // and still look present to a check such as kill(pid, 0).
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        // A save that returned early would reach _exit(0) and be noticed here, because the child
        // would then have exited instead of dying by the signal.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        return child;
    }

    fs::path Song() const { return folder_ / "song.vrl"; }

    fixtures::ScratchFolder folder_;
};

TEST_P(SaveFileAtomicallyTest, WritesThroughALinkChainAndKeepsTheLinks) {
    fs::create_directory(folder_ / "data");
    fixtures::WriteFile(folder_ / "data" / "real.vrl", kOld);
    // A relative target counts from the folder of the link, not from the working directory, so
    // this one leads to data/real.vrl in the scratch folder.
    fs::create_symlink("data/real.vrl", folder_ / "middle.vrl");
    fs::create_symlink(folder_ / "middle.vrl", Song());
    // Points at a file that does not exist yet: the save has to create data/created.vrl and leave
    // the link alone.
    fs::create_symlink("data/created.vrl", folder_ / "dangling.vrl");

    ASSERT_TRUE(Save(Song()));
    ASSERT_TRUE(Save(folder_ / "dangling.vrl"));

    // read_symlink throws when the path is no link, so a link replaced by a regular file fails the
    // test here.
    EXPECT_EQ(fs::read_symlink(Song()), folder_ / "middle.vrl");
    EXPECT_EQ(fs::read_symlink(folder_ / "middle.vrl"), "data/real.vrl");
    EXPECT_EQ(fs::read_symlink(folder_ / "dangling.vrl"), "data/created.vrl");
    EXPECT_EQ(fixtures::ReadFile(folder_ / "data" / "real.vrl"), kOne);
    EXPECT_EQ(fixtures::ReadFile(folder_ / "data" / "created.vrl"), kOne);
    EXPECT_EQ(folder_.Names(), (Names{"dangling.vrl", "data", "middle.vrl", "song.vrl"}));
    // Both folders are listed because a temporary file could be left beside the link or beside the
    // file it leads to.
    EXPECT_EQ(NamesIn(folder_ / "data"), (Names{"created.vrl", "real.vrl"}));
}

TEST_P(SaveFileAtomicallyTest, KeepsTheOldFilesPermissionBits) {
    // The owner's write bit is in each mode, since a file with no write bit is refused. None of
    // them is 0644, which a new file gets under the common umask 022, so a mode that was not
    // carried over would show.
    for (const mode_t mode : {0600, 0640, 0604, 0750}) {
        fixtures::WriteFile(Song(), kOld);
        ASSERT_EQ(::chmod(Song().c_str(), mode), 0);
        ASSERT_TRUE(Save(Song()));
        EXPECT_EQ(StatOf(Song()).st_mode & 07777, mode);
        EXPECT_EQ(fixtures::ReadFile(Song()), kOne);
    }
}

TEST_P(SaveFileAtomicallyTest, GivesANewFileTheUsualMode) {
    // The mask can only be read by setting it, so it is set to 0 and put straight back. With a
    // mask of 022 the mode expected below is 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_TRUE(Save(Song()));
    EXPECT_EQ(StatOf(Song()).st_mode & 07777, 0666 & ~mask);
}

TEST_P(SaveFileAtomicallyTest, KeepsTheOwnerAndGroupWhereTheProcessMaySetThem) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another user takes root";
    }
    constexpr uid_t kNobody = 65534;
    fixtures::WriteFile(Song(), kOld);
    ASSERT_EQ(::chown(Song().c_str(), kNobody, kNobody), 0);
    // Writable for everyone, so that the second save, made without root's rights, is not refused
    // for lack of permission on another user's file.
    ASSERT_EQ(::chmod(Song().c_str(), 0666), 0);

    ASSERT_TRUE(Save(Song()));
    EXPECT_EQ(StatOf(Song()).st_uid, kNobody);
    EXPECT_EQ(StatOf(Song()).st_gid, kNobody);

    // A plain user may not give the file back to its owner: the file becomes the user's own.
    {
        const PermissionsEnforced plainUser;
        // Writes 2 where the first save wrote 1, so the content check at the end can tell the two
        // saves apart.
        ASSERT_TRUE(Save(Song(), [](Archive& archive) { archive.WriteInt32(2); }));
    }
    EXPECT_EQ(StatOf(Song()).st_uid, ::geteuid());
    EXPECT_EQ(StatOf(Song()).st_mode & 07777, 0666);
    EXPECT_EQ(fixtures::ReadFile(Song()), Hex("02 00 00 00"));
}

TEST_P(SaveFileAtomicallyTest, SavesUnderTheLongestFileName) {
    // 255 bytes is the longest name Linux file systems commonly take. A temporary name that simply
    // wrapped this one in a prefix and suffix would be too long to create.
    const fs::path path = folder_ / std::string(255, 'x');
    ASSERT_TRUE(Save(path));
    fixtures::WriteFile(path, kOld);
    // The first save creates the file and this one replaces it, so both ways are tried with the
    // long name.
    ASSERT_TRUE(Save(path));
    EXPECT_EQ(fixtures::ReadFile(path), kOne);
    EXPECT_EQ(folder_.Names(), Names{std::string(255, 'x')});
}

TEST_P(SaveFileAtomicallyTest, RefusesAFileTheUserMadeReadOnly) {
    fixtures::WriteFile(Song(), kOld);
    // The folder stays writable, so renaming a new file over this one would succeed. The refusal
    // has to come from the file's own permission bits.
    ASSERT_EQ(::chmod(Song().c_str(), 0444), 0);
    const PermissionsEnforced plainUser;

    const SaveResult saved = Save(Song());

    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.Reason(), "ファイルが読み取り専用になっています。");
    EXPECT_EQ(fixtures::ReadFile(Song()), kOld);
    EXPECT_EQ(StatOf(Song()).st_mode & 07777, 0444);
    EXPECT_EQ(folder_.Names(), Names{"song.vrl"});
}

// Also as root: root could write the read-only file and replace any of the others.
TEST_P(SaveFileAtomicallyTest, WritesOnlyRegularFilesThatHaveAWritePermissionBit) {
    std::size_t made = 0;
    for (const fixtures::TargetCase& target : fixtures::kTargetCases) {
        const fs::path path = folder_ / target.name;
        if (!fixtures::MakeTarget(target.kind, path)) {
            // Only the device may be impossible to make here; a failure with another kind of
            // target stops the test instead of being skipped.
            ASSERT_EQ(target.kind, fixtures::TargetKind::Device) << target.name;
            continue; // a device node takes root
        }
        ++made;
        const fixtures::FileState before = fixtures::StateOf(path);

        const SaveResult saved = Save(path);

        // Compared for successful saves too, so the table's reason must also fit what Reason()
        // gives after a success.
        EXPECT_EQ(saved.Reason(), target.reason) << target.name;
        if (saved) {
            EXPECT_EQ(fixtures::ReadFile(fixtures::WrittenFile(target.kind, path)), kOne)
                << target.name;
            // Only the mode is compared here, because the content has changed on purpose; a
            // refused target must match in its whole recorded state.
            EXPECT_EQ(fixtures::StateOf(path).mode, before.mode) << target.name;
        } else {
            EXPECT_EQ(fixtures::StateOf(path), before) << target.name;
        }
    }
    // Nothing left beside them but the link's file.
    EXPECT_EQ(folder_.Names().size(), made + 1);
}

TEST_P(SaveFileAtomicallyTest, FailuresSayWhyAndLeaveEverythingAsItWas) {
    fixtures::WriteFile(Song(), kOld);
    fs::create_directory(folder_ / "taken.vrl");
    fs::create_directory(folder_ / "locked");
    fixtures::WriteFile(folder_ / "locked" / "song.vrl", kOld);
    // Entries can be read but not added, renamed or removed, which fails a save even over the
    // writable song.vrl inside. The mode is set back at the end because a plain user cannot delete
    // files from such a folder.
    ASSERT_EQ(::chmod((folder_ / "locked").c_str(), 0555), 0);
    fs::create_symlink("loop-b.vrl", folder_ / "loop-a.vrl");
    fs::create_symlink("loop-a.vrl", folder_ / "loop-b.vrl");
    const auto unsavableText = [](Archive& archive) {
        archive.WriteRaw(Bytes(200000, 0x55).data(), 200000); // past the buffer: on the disk
        // The text that cannot be saved comes after the large block, so the failure strikes when
        // part of the new file is already written.
        archive.WriteString("ドラム😀");
    };
    const struct {
        fs::path path;
        std::function<void(Archive&)> write;
        std::string reason;
    } cases[] = {
        {folder_ / "locked" / "song.vrl", WriteOne, "書き込みの許可がありません。"},
        {folder_ / "locked" / "new.vrl", WriteOne, "書き込みの許可がありません。"},
        {folder_ / "missing" / "song.vrl", WriteOne, "保存先のフォルダがありません。"},
        {folder_ / "taken.vrl", WriteOne, "同じ名前のフォルダがあります。"},
        {folder_ / std::string(256, 'x'), WriteOne, "ファイル名が長すぎます。"},
        {folder_ / "loop-a.vrl", WriteOne, "シンボリックリンクが循環しています。"},
        {Song(), unsavableText, "「😀」はファイルに保存できない文字です。"},
    };
    // Taken after the whole setup, so that any name added or lost by the failing saves shows in
    // the comparison below.
    const Names before = folder_.Names();
    {
        const PermissionsEnforced plainUser;
        for (const auto& c : cases) {
            const SaveResult saved = Save(c.path, c.write);
            EXPECT_FALSE(saved) << c.path;
            EXPECT_EQ(saved.Reason(), c.reason) << c.path;
        }
    }
    EXPECT_EQ(folder_.Names(), before);
    EXPECT_EQ(fixtures::ReadFile(Song()), kOld);
    EXPECT_EQ(NamesIn(folder_ / "locked"), Names{"song.vrl"});
    EXPECT_EQ(fixtures::ReadFile(folder_ / "locked" / "song.vrl"), kOld);
    EXPECT_TRUE(NamesIn(folder_ / "taken.vrl").empty());
    ::chmod((folder_ / "locked").c_str(), 0755);
}

TEST_P(SaveFileAtomicallyTest, AnUnfinishedFileIsAnonymousOrNamedAfterItsWriter) {
    fixtures::WriteFile(Song(), kOld);
    Names whileWriting;
    ASSERT_TRUE(Save(Song(), [&](Archive& archive) {
        WriteOne(archive);
        // Without the flush the listing could be taken before the four bytes have left the
        // archive's buffer.
        archive.Flush();
        whileWriting = folder_.Names();
    }));
    if (GetParam() == TemporaryFile::Anonymous) {
        EXPECT_EQ(whileWriting, Names{"song.vrl"});
    } else {
        ASSERT_EQ(whileWriting.size(), 2u);
        // The dot that starts the temporary name sorts before the "s" of song.vrl, which puts it
        // at index 0.
        EXPECT_THAT(whileWriting[0],
                    ::testing::StartsWith(TemporaryPrefix("song.vrl", ::getpid())));
        EXPECT_THAT(whileWriting[0], ::testing::EndsWith(".tmp"));
    }
    EXPECT_EQ(folder_.Names(), Names{"song.vrl"});
}

TEST_P(SaveFileAtomicallyTest, WhatAKilledSaveLeftIsRemovedByTheNextSave) {
    fixtures::WriteFile(Song(), kOld);
    const pid_t killed = SaveKilledWhileWriting(Song());
    EXPECT_EQ(fixtures::ReadFile(Song()), kOld);
    // An unnamed file vanishes when the process holding it dies, leaving song.vrl alone. A named
    // one stays behind, which makes two names.
    EXPECT_EQ(folder_.Names().size(), GetParam() == TemporaryFile::Anonymous ? 1u : 2u);

    // Neither a running writer's file nor another file's is touched.
    const std::string running = TemporaryPrefix("song.vrl", ::getpid()) + "abcdefgh.tmp";
    // Carries the dead process's pid, so only the file name in it tells the next save to leave it
    // alone. The other name has the right file name but the pid of this live process.
    const std::string other = TemporaryPrefix("other.vrl", killed) + "abcdefgh.tmp";
    fixtures::WriteFile(folder_ / running, kOld);
    fixtures::WriteFile(folder_ / other, kOld);

    ASSERT_TRUE(Save(Song()));
    EXPECT_EQ(fixtures::ReadFile(Song()), kOne);
    EXPECT_EQ(folder_.Names(), (Names{other, running, "song.vrl"}));
}

// PrintTo supplies the suffix of the test names and calls anything but Anonymous "Named". A
// further kind would need its own word there, as test names must be unique.
INSTANTIATE_TEST_SUITE_P(TemporaryFiles, SaveFileAtomicallyTest,
                         ::testing::Values(TemporaryFile::Anonymous, TemporaryFile::Named),
                         ::testing::PrintToStringParamName());

} // namespace
