// Every writer of the program as a user starts it (song save, preset save, MIDI export, audio
// export, the settings file) onto each kind of target: a regular file or a link to one is
// written, anything else is refused with the reason and left as it was.
#include "tests/support/FileTargets.h"

#include "AppFixture.h"
#include "res/CommandIds.h"
#include "songdata/Pattern.h"
#include "songdata/PatternRegistry.h"
#include "songdata/SongData.h"

#include <QFileInfo>
#include <functional>
#include <mutex>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using fixtures::TargetCase;

class FileTargetsTest : public AppFixture, public ::testing::WithParamInterface<TargetCase> {
protected:
    // The reason the one message box that `command` showed gives on its second line; empty
    // when it showed none.
    QString ReasonShownBy(int command) {
        boxTexts.clear();
        EXPECT_TRUE(Trigger(command));
        EXPECT_LE(boxTexts.size(), 1);
        return boxTexts.isEmpty() ? QString() : boxTexts.front().section('\n', 1);
    }
    // The reason a save through the file dialog's answer `path` gives.
    QString ReasonOfSaveTo(int command, const fs::path& path) {
        fileAnswers = {QString::fromStdString(path.string())};
        return ReasonShownBy(command);
    }
};

TEST_P(FileTargetsTest, EveryWriterWritesOnlyARegularFileWithAWritePermissionBit) {
    const TargetCase target = GetParam();
    const fs::path settings = Folder() / "vorrel.ini";
    if (!fixtures::MakeTarget(target.kind, settings)) {
        GTEST_SKIP() << "a device node takes root";
    }
    const fixtures::FileState settingsBefore = fixtures::StateOf(settings);
    ASSERT_TRUE(StartApp());

    const struct {
        const char* name;
        std::function<QString(const fs::path&)> save;
    } writers[] = {
        {"song.vrl", [&](const fs::path& path) { return ReasonOfSaveTo(cmd::SaveAs, path); }},
        {"song.mid", [&](const fs::path& path) { return ReasonOfSaveTo(cmd::ExportMidi, path); }},
        {"song.wav", [&](const fs::path& path) { return ReasonOfSaveTo(cmd::ExportAudio, path); }},
        {"preset.pat",
         [&](const fs::path& path) {
             std::lock_guard lock(SongDataMutex());
             const PatternPtr pattern = GetPatternRegistry().CreatePattern();
             return QString::fromStdString(pattern->SaveToFile(path).Reason());
         }},
        {"vorrel.ini", [&](const fs::path&) { return ReasonShownBy(cmd::LoopPlayback); }},
    };
    for (const auto& writer : writers) {
        const fs::path path = Folder() / writer.name;
        if (path != settings) {
            ASSERT_TRUE(fixtures::MakeTarget(target.kind, path)) << writer.name;
        }
        const fixtures::FileState before =
            path == settings ? settingsBefore : fixtures::StateOf(path);

        EXPECT_EQ(writer.save(path), QString::fromUtf8(target.reason)) << writer.name;

        const fixtures::FileState after = fixtures::StateOf(path);
        if (*target.reason == '\0') {
            EXPECT_EQ(after.mode, before.mode) << writer.name;
            EXPECT_NE(fixtures::StateOf(fixtures::WrittenFile(target.kind, path)).bytes,
                      std::vector<char>({'o', 'l', 'd'}))
                << writer.name;
        } else {
            EXPECT_EQ(after, before) << writer.name;
        }
    }
}

using FileReadersTest = AppFixture;

// Nothing waits for a writer or reads forever: a FIFO or a device is refused at once.
TEST_F(FileReadersTest, OpenOnlyRegularFiles) {
    ASSERT_EQ(::mkfifo((Folder() / "preset" / "fifo.pat").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((Folder() / "fifo.vrl").c_str(), 0600), 0);
    ASSERT_TRUE(StartApp());
    EXPECT_EQ(GetPatternRegistry().GetPresetCount(), 0);

    for (const char* song : {"fifo.vrl", "/dev/zero"}) {
        boxTexts.clear();
        fileAnswers = {song[0] == '/' ? QString::fromUtf8(song) : PathIn(song)};
        ASSERT_TRUE(Trigger(cmd::Open));
        EXPECT_EQ(boxTexts, QStringList{QFileInfo(QString::fromUtf8(song)).fileName() +
                                        QStringLiteral(" を開けませんでした。\n"
                                                       "通常のファイルではありません。")});
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FileTargetsTest, ::testing::ValuesIn(fixtures::kTargetCases),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
