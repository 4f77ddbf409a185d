// A song of more patterns than windows fit: opening it opens the first few pattern windows,
// lists every pattern and says so in the status bar.
#include "AppFixture.h"
#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "editors/PatternListWindow.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"

#include <QListWidget>
#include <QStatusBar>
#include <fstream>
#include <mutex>

namespace {

using LargeSongTest = AppFixture;

TEST_F(LargeSongTest, OpensTheFirstSixteenPatternWindowsAndListsThemAll) {
    ASSERT_TRUE(StartApp());
    {
        std::lock_guard lock(SongDataMutex());
        for (std::size_t i = 0; i < 40; ++i) {
            GetSong().SetEntry(i, {GetPatternRegistry().CreatePattern()->id, ""});
        }
    }
    const std::vector<std::uint8_t> bytes = SongDataBytes();
    std::ofstream(Folder() / "large.vrl", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ExitApp();

    ASSERT_TRUE(StartApp({PathIn("large.vrl")}));

    EXPECT_EQ(WindowTitles().size(), 1 + 16);
    EXPECT_EQ(WindowTitles().front(), QStringLiteral("large.vrl"));
    EXPECT_EQ(theApp.GetPatternList()->List()->count(), 40);
    EXPECT_EQ(MainFrame()->StatusBar()->currentMessage().toStdString(),
              "40 個のパターンのうち最初の 16 個を開きました。"
              "ほかのパターンはパターン一覧から開けます");
}

} // namespace
