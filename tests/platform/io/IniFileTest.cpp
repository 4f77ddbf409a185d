#include "platform/io/IniFile.h"

#include "tests/platform/io/ByteFixtures.h"

#include <gtest/gtest.h>

using platform::IniFile;

namespace {

TEST(IniFile, MissingFileSectionOrKeyGivesTheDefault) {
    fixtures::ScratchFolder folder;
    const IniFile missing(folder / "none.ini");
    EXPECT_EQ(missing.GetString("SETTING", "OPENONLOAD", "TRUE"), "TRUE");

    fixtures::WriteText(folder / "app.ini", "[OTHER]\nOPENONLOAD=FALSE\n[SETTING]\nX=1\n");
    const IniFile file(folder / "app.ini");
    EXPECT_EQ(file.GetString("NOSECTION", "X", "d"), "d");
    EXPECT_EQ(file.GetString("SETTING", "OPENONLOAD", "TRUE"), "TRUE");
}

TEST(IniFile, ReadsValuesAsTheProfileFunctionsDo) {
    fixtures::ScratchFolder folder;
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
        EXPECT_EQ(file.GetString("SETTING", c.key, "default"), c.expected) << c.key;
    }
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
    EXPECT_TRUE(file.WriteString("SETTING", "PLAYINSTARTING", "FALSE"));
    EXPECT_TRUE(file.WriteString("SETTING", "OPENONLOAD", "TRUE"));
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
    EXPECT_TRUE(file.WriteString("SETTING", "OPENONLOAD", "TRUE"));
    EXPECT_EQ(fixtures::ReadText(file.Path()), "[SETTING]\nPLAYINSTARTING=TRUE\nOPENONLOAD=TRUE\n");
}

TEST(IniFile, WriteRefusesWhatWouldBreakTheLayout) {
    fixtures::ScratchFolder folder;
    IniFile file(folder / "vorrel.ini");
    ASSERT_TRUE(file.WriteString("SETTING", "A", "1"));
    const std::string before = fixtures::ReadText(file.Path());
    EXPECT_FALSE(file.WriteString("SETTING", "A", "1\n[SETTING]\nOPENONLOAD=FALSE"));
    EXPECT_FALSE(file.WriteString("SETTING", "A=B", "1"));
    EXPECT_FALSE(file.WriteString("SET]TING", "A", "1"));
    EXPECT_FALSE(file.WriteString("SETTING", "", "1"));
    EXPECT_EQ(fixtures::ReadText(file.Path()), before);

    EXPECT_FALSE(IniFile(folder / "no" / "such.ini").WriteString("SETTING", "A", "1"));
}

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
