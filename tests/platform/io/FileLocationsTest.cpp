/*
 * Checks where the program looks for its settings, presets and startup pattern, given the
 * program's path and the user's folders. Each test builds a folder tree in a scratch folder, calls
 * LocateFiles and compares the paths and the layout it answers. A writable program folder with
 * presets gives the portable layout, the other trees the installed one. The last test covers the
 * step before, in which the user's folders come from environment variables.
 */
#include "platform/io/FileLocations.h"

#include "tests/platform/io/ByteFixtures.h"
#include "tests/support/PermissionsEnforced.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::FileLocations;

// Keeps all paths under one scratch folder, so the tests do not touch the real home folder.
class FileLocationsTest : public ::testing::Test {
protected:
    // Only names the two folders; they do not exist unless a test makes them.
    platform::UserFolders User() const { return {root_ / "config", root_ / "data"}; }
    fs::path Make(const std::string& folder) const {
        fs::create_directories(root_ / folder);
        return root_ / folder;
    }

    fixtures::ScratchFolder root_;
};

// The program file itself is not created: the answer depends on the folders around the given path.
TEST_F(FileLocationsTest, AWritableProgramFolderWithPresetsKeepsEverythingBesideTheProgram) {
    const fs::path folder = Make("build");
    Make("build/preset");
    const FileLocations files = platform::LocateFiles(folder / "vorrel", User());
    EXPECT_EQ(files.layout, FileLocations::Layout::Portable);
    EXPECT_EQ(files.settingsFile, folder / "vorrel.ini");
    EXPECT_EQ(files.presetFolders, std::vector<fs::path>{folder / "preset"});
    EXPECT_EQ(files.UserPresetFolder(), folder / "preset");
    EXPECT_EQ(files.startupPattern, folder / "startup.pat");
}

TEST_F(FileLocationsTest, AProgramInBinReadsShareAndKeepsTheUsersFilesInTheUsersFolders) {
    const fs::path bin = Make("usr/bin");
    // Found from the program's place: bin and share are siblings, and the folder in share has the
    // program's name.
    const fs::path share = Make("usr/share/vorrel");
    Make("usr/share/vorrel/preset");
    const FileLocations files = platform::LocateFiles(bin / "vorrel", User());
    EXPECT_EQ(files.layout, FileLocations::Layout::Installed);
    EXPECT_EQ(files.settingsFile, root_ / "config/vorrel/vorrel.ini");
    // Shipped presets come first, the user's own second; new presets go to the user's, as share
    // may not be writable.
    EXPECT_EQ(files.presetFolders,
              (std::vector<fs::path>{share / "preset", root_ / "data/vorrel/own-preset"}));
    EXPECT_EQ(files.UserPresetFolder(), root_ / "data/vorrel/own-preset");
    EXPECT_EQ(files.startupPattern, share / "startup.pat");
}

TEST_F(FileLocationsTest, AnInstallIntoTheUsersDataFolderKeepsTheOwnPresetsApart) {
    // The prefix ~/.local: the shipped presets land in the user's data folder itself.
    const fs::path bin = Make("local/bin");
    // Shipped files and the user's data now share local/share/vorrel, so a user folder also called
    // "preset" would mix the two.
    Make("local/share/vorrel/preset");
    const platform::UserFolders user{root_ / "config", root_ / "local/share"};
    const FileLocations files = platform::LocateFiles(bin / "vorrel", user);
    EXPECT_EQ(files.layout, FileLocations::Layout::Installed);
    EXPECT_EQ(files.presetFolders,
              (std::vector<fs::path>{root_ / "local/share/vorrel/preset",
                                     root_ / "local/share/vorrel/own-preset"}));
}

TEST_F(FileLocationsTest, AReadOnlyCopyWithPresetsReadsThemInPlace) {
    const fs::path folder = Make("unpacked");
    Make("unpacked/preset");
    // Takes the write bit from everyone, so the folder has presets but does not qualify as
    // portable.
    fs::permissions(folder,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Root ignores write bits, so PermissionsEnforced must be in force during the call; the lambda
    // ends it right after.
    const FileLocations files = [&] {
        const PermissionsEnforced plainUser;
        return platform::LocateFiles(folder / "vorrel", User());
    }();
    // Removing entries from a folder needs write permission on it, so the owner gets it back
    // before the scratch folder is cleared.
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(files.layout, FileLocations::Layout::Installed);
    EXPECT_EQ(files.settingsFile, root_ / "config/vorrel/vorrel.ini");
    EXPECT_EQ(files.presetFolders,
              (std::vector<fs::path>{folder / "preset", root_ / "data/vorrel/own-preset"}));
    EXPECT_EQ(files.startupPattern, folder / "startup.pat");
}

TEST_F(FileLocationsTest, OnlyAnInstalledCopyMakesFoldersOnFirstNeed) {
    const fs::path bin = Make("usr/bin");
    const FileLocations installed = platform::LocateFiles(bin / "vorrel", User());
    EXPECT_TRUE(installed.PrepareFolder(installed.UserPresetFolder()));
    EXPECT_TRUE(fs::is_directory(root_ / "data/vorrel/own-preset"));

    // The same program path now counts as portable, because presets lie beside it.
    Make("usr/bin/preset");
    const FileLocations portable = platform::LocateFiles(bin / "vorrel", User());
    // Reports success without creating the folder: a portable copy has nothing to prepare.
    EXPECT_TRUE(portable.PrepareFolder(root_ / "elsewhere"));
    EXPECT_FALSE(fs::exists(root_ / "elsewhere"));

    // A regular file where a parent folder would be needed makes the creation fail.
    fixtures::WriteText(root_ / "file", "x");
    EXPECT_FALSE(installed.PrepareFolder(root_ / "file/below"));
}

// Sets an environment variable for the life of the object, or unsets it (nullopt).
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            // Copied at once, since the string getenv points to may change with the next setenv.
            old_ = old;
        }
        Set(value);
    }
    // Puts the old value back, or unsets the variable if it was not set before.
    ~ScopedVariable() { Set(old_); }
    // A copy would restore the variable a second time, at the wrong moment.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void Set(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Keeps the pointer only, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::optional<std::string> old_;
};

// A relative or an empty value counts as not set, and each variable falls back on its own default
// under HOME.
TEST(UserFolders, XdgVariablesWhenAbsoluteElseTheHomeDefaults) {
    const struct {
        std::optional<std::string> config, data;
        const char* expectedConfig;
        const char* expectedData;
    } cases[] = {
        {std::nullopt, std::nullopt, "/home/u/.config", "/home/u/.local/share"},
        {"/x/conf", "/x/data", "/x/conf", "/x/data"},
        {"relative/conf", "", "/home/u/.config", "/home/u/.local/share"},
    };
    const ScopedVariable home("HOME", "/home/u");
    for (const auto& c : cases) {
        const ScopedVariable config("XDG_CONFIG_HOME", c.config);
        const ScopedVariable data("XDG_DATA_HOME", c.data);
        const platform::UserFolders folders = platform::UserFoldersFromEnvironment();
        EXPECT_EQ(folders.config, c.expectedConfig);
        EXPECT_EQ(folders.data, c.expectedData);
    }
}

} // namespace
