#pragma once
// Application base of the document/view layer: start-up and exit hooks, a pre-filter that sees
// every event first, the document templates, the command registry and its route, the settings
// file (profile) and the recent-file list, and the standard file, window and exit commands.

#include "platform/io/IniFile.h"
#include "platform/io/RecoveryFolder.h"
#include "platform/ui/Command.h"
#include "platform/ui/MdiFrame.h"
#include "platform/ui/RecentFileList.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QEvent;
class QObject;
class QTimer;

namespace platform {

class DocTemplate;
class Document;
class TerminationSignals;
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

    // Runs Start, RunMessageLoop when it succeeded, then ExitInstance, and returns the exit
    // code: ExitInstance's, 128 + the signal's number after a SIGTERM or SIGHUP, or kStartFailed
    // when Start failed (a song named on the command line that cannot be opened, say). `arguments`
    // are the command-line arguments after the program name. Needs a QApplication.
    int Run(const QStringList& arguments);
    static constexpr int kStartFailed = 1;
    // Sets up commands, the event pre-filter, the recovery copies and the end-of-session
    // signals, then runs InitInstance; when it succeeded, offers the work that an earlier
    // session left unsaved (OfferRecoveryCopies). Returns InitInstance's result. ExitInstance
    // must follow, also after a failure.
    bool Start(const QStringList& arguments);
    // Runs the event loop until the program ends and returns the loop's exit code, or 128 + the
    // signal's number when SIGTERM or SIGHUP ended the session. When the display goes away
    // between Start and ExitInstance (the window system's library then calls exit()), the
    // recovery copies are written and the process ends at once with exit code 1: the windows
    // and the play thread still run, and the destructors exit() would run next would free them
    // under the play.
    int RunMessageLoop();
    static constexpr int kDisplayLost = 1;

    virtual bool InitInstance() = 0;
    // Writes what is still unsaved in the settings file (a write that failed before), destroys
    // the main window and the templates with their documents, and returns the exit code.
    virtual int ExitInstance();
    // Sees every event before its receiver; true consumes it.
    virtual bool PreTranslateMessage(QObject* receiver, QEvent* event);
    // Opens `path` through the template that reads it; the path goes into the recent-file
    // list when `addToRecentFiles` (a recovery copy stays out of it).
    virtual Document* OpenDocumentFile(const QString& path, bool addToRecentFiles = true);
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
    // Recovery copies of modified documents, in the folder "recovery" beside the settings file
    // (none without a settings file). Every minute, and at the end of a session, each modified
    // document that changed since its last copy gets a new one; a copy goes when its document
    // is saved, no longer modified or closed, and when the program ends as the user asked.
    void WriteRecoveryCopies();
    // The document was saved or closed: its copy goes (kept when the session is ending).
    void DropRecoveryCopy(const Document* document);
    // Asks about each copy an earlier session left, newest first: 復元する opens it as the
    // modified document it was (its file, title and all), 破棄する removes it, and a box
    // closed otherwise keeps it for the next start. After a restore the rest wait for the next
    // start.
    void OfferRecoveryCopies();
    // The end of the session (SIGTERM, SIGHUP): the recovery copies are written and kept, and
    // the event loops end; RunMessageLoop answers `exitCode`.
    void EndSession(int exitCode);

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
    // Every document of every template.
    std::vector<Document*> AllDocuments() const;
    // The recovery slot of `document`, given one when it has none yet.
    int RecoverySlotOf(const Document* document);
    // Opens `copy` as the modified document it was; false when it did not open (the open said
    // why).
    bool Restore(const RecoveryCopy& copy);
    // False when a copy could not be written, which standard error is told once.
    bool WriteRecoveryCopy(Document& document);

    std::filesystem::path programFile_;
    std::optional<IniFile> profile_;
    QStringList arguments_;
    std::vector<std::unique_ptr<DocTemplate>> templates_;
    RecentFileList recentFiles_;
    std::unique_ptr<CommandRegistry> commands_;
    std::unique_ptr<EventFilter> eventFilter_;
    QPointer<MdiFrame> mainWnd_;
    std::optional<RecoveryFolder> recovery_;
    std::map<const Document*, int> recoverySlots_;
    std::map<int, std::vector<std::uint8_t>> recoveryBytes_; // of each slot's copy on disk
    int nextRecoverySlot_ = 1;
    std::string lastRecoveryFailure_;
    std::unique_ptr<QTimer> recoveryTimer_;
    std::unique_ptr<TerminationSignals> terminationSignals_;
    std::optional<int> sessionEndCode_;
};

} // namespace platform
