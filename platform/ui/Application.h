#pragma once
// Application base of the document/view layer: start-up and exit hooks, a pre-filter that sees
// every event first, the document templates, the command registry and its route, the settings
// file (profile) and the recent-file list, and the standard file, window and exit commands.

#include "platform/io/IniFile.h"
#include "platform/ui/Command.h"
#include "platform/ui/MdiFrame.h"
#include "platform/ui/RecentFileList.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

class QEvent;
class QObject;

namespace platform {

class DocTemplate;
class Document;
class View;

// Standard command ids handled by the layer itself.
namespace stdcmd {
constexpr int FileNew = 57600;
constexpr int FileOpen = 57601;
constexpr int FileSave = 57603;
constexpr int FileSaveAs = 57604;
constexpr int RecentFileFirst = 57616;
constexpr int RecentFileLast = 57631;
constexpr int AppExit = 57665;
constexpr int WindowArrange = 57649;
constexpr int WindowCascade = 57650;
constexpr int WindowTile = 57651;
} // namespace stdcmd

class Application : public CommandTarget {
public:
    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The one application object.
    static Application* Instance();

    // Runs Start, the event loop when it succeeded, then ExitInstance, and returns the exit
    // code: ExitInstance's, or kStartFailed when Start failed (a song named on the command
    // line that cannot be opened, say). `arguments` are the command-line arguments after the
    // program name. Needs a QApplication.
    int Run(const QStringList& arguments);
    static constexpr int kStartFailed = 1;
    // Sets up commands and the event pre-filter, then runs InitInstance and returns its result.
    // ExitInstance must follow, also after a failure.
    bool Start(const QStringList& arguments);

    virtual bool InitInstance() = 0;
    // Writes what is still unsaved in the settings file (a write that failed before), destroys
    // the main window and the templates with their documents, and returns the exit code.
    virtual int ExitInstance();
    // Sees every event before its receiver; true consumes it.
    virtual bool PreTranslateMessage(QObject* receiver, QEvent* event);
    // Opens `path` through the template that reads it, activating it if it is already open.
    virtual Document* OpenDocumentFile(const QString& path);
    // Adds `path` to the recent-file list and writes the list when it changed.
    virtual void AddToRecentFileList(const QString& path);

    // The program file: the running executable unless set beforehand (a test points it at a
    // temporary folder).
    std::filesystem::path ProgramFile() const;
    void SetProgramFile(const std::filesystem::path& path) { programFile_ = path; }
    const QStringList& Arguments() const { return arguments_; }

    // Settings file, read here once; every profile read and write goes to it. Without one,
    // reads give their defaults and nothing is written.
    void SetProfileFile(const std::filesystem::path& path);
    // The settings file as read, with the changes set since; nullptr without one.
    const IniFile* Profile() const { return profile_ ? &*profile_ : nullptr; }
    QString GetProfileString(const QString& section, const QString& key,
                             const QString& defaultValue) const;
    // Changes a setting in memory; SaveProfile writes it. False without a settings file or for
    // a name or value the file cannot hold.
    bool SetProfileString(const QString& section, const QString& key, const QString& value);
    // Writes the settings file once when something changed since it was read or last written.
    // A failure is shown to the user; the changes stay to be written by the next save.
    bool SaveProfile();
    // Loads the recent-file list of `recentFileCount` entries from the settings file.
    void LoadStdProfileSettings(int recentFileCount = 4);
    const RecentFileList& RecentFiles() const { return recentFiles_; }

    DocTemplate* AddDocTemplate(std::unique_ptr<DocTemplate> docTemplate);
    const std::vector<std::unique_ptr<DocTemplate>>& DocTemplates() const { return templates_; }

    MdiFrame* GetMainWnd() const { return mainWnd_; }
    // The main window; it deletes itself when closed. It takes the place, size and maximized
    // state it had when it was last closed (MdiFrame::RestorePlacement).
    void SetMainWnd(MdiFrame* frame);

    CommandRegistry& Commands();
    // Brings every caption up to date with its document's title and modified mark; run after
    // every update pass of the commands, which follows each change of the documents.
    void RefreshTitles();
    // The active view, its document, the active child frame, the main frame, this object.
    std::vector<CommandTarget*> CommandRoute() const;

    // Without an argument issues the new-file command; with a path opens it. False when that
    // fails.
    bool ProcessShellCommand();
    // Asks every modified document whether to save it; false when the user cancelled.
    bool SaveAllModified();
    void CloseAllDocuments();

    // The file-open command: the file dialog with the first template's filter, opening in
    // `folder` (empty: the last folder used), then OpenDocumentFile.
    void OnFileOpen(const QString& folder);
    // Opens recent-file entry `index`; an entry that fails to open is removed.
    void OnOpenRecentFile(int index);

    bool OnCommand(int id) override;

private:
    class EventFilter;

    // A fresh command registry routed through CommandRoute.
    void ResetCommands();
    // Puts the recent-file list into the settings file and writes it when it changed.
    void SaveRecentFiles();

    std::filesystem::path programFile_;
    std::optional<IniFile> profile_;
    QStringList arguments_;
    std::vector<std::unique_ptr<DocTemplate>> templates_;
    RecentFileList recentFiles_;
    std::unique_ptr<CommandRegistry> commands_;
    std::unique_ptr<EventFilter> eventFilter_;
    QPointer<MdiFrame> mainWnd_;
};

} // namespace platform
