/*
 * Checks the INI file class: reading values, changing them in memory and saving them without
 * disturbing the rest of the file. A test writes a file as text, opens it, and compares either the
 * values read or the file's whole text after a save. SetString changes only the copy in memory
 * until Save; WriteString does both in one call. Later tests put something unexpected at the path,
 * such as a file changed in the meantime, a missing folder or a FIFO. The last one derives the
 * settings path from the program's.
 */
#include "platform/io/IniFile.h"

#include "tests/platform/io/ByteFixtures.h"
#include "tests/support/FileWrites.h"

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

using platform::IniFile;

namespace {

TEST(IniFile, MissingFileSectionOrKeyGivesTheDefault) {
    fixtures::ScratchFolder folder;
    // Opening a file that does not exist is not an error; it reads as an empty one.
    const IniFile missing(folder / "none.ini");
    EXPECT_EQ(missing.GetString("SETTING", "OPENONLOAD", "TRUE"), "TRUE");

    fixtures::WriteText(folder / "app.ini", "[OTHER]\nOPENONLOAD=FALSE\n[SETTING]\nX=1\n");
    const IniFile file(folder / "app.ini");
    EXPECT_EQ(file.GetString("NOSECTION", "X", "d"), "d");
    // The key exists in OTHER only, and a key of another section must not answer for this one.
    EXPECT_EQ(file.GetString("SETTING", "OPENONLOAD", "TRUE"), "TRUE");
}

TEST(IniFile, ReadsValuesAsTheProfileFunctionsDo) {
    fixtures::ScratchFolder folder;
    // Each oddity here has its row in the table below, apart from the comment lines: the one that
    // looks like OPENONLOAD must be skipped, or "commented out" might be taken for the first
    // value.
    fixtures::WriteText(folder / "app.ini", "; a comment line\r\n"
                                            "[Setting]\r\n"
                                            "  PlayInStarting =  true  \r\n"
                                            "EMPTY=\r\n"
                                            "QUOTED=\" spaced \"\r\n"
                                            ";OPENONLOAD=commented out\r\n"
                                            "OPENONLOAD=first\r\n"
                                            "OPENONLOAD=second\r\n"
                                            "[SETTING]\r\n"
                                            "LATER=in a repeated section\r\n");
    const IniFile file(folder / "app.ini");
    struct Case {
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"PLAYINSTARTING", "true"}, // names compare without case; blanks dropped
        {"EMPTY", ""},              // an empty value is a value, not the default
        {"QUOTED", " spaced "},
        {"OPENONLOAD", "first"},
        {"LATER", "default"}, // only the first matching section counts
    };
    for (const Case& c : cases) {
        // The section is asked for as SETTING though the file spells the first one Setting. The
        // quotes around " spaced " are dropped, but the blanks inside them stay.
        EXPECT_EQ(file.GetString("SETTING", c.key, "default"), c.expected) << c.key;
    }
}

// Editors that save UTF-8 may start the file with a byte-order mark.
TEST(IniFile, AByteOrderMarkIsReadPastAndKept) {
    fixtures::ScratchFolder folder;
    const auto path = folder / "vorrel.ini";
    fixtures::WriteText(path, "\xEF\xBB\xBF[MIDI]\nOUTPUT=ALSA\n[SETTING]\nX=1\n");
    IniFile file(path);
    // The mark sits directly before the first header. Taken as part of that line, it would hide
    // the section and the answer would be SYNTH.
    EXPECT_EQ(file.GetString("MIDI", "OUTPUT", "SYNTH"), "ALSA");

    // The new key belongs at the end of its own section, in the middle of the file, and the mark
    // must still come first afterwards.
    ASSERT_TRUE(file.WriteString("MIDI", "AUDIO", "JACK"));
    EXPECT_EQ(fixtures::ReadText(path),
              "\xEF\xBB\xBF[MIDI]\nOUTPUT=ALSA\nAUDIO=JACK\n[SETTING]\nX=1\n");
    // A fresh object reads the saved file again, so this does not rest on the memory of the first
    // one.
    EXPECT_EQ(IniFile(path).GetString("MIDI", "AUDIO", ""), "JACK");
}

TEST(IniFile, WriteKeepsEverySectionKeyAndCommentItDoesNotChange) {
    fixtures::ScratchFolder folder;
    const auto path = folder / "vorrel.ini";
    fixtures::WriteText(path, "[Recent File List]\n"
                              "File1=/home/u/song.vrl\n"
                              "\n"
                              "[SETTING]\n"
                              "; kept\n"
                              "PlayInStarting=TRUE\n"
                              "\n"
                              "[MIDI]\n"
                              "OUTPUT=ALSA\n");
    IniFile file(path);
    // The key is found without regard to case and its line replaced in place, now with the
    // caller's spelling.
    EXPECT_TRUE(file.WriteString("SETTING", "PLAYINSTARTING", "FALSE"));
    // A new key goes below the section's last filled line, so the blank line before [MIDI] stays
    // where it was.
    EXPECT_TRUE(file.WriteString("SETTING", "OPENONLOAD", "TRUE"));
    // An unknown section is added at the end of the file.
    EXPECT_TRUE(file.WriteString("New", "KEY", "サビ前"));
    EXPECT_EQ(fixtures::ReadText(path), "[Recent File List]\n"
                                        "File1=/home/u/song.vrl\n"
                                        "\n"
                                        "[SETTING]\n"
                                        "; kept\n"
                                        "PLAYINSTARTING=FALSE\n"
                                        "OPENONLOAD=TRUE\n"
                                        "\n"
                                        "[MIDI]\n"
                                        "OUTPUT=ALSA\n"
                                        "[New]\n"
                                        "KEY=サビ前\n");
    EXPECT_EQ(file.GetString("new", "key", ""), "サビ前");
    EXPECT_EQ(file.GetString("MIDI", "OUTPUT", ""), "ALSA");
}

TEST(IniFile, WriteCreatesAMissingFile) {
    fixtures::ScratchFolder folder;
    IniFile file(folder / "vorrel.ini");
    EXPECT_TRUE(file.WriteString("SETTING", "PLAYINSTARTING", "TRUE"));
    // The section made by the first write is found again, so there is one header for both keys.
    EXPECT_TRUE(file.WriteString("SETTING", "OPENONLOAD", "TRUE"));
    EXPECT_EQ(fixtures::ReadText(file.Path()), "[SETTING]\nPLAYINSTARTING=TRUE\nOPENONLOAD=TRUE\n");
}

TEST(IniFile, WriteRefusesWhatWouldBreakTheLayout) {
    fixtures::ScratchFolder folder;
    IniFile file(folder / "vorrel.ini");
    ASSERT_TRUE(file.WriteString("SETTING", "A", "1"));
    const std::string before = fixtures::ReadText(file.Path());
    // Written as it stands, the line breaks in this value would add a second section and a setting
    // of their own.
    EXPECT_FALSE(file.WriteString("SETTING", "A", "1\n[SETTING]\nOPENONLOAD=FALSE"));
    // On reading, the line would split at the first equals sign and give key A with the value
    // "B=1".
    EXPECT_FALSE(file.WriteString("SETTING", "A=B", "1"));
    // The bracket would end the header early, and the section would be read under another name.
    EXPECT_FALSE(file.WriteString("SET]TING", "A", "1"));
    // A line without a key could not be asked for again.
    EXPECT_FALSE(file.WriteString("SETTING", "", "1"));
    // A refused write leaves the file as the last good one did.
    EXPECT_EQ(fixtures::ReadText(file.Path()), before);
}

TEST(IniFile, WriteKeepsEveryOtherLineByteForByte) {
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        // Added lines end as the line before them.
        {"[SETTING]\r\nA=1\r\n", "[SETTING]\r\nA=1\r\nOPENONLOAD=FALSE\r\n"},
        {"[SETTING]\r\nOPENONLOAD=TRUE\r\n", "[SETTING]\r\nOPENONLOAD=FALSE\r\n"},
        // A last line without a line end gets one.
        {"[SETTING]\nA=1", "[SETTING]\nA=1\nOPENONLOAD=FALSE\n"},
        {"[SETTING]\nOPENONLOAD=TRUE", "[SETTING]\nOPENONLOAD=FALSE"},
        // A value that ends in a carriage return keeps it.
        {"[MIDI]\nOUTPUT=ALSA\r\r\n", "[MIDI]\nOUTPUT=ALSA\r\r\n[SETTING]\r\nOPENONLOAD=FALSE\r\n"},
        {"", "[SETTING]\nOPENONLOAD=FALSE\n"},
    };
    // Each case gets a folder of its own, so no text is left over from the case before.
    for (const auto& c : cases) {
        fixtures::ScratchFolder folder;
        const auto path = folder / "vorrel.ini";
        fixtures::WriteText(path, c.before);
        EXPECT_TRUE(IniFile(path).WriteString("SETTING", "OPENONLOAD", "FALSE")) << c.before;
        // In the case without a final line end, replacing the last line leaves it without one;
        // only a line added after it needs the break. In the carriage return case only the final
        // \r\n is the line end, so the \r before it belongs to the value, while the added lines
        // end in \r\n. An empty file has no line to follow and gets \n.
        EXPECT_EQ(fixtures::ReadText(path), c.after) << c.before;
    }
}

TEST(IniFile, GivenNamesLoseTheirBlanksAsTheFilesDo) {
    fixtures::ScratchFolder folder;
    IniFile file(folder / "vorrel.ini");
    // Blanks around names in the file are dropped on reading, so a name kept with its blanks could
    // not be found again.
    ASSERT_TRUE(file.SetString(" SETTING ", " OPENONLOAD ", "FALSE"));
    EXPECT_EQ(file.GetString(" SETTING", "OPENONLOAD\t", "TRUE"), "FALSE");
}

TEST(IniFile, ReadsTheFileOnceAndAnswersFromMemory) {
    fixtures::ScratchFolder folder;
    const auto path = folder / "vorrel.ini";
    fixtures::WriteText(path, "[SETTING]\nOPENONLOAD=FALSE\n");
    const IniFile file(path);
    // Changes the file behind the object's back: both answers below must still be those of the
    // first text, including the default for a key that is only in the new one.
    fixtures::WriteText(path, "[SETTING]\nOPENONLOAD=TRUE\nPLAYINSTARTING=FALSE\n");
    EXPECT_EQ(file.GetString("SETTING", "OPENONLOAD", "TRUE"), "FALSE");
    EXPECT_EQ(file.GetString("SETTING", "PLAYINSTARTING", "TRUE"), "TRUE");
}

TEST(IniFile, SaveWritesOnceForAllChangesAndNothingWithoutOne) {
    fixtures::ScratchFolder folder;
    const auto path = folder / "vorrel.ini";
    fixtures::WriteText(path, "[SETTING]\n  PlayInStarting = \"TRUE\" \nOPENONLOAD=FALSE\n");
    // Watches from before the file is opened, so that a write on opening would count as well.
    fixtures::FileWrites writes(path);
    ASSERT_TRUE(writes.IsWatching());
    IniFile file(path);

    // The values the file holds already, however they are spelt there.
    EXPECT_TRUE(file.SetString("setting", "PLAYINSTARTING", "TRUE"));
    // Equality is judged by value, after case, blanks and quotes are dealt with. Nothing is marked
    // as changed, so Save has nothing to write and the odd spelling of the first line survives.
    EXPECT_TRUE(file.SetString("SETTING", "OPENONLOAD", "FALSE"));
    EXPECT_TRUE(file.Save());
    EXPECT_EQ(writes.Take(), 0);

    EXPECT_TRUE(file.SetString("SETTING", "OPENONLOAD", "TRUE"));
    EXPECT_TRUE(file.SetString("Recent File List", "File1", "/home/u/a.vrl"));
    // An empty value for a key that is not there is a change: without the line, a reader would get
    // its default instead.
    EXPECT_TRUE(file.SetString("Recent File List", "File2", ""));
    EXPECT_TRUE(file.Save());
    // Three changes, one write. Take() starts the count again, so the next check sees only later
    // writes.
    EXPECT_EQ(writes.Take(), 1);
    EXPECT_EQ(fixtures::ReadText(path), "[SETTING]\n"
                                        "  PlayInStarting = \"TRUE\" \n"
                                        "OPENONLOAD=TRUE\n"
                                        "[Recent File List]\n"
                                        "File1=/home/u/a.vrl\n"
                                        "File2=\n");

    EXPECT_TRUE(file.Save());
    // File2 is now there with an empty value, so setting it again is no change.
    EXPECT_TRUE(file.SetString("Recent File List", "File2", ""));
    EXPECT_TRUE(file.Save());
    EXPECT_EQ(writes.Take(), 0);
}

TEST(IniFile, SaveKeepsWhatWasWrittenToTheFileSinceItWasRead) {
    fixtures::ScratchFolder folder;
    const auto path = folder / "vorrel.ini";
    fixtures::WriteText(path, "[SETTING]\nOPENONLOAD=TRUE\n");
    IniFile file(path);
    // Stands for another program, or a second copy of this one, that writes the file between the
    // read and the save.
    fixtures::WriteText(path, "[SETTING]\nOPENONLOAD=TRUE\nPLAYINSTARTING=FALSE\n"
                              "[MIDI]\nOUTPUT=ALSA\n");
    ASSERT_TRUE(file.SetString("SETTING", "OPENONLOAD", "FALSE"));
    ASSERT_TRUE(file.SetString("Recent File List", "File1", "/home/u/a.vrl"));
    // Save applies just the two changed keys to the file as it is now. Writing out the text read
    // at the start would lose PLAYINSTARTING and the whole MIDI section.
    EXPECT_TRUE(file.Save());
    EXPECT_EQ(fixtures::ReadText(path), "[SETTING]\nOPENONLOAD=FALSE\nPLAYINSTARTING=FALSE\n"
                                        "[MIDI]\nOUTPUT=ALSA\n"
                                        "[Recent File List]\nFile1=/home/u/a.vrl\n");
    // After the save the object also answers with what it found in the file, not only with its own
    // changes.
    EXPECT_EQ(file.GetString("MIDI", "OUTPUT", ""), "ALSA");
}

TEST(IniFile, ASaveMakesTheMissingFoldersOfTheFile) {
    fixtures::ScratchFolder folder;
    // Both config and vorrel are missing, so more than one level has to be made.
    EXPECT_TRUE(
        IniFile(folder / "config" / "vorrel" / "vorrel.ini").WriteString("SETTING", "A", "1"));
    EXPECT_EQ(fixtures::ReadText(folder / "config" / "vorrel" / "vorrel.ini"), "[SETTING]\nA=1\n");
}

TEST(IniFile, AFailedSaveKeepsTheChangesForTheNextSave) {
    fixtures::ScratchFolder folder;
    // A regular file with the folder's name, so the folder cannot be created and the save has to
    // fail.
    fixtures::WriteText(folder / "later", "a file where the folder should be");
    IniFile file(folder / "later" / "vorrel.ini");
    ASSERT_TRUE(file.SetString("SETTING", "OPENONLOAD", "FALSE"));
    const platform::SaveResult failed = file.Save();
    EXPECT_FALSE(failed);
    // The reason is a text for the user, so its exact wording is part of the check.
    EXPECT_EQ(failed.Reason(), "保存先のフォルダがありません。");
    std::filesystem::remove(folder / "later");
    // No SetString in between: the change from before the failure is still pending, and the folder
    // can be made now.
    EXPECT_TRUE(file.Save());
    EXPECT_EQ(fixtures::ReadText(file.Path()), "[SETTING]\nOPENONLOAD=FALSE\n");
}

TEST(IniFile, WhatTookTheFilesPlaceSinceItWasReadIsNotReplaced) {
    fixtures::ScratchFolder folder;
    const auto path = folder / "vorrel.ini";
    // Nothing is at the path yet, so the object starts empty; the FIFO appears only afterwards. A
    // check made on opening alone would miss it.
    IniFile file(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    ASSERT_TRUE(file.SetString("SETTING", "OPENONLOAD", "FALSE"));
    // The save has to look again at what is there. Opening a FIFO could wait for its other end,
    // and renaming a new file over it would remove it.
    EXPECT_FALSE(file.Save());
    EXPECT_TRUE(std::filesystem::is_fifo(path));
}

// Runs `make` and returns what it made, or nullopt when it has not returned within a minute;
// `release` must then make it return, so that a read that blocks fails the test, never hangs it.
std::optional<IniFile> MakeOrGiveUp(const std::function<IniFile()>& make,
                                    const std::function<void()>& release) {
    // Launched with async so that it runs on its own thread; a deferred call would not start until
    // get() and would block this one.
    std::future<IniFile> made = std::async(std::launch::async, make);
    if (made.wait_for(std::chrono::minutes(1)) == std::future_status::ready) {
        return made.get();
    }
    // Must come before the return: the future of std::async waits in its destructor, so a read
    // that is still blocked would hang the test there.
    release();
    // The thread uses what the caller's lambdas refer to, so it has to finish before they go; its
    // late result is dropped.
    made.wait();
    return std::nullopt;
}

TEST(IniFile, NothingButARegularFileIsReadOrReplaced) {
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
    } cases[] = {
        {"FIFO", [](const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"folder", [](const auto& path) { std::filesystem::create_directory(path); }},
        {"device", [](const auto& path) { std::filesystem::create_symlink("/dev/null", path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::ScratchFolder folder;
        const auto path = folder / "vorrel.ini";
        c.make(path);
        // symlink_status does not follow links, so for the device case this is the link's own
        // type. Replacing the link with a regular file would show below.
        const auto type = std::filesystem::symlink_status(path).type();

        // Opening reads the file at once, and a FIFO without a writer can block that read, hence
        // the time limit.
        std::optional<IniFile> file = MakeOrGiveUp([&] { return IniFile(path); },
                                                   [&] {
                                                       // A writer that leaves at once ends
                                                       // the wait of a reader of the FIFO.
                                                       ::close(::open(path.c_str(), O_WRONLY));
                                                   });
        if (!file) {
            ADD_FAILURE() << "reading waited";
            continue;
        }
        // Whatever is at the path reads as empty, so the default comes back.
        EXPECT_EQ(file->GetString("SETTING", "OPENONLOAD", "TRUE"), "TRUE");
        // Changing the memory works in any case; it is the save that must refuse.
        EXPECT_TRUE(file->SetString("SETTING", "OPENONLOAD", "FALSE"));
        EXPECT_FALSE(file->Save());
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), type);
        // The folder holds the one name it had, so the refused save left no temporary file behind.
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"vorrel.ini"});
    }
}

// Only the last extension of the file name itself is replaced; a name without one gets .ini added.
// So /a.b/c.d/prog.x becomes /a.b/c.d/prog.ini, with the dots in its folders untouched.
TEST(SettingsFilePath, ReplacesTheProgramExtensionWithIni) {
    struct Case {
        const char* program;
        const char* settings;
    };
    const Case cases[] = {
        {"/app/drum.exe", "/app/drum.ini"},
        {"/usr/bin/vorrel", "/usr/bin/vorrel.ini"},
        {"/opt/vorrel/vorrel.bin", "/opt/vorrel/vorrel.ini"},
        {"/My.Tools/App", "/My.Tools/App.ini"}, // a dotted folder keeps its name
        {"/home/u/.local/bin/vorrel", "/home/u/.local/bin/vorrel.ini"},
        {"/a.b/c.d/prog.x", "/a.b/c.d/prog.ini"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::SettingsFilePath(c.program).string(), c.settings) << c.program;
    }
}

} // namespace
