#pragma once
// The application object: start-up and shutdown, the application's commands and the window
// coordination the editors and the pattern list use. One instance, theApp.

#include "app/CommandTable.h"
#include "app/FileCommands.h"
#include "app/MidiImportCommand.h"
#include "app/PlaybackCommands.h"
#include "app/Settings.h"
#include "app/SongCommands.h"
#include "app/WindowCoordinator.h"
#include "platform/io/FileLocations.h"
#include "platform/ui/Application.h"
#include "platform/ui/FileDialog.h"
#include "playback/PlayThread.h"

#include <QString>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>

class SongDocument;
class SongEditor;
class SongModel;
class MainWindow;
class PatternListWindow;
class PatternDocument;
struct DrumInstrument;
class Pattern;

namespace platform {
class DocTemplate;
}

class VorrelApp : public platform::Application {
public:
    VorrelApp();
    ~VorrelApp() override;

    bool InitInstance() override;
    // Stops and joins the play thread and frees the song data. The options and the recent-file
    // list were written when they changed, so nothing is written here but a write that failed.
    int ExitInstance() override;
    // Offers key and mouse presses to the title window first; Space may start or stop playback
    // (PlaybackKey.h).
    bool PreTranslateMessage(QObject* receiver, QEvent* event) override;
    platform::Document* OpenDocumentFile(const QString& path,
                                         bool addToRecentFiles = true) override;
    // Only song files: paths ending in "vrl".
    void AddToRecentFileList(const QString& path) override;

    // The playback commands and the listener of every play.
    PlaybackCommands& Playback() { return playback_; }

    // Window coordination (user-interface thread).
    // The song document, or nullptr.
    SongDocument* GetSongDocument() const { return windows_.GetSongDocument(); }
    // The song model; exists from InitInstance to ExitInstance.
    SongModel& Model() const { return *model_; }
    // The windows of the song and what the editors ask of the application.
    WindowCoordinator& Windows() { return windows_; }
    // Removes the pattern from the registry, a step of the history; its window closes.
    void DeletePattern(const Pattern& pattern);

    MainWindow* GetMainFrame() const;
    // The pattern list window; exists from InitInstance to ExitInstance.
    PatternListWindow* GetPatternList() const { return patternListWindow_.get(); }

    // The song's file commands.
    FileCommands& SongFiles() { return fileCommands_; }

    // The handler of the command table's row.
    bool OnCommand(int id) override;
    // The enable rule of the command table's row.
    std::optional<bool> IsCommandEnabled(int id) const override;

    // The start-up pattern the title window plays; none when option playInStarting is off.
    std::optional<std::filesystem::path> StartupSolo() const;

    // Where the settings file, the presets and startup.pat are (set by InitInstance).
    platform::FileLocations files_;
    // Read by InitInstance.
    Settings settings_{*this};
    std::unique_ptr<PatternListWindow> patternListWindow_;

private:
    // The command table names the handlers below and those of the command objects.
    friend std::span<const command::Row> command::Table();
    // The enable rule of the table.
    std::optional<bool> IsEnabledBy(command::Enable rule) const;

    // A new pattern in a window of its own; a new song when no window is active.
    void OnAddPattern();
    void OnTogglePatternList();
    void OnSystemSettings();
    // The sound-output dialog at the settings' choice; OK's choice is written to the settings
    // file and used from the next play.
    void OnSoundOutput();
    void OnAbout();

    std::unique_ptr<SongModel> model_;
    WindowCoordinator windows_{*this};
    PlaybackCommands playback_{*this};
    SongCommands songCommands_{*this};
    FileCommands fileCommands_{*this};
    MidiImportCommand midiImport_{*this};
};

extern VorrelApp theApp;
