// The editors without the application: the pattern list built on a song model and a stand-in
// host shows what the model announces, and a click on an item asks the host for the pattern's
// window. Linking editors/ without app/ proves that layer.

#include "editors/EditorHost.h"
#include "editors/PatternListWindow.h"
#include "model/SongModel.h"
#include "songdata/SongData.h"

#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The host of the editors: it records the pattern windows asked for and has nothing else.
class StandInHost : public EditorHost {
public:
    void ShowPatternWindow(const Pattern& pattern) override { shown.push_back(pattern.id); }
    void ShowPatternWindowBehindSong(const Pattern& pattern) override {
        shown.push_back(pattern.id);
    }
    void PatternWindowActivated(std::int32_t) override {}
    QWidget* PatternListOwner() const override { return nullptr; }
    QPoint PatternListAnchor() const override { return {}; }
    void SetPatternListButton(bool) override {}
    QAction* CommandAction(int) override { return nullptr; }
    bool OnCommand(int) override { return false; }
    const platform::FileLocations& Files() const override { return files_; }
    PlayListener* GetPlayListener() override { return nullptr; }

    std::vector<std::int32_t> shown;

private:
    platform::FileLocations files_;
};

class ModelViewsTest : public ::testing::Test {
protected:
    void SetUp() override { DestroySongData(); }
    void TearDown() override { DestroySongData(); }

    std::vector<QString> Items() const {
        std::vector<QString> items;
        for (int i = 0; i < list_.List()->count(); ++i) {
            items.push_back(list_.List()->item(i)->text());
        }
        return items;
    }

    StandInHost host_;
    SongModel model_;
    PatternListWindow list_{model_};
};

TEST_F(ModelViewsTest, ThePatternListShowsTheRegistryAsTheModelChangesIt) {
    const PatternPtr first = model_.AddPattern();
    model_.AddPattern();
    EXPECT_EQ(Items(), (std::vector<QString>{"000 Drum Pattern", "001 Drum Pattern"}));

    // A name shows once its typing has ended.
    model_.RenamePattern(*first, "Beat");
    EXPECT_EQ(Items(), (std::vector<QString>{"000 Drum Pattern", "001 Drum Pattern"}));
    model_.EndRenaming(*first);
    EXPECT_EQ(Items(), (std::vector<QString>{"000 Beat", "001 Drum Pattern"}));

    model_.DeletePattern(0);
    EXPECT_EQ(Items(), std::vector<QString>{"001 Drum Pattern"});
    model_.Undo();
    EXPECT_EQ(Items(), (std::vector<QString>{"000 Beat", "001 Drum Pattern"}));
    model_.Reset();
    EXPECT_EQ(Items(), std::vector<QString>{});
}

TEST_F(ModelViewsTest, AClickOnAnItemAsksTheHostForThePatternsWindow) {
    model_.AddPattern();
    model_.AddPattern();
    list_.show();
    QListWidget& items = *list_.List();
    QTest::mouseClick(items.viewport(), Qt::LeftButton, {},
                      items.visualItemRect(items.item(1)).center());
    EXPECT_EQ(host_.shown, std::vector<std::int32_t>{1});
}

} // namespace
