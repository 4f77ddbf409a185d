/*
 * Runs the program from start to exit around Qt's event loop: Start sets up the event filter,
 * signal handling and recovery timer before InitInstance, and ExitInstance takes them down again.
 * Documents are reached through the templates, and commands through a route from the active view
 * outwards to the application. Modified documents are copied to a recovery folder on each timer
 * tick and when the session is ended from outside; the next start offers what was left there. The
 * session's end code, once set, decides the exit code and keeps the copies from being dropped.
 */
#include "platform/ui/Application.h"

#include "platform/io/Archive.h"
#include "platform/io/Paths.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TerminationSignals.h"
#include "platform/ui/View.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QTimer>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <utility>

namespace platform {
namespace {

Application* g_instance = nullptr;
// The application between Start and ExitInstance, whose event loops (the main one, or a
// question's during the start) may call exit().
Application* g_running = nullptr;

// At most about a minute of work is lost in a crash, as long as the event loop runs and the copies
// can be written.
constexpr int kRecoveryIntervalMs = 60 * 1000;

// exit() called while the program runs, as the window system's library does when it loses the
// display: the work is kept, and the process ends before exit() frees what the windows and the
// play still use.
void KeepWorkAtExitWhileRunning() {
    // Clearing the pointer first means a nested exit() finds nothing to do. _Exit then skips the
    // remaining exit handlers and static destructors.
    if (Application* app = std::exchange(g_running, nullptr)) {
        app->EndSession(Application::kDisplayLost);
        std::_Exit(Application::kDisplayLost);
    }
}

} // namespace

// Hands every event of the process to PreTranslateMessage before its receiver sees it.
class Application::EventFilter : public QObject {
public:
    explicit EventFilter(Application& app) : app_(app) {}

    bool eventFilter(QObject* receiver, QEvent* event) override {
        // Returning true would keep the event from its receiver.
        return app_.PreTranslateMessage(receiver, event);
    }

private:
    Application& app_;
};

Application::Application() {
    g_instance = this;
}

Application::~Application() {
    // A newer application may have taken the pointer over, so it is cleared only by the one it
    // names.
    if (g_instance == this) {
        g_instance = nullptr;
    }
}

Application* Application::Instance() {
    return g_instance;
}

// Needs a QApplication to exist already. When this returns false, the timer, filter and signal
// handling are still in place, so the caller must go on to ExitInstance, as Run does.
bool Application::Start(const QStringList& arguments) {
    arguments_ = arguments;
    sessionEndCode_.reset();
    // The copies of an earlier run are that run's: offered, not written over.
    recoverySlots_.clear();
    recoveryBytes_.clear();
    ResetCommands(); // a new start gets no action of an earlier run
    eventFilter_ = std::make_unique<EventFilter>(*this);
    qApp->installEventFilter(eventFilter_.get());
    // The shell's convention for a process ended by a signal: SIGTERM, number 15, gives 143.
    terminationSignals_ =
        std::make_unique<TerminationSignals>([this](int signal) { EndSession(128 + signal); });
    recoveryTimer_ = std::make_unique<QTimer>();
    QObject::connect(recoveryTimer_.get(), &QTimer::timeout, [this] { WriteRecoveryCopies(); });
    recoveryTimer_->start(kRecoveryIntervalMs);
    // A static local, so that repeated starts register the exit handler just once.
    static const bool guarded = std::atexit(KeepWorkAtExitWhileRunning) == 0;
    static_cast<void>(guarded);
    // Set before InitInstance, which may already open documents and run a question's event loop.
    g_running = this;
    if (!InitInstance()) {
        return false;
    }
    OfferRecoveryCopies();
    return true;
}

int Application::RunMessageLoop() {
    // A session that ended during the start (in the recovery question, say) runs no loop.
    const int exitCode = sessionEndCode_ ? 0 : QApplication::exec();
    // QCoreApplication::exit has no effect on a loop that has not begun, which is why the stored
    // code is checked before exec as well as after it.
    return sessionEndCode_.value_or(exitCode);
}

int Application::Run(const QStringList& arguments) {
    if (!Start(arguments)) {
        ExitInstance();
        return kStartFailed;
    }
    RunMessageLoop();
    const int exitCode = ExitInstance();
    // The loop's own result is not used here: the code of an ended session comes first, then what
    // ExitInstance returns.
    return sessionEndCode_.value_or(exitCode);
}

// The order matters. The exit handler is disarmed before anything is torn down, and the profile is
// saved while the main window still exists, since a failure box uses it as parent. The window goes
// before the templates, and the deletions Qt has deferred are carried out before the event filter
// goes.
int Application::ExitInstance() {
    g_running = nullptr;
    recoveryTimer_.reset();
    terminationSignals_.reset();
    SaveProfile();
    if (mainWnd_) {
        delete mainWnd_.data();
    }
    templates_.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    eventFilter_.reset();
    return 0;
}

bool Application::PreTranslateMessage(QObject*, QEvent*) {
    return false;
}

// The first template added opens every file, whatever its extension; null when there is none.
Document* Application::OpenDocumentFile(const QString& path, bool addToRecentFiles) {
    return templates_.empty()
               ? nullptr
               : templates_.front()->OpenDocumentFile(path, /*makeVisible=*/true, addToRecentFiles);
}

void Application::AddToRecentFileList(const QString& path) {
    recentFiles_.Add(path);
    // Written at once rather than at exit, so the list outlives a crash.
    SaveRecentFiles();
}

std::filesystem::path Application::ProgramFile() const {
    return programFile_.empty() ? ProgramFilePath() : programFile_;
}

// Until this is called there is neither a profile nor a recovery folder, and the methods that use
// them do nothing or give defaults. The folder lies beside the profile: conf/app.ini gives
// conf/recovery.
void Application::SetProfileFile(const std::filesystem::path& path) {
    profile_.emplace(path);
    recovery_.emplace(path.parent_path() / "recovery");
}

std::vector<Document*> Application::AllDocuments() const {
    std::vector<Document*> documents;
    for (const auto& docTemplate : templates_) {
        const std::vector<Document*> own = docTemplate->Documents();
        documents.insert(documents.end(), own.begin(), own.end());
    }
    return documents;
}

// Needs recovery_ to be set. A document keeps its slot until its copy is dropped, and the counter
// only goes up within a run: if it stands at 3 and slots 3 and 4 hold copies, the document gets 5
// and the counter moves to 6.
int Application::RecoverySlotOf(const Document* document) {
    if (const auto found = recoverySlots_.find(document); found != recoverySlots_.end()) {
        return found->second;
    }
    // A slot an earlier process of this number left a copy in stays that copy's.
    while (recovery_->Holds(nextRecoverySlot_)) {
        ++nextRecoverySlot_;
    }
    recoverySlots_[document] = nextRecoverySlot_;
    return nextRecoverySlot_++;
}

// True when the disk holds the document's present content, whether written now or earlier; Restore
// relies on this before it discards the old copy.
bool Application::WriteRecoveryCopy(Document& document) {
    const int slot = RecoverySlotOf(&document);
    SaveResult written;
    try {
        Archive archive = Archive::StoreToBytes();
        document.Serialize(archive);
        if (recoveryBytes_[slot] == archive.Bytes()) {
            return true; // the copy on disk holds this already
        }
        written = recovery_->Write(slot, document.GetPathName().toStdString(),
                                   document.GetTitle().toStdString(), archive.Bytes());
        if (written) {
            // Remembered only after a successful write, so content that failed to be written is
            // tried again at the next tick. Clearing the last failure lets the same reason be told
            // again if it returns later.
            recoveryBytes_[slot] = archive.Bytes();
            lastRecoveryFailure_.clear();
            return true;
        }
    } catch (const std::exception&) {
        // A document that throws while being stored counts as a failed write, so the loop in
        // WriteRecoveryCopies goes on to the others.
        written = SaveResult::SystemError(EIO);
    }
    // Told once, not every minute: the user's own saves show their failures in a box.
    if (written.Reason() != lastRecoveryFailure_) {
        lastRecoveryFailure_ = written.Reason();
        std::cerr << "vorrel: 復元用のコピーを " << recovery_->Folder().string()
                  << " に保存できませんでした。" << lastRecoveryFailure_ << '\n';
    }
    return false;
}

void Application::WriteRecoveryCopies() {
    if (!recovery_) {
        return;
    }
    for (Document* document : AllDocuments()) {
        if (document->IsModified()) {
            WriteRecoveryCopy(*document);
        } else {
            // An unmodified document has nothing to recover, so a copy from before its last save
            // must not be offered later.
            DropRecoveryCopy(document);
        }
    }
}

void Application::DropRecoveryCopy(const Document* document) {
    const auto found = recoverySlots_.find(document);
    // Once the session is ending, the copies stay on disk for the next start, even those of
    // documents that are unmodified.
    if (sessionEndCode_ || !recovery_ || found == recoverySlots_.end()) {
        return;
    }
    recovery_->Remove(found->second);
    recoveryBytes_.erase(found->second);
    // Erased last, because the two calls above still read the slot through this entry.
    recoverySlots_.erase(found);
}

void Application::OfferRecoveryCopies() {
    if (!recovery_) {
        return;
    }
    // Copies this run has already made, for instance on a timer tick while InitInstance showed a
    // question, are not orphans.
    std::vector<int> ownSlots;
    for (const auto& [document, slot] : recoverySlots_) {
        ownSlots.push_back(slot);
    }
    for (const RecoveryCopy& copy : recovery_->Orphans(ownSlots)) {
        const QString path = QString::fromStdString(copy.documentPath);
        // A document that was never saved has no path, so the question names it by its title.
        const QString name =
            path.isEmpty() ? QString::fromStdString(copy.title) : QFileInfo(path).fileName();
        const QString when =
            QDateTime::fromSecsSinceEpoch(std::chrono::system_clock::to_time_t(copy.written))
                .toString(QStringLiteral("yyyy/MM/dd HH:mm"));
        switch (MessageBox(mainWnd_,
                           QStringLiteral("%1 の保存されていない変更が残っています（%2 の内容）。\n"
                                          "復元しますか？")
                               .arg(name, when),
                           MessageButtons::RestoreDiscard, MessageIcon::Question,
                           MessageResult::Yes)) {
        case MessageResult::Yes:
            // A copy that cannot be opened stays on disk, and the loop goes on to the next one.
            if (Restore(copy)) {
                return;
            }
            break;
        case MessageResult::No:
            RecoveryFolder::Discard(copy);
            break;
        default:
            break; // offered again at the next start
        }
    }
}

bool Application::Restore(const RecoveryCopy& copy) {
    // The copy is no file of the user's: it stays out of the recent-file list.
    Document* document =
        OpenDocumentFile(QString::fromStdString(copy.file.string()), /*addToRecentFiles=*/false);
    if (document == nullptr) {
        return false;
    }
    // The document was opened from the copy's file; this hands it the path and title of the work
    // it was copied from.
    document->TakeRecoveredWork(QString::fromStdString(copy.documentPath),
                                QString::fromStdString(copy.title));
    // The old copy goes only when this run's own copy is on disk, so a crash in between still
    // leaves one of them.
    if (WriteRecoveryCopy(*document)) {
        RecoveryFolder::Discard(copy);
    }
    Commands().RequestUpdate();
    return true;
}

// The first call decides the exit code and later ones return at once. The code is stored before
// the copies are written because DropRecoveryCopy checks it, and because RunMessageLoop needs it
// if no loop is running yet.
void Application::EndSession(int exitCode) {
    if (sessionEndCode_) {
        return;
    }
    sessionEndCode_ = exitCode;
    WriteRecoveryCopies();
    QCoreApplication::exit(exitCode);
}

QString Application::GetProfileString(const QString& section, const QString& key,
                                      const QString& defaultValue) const {
    if (!profile_) {
        return defaultValue;
    }
    return QString::fromStdString(
        profile_->GetString(section.toStdString(), key.toStdString(), defaultValue.toStdString()));
}

bool Application::SetProfileString(const QString& section, const QString& key,
                                   const QString& value) {
    // False without a profile, where the value is lost.
    return profile_ &&
           profile_->SetString(section.toStdString(), key.toStdString(), value.toStdString());
}

bool Application::SaveProfile() {
    if (!profile_) {
        // Having no profile is not a failure, so no box appears.
        return true;
    }
    const SaveResult saved = profile_->Save();
    if (saved) {
        return true;
    }
    const QString name = QString::fromStdString(profile_->Path().filename().string());
    MessageBox(mainWnd_,
               QStringLiteral("%1 を保存できませんでした。\n").arg(name) +
                   QString::fromStdString(saved.Reason()),
               MessageButtons::Ok, MessageIcon::Warning);
    return false;
}

// Call after SetProfileFile: without a profile each entry reads as an empty string. The list is
// replaced, so entries added earlier are gone.
void Application::LoadStdProfileSettings(int recentFileCount) {
    recentFiles_ = RecentFileList(recentFileCount);
    recentFiles_.Load([this](const QString& section, const QString& key) {
        return GetProfileString(section, key, QString());
    });
}

void Application::SaveRecentFiles() {
    recentFiles_.Save([this](const QString& section, const QString& key, const QString& value) {
        SetProfileString(section, key, value);
    });
    SaveProfile();
}

// Takes ownership; the returned pointer holds until ExitInstance clears the templates. The order
// of adding counts, since opening files uses the first one.
DocTemplate* Application::AddDocTemplate(std::unique_ptr<DocTemplate> docTemplate) {
    templates_.push_back(std::move(docTemplate));
    return templates_.back().get();
}

void Application::SetMainWnd(MdiFrame* frame) {
    mainWnd_ = frame;
    // Null is allowed and only forgets the window.
    if (frame != nullptr) {
        frame->RestorePlacement();
    }
}

CommandRegistry& Application::Commands() {
    if (!commands_) {
        ResetCommands();
    }
    return *commands_;
}

// Replaces the registry with its actions, so a reference obtained from Commands() before Start
// must not be used after it. The registry is also the context of its own connection, which
// therefore ends with it.
void Application::ResetCommands() {
    commands_ = std::make_unique<CommandRegistry>();
    commands_->SetRoute([this] { return CommandRoute(); });
    QObject::connect(commands_.get(), &CommandRegistry::Updated, commands_.get(),
                     [this] { RefreshTitles(); });
}

void Application::RefreshTitles() {
    for (const auto& docTemplate : templates_) {
        for (Document* document : docTemplate->Documents()) {
            document->UpdateFrameTitles();
        }
    }
}

// Innermost target first: view, its document, child frame, main window, application. The document
// is reached only through the active view, so a frame without one contributes just itself. The
// application is on the route even when there is no window.
std::vector<CommandTarget*> Application::CommandRoute() const {
    std::vector<CommandTarget*> route;
    if (mainWnd_) {
        if (ChildFrame* frame = mainWnd_->GetActiveFrame()) {
            if (View* view = frame->GetActiveView()) {
                route.push_back(view);
                if (Document* document = view->GetDocument()) {
                    route.push_back(document);
                }
            }
            route.push_back(frame);
        }
        route.push_back(mainWnd_.data());
    }
    route.push_back(const_cast<Application*>(this));
    return route;
}

bool Application::ProcessShellCommand() {
    if (arguments_.isEmpty()) {
        return OnCommand(stdcmd::FileNew);
    }
    // Only the first argument is opened; further ones are ignored.
    return OpenDocumentFile(arguments_.front()) != nullptr;
}

bool Application::SaveAllModified() {
    for (const auto& docTemplate : templates_) {
        // Stops at the first template that reports false; what earlier templates saved stays
        // saved.
        if (!docTemplate->SaveAllModified()) {
            return false;
        }
    }
    return true;
}

void Application::CloseAllDocuments() {
    for (const auto& docTemplate : templates_) {
        docTemplate->CloseAllDocuments();
    }
}

void Application::OnFileOpen(const QString& folder) {
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.folder = folder;
    if (!templates_.empty()) {
        request.filter = templates_.front()->FilterText();
        request.defaultSuffix = templates_.front()->DefaultExtension();
    }
    // No answer means the dialog was cancelled, and nothing is opened.
    if (const std::optional<FileDialogAnswer> chosen = RunFileDialog(mainWnd_, request)) {
        OpenDocumentFile(chosen->path);
    }
}

void Application::OnOpenRecentFile(int index) {
    const QStringList& entries = recentFiles_.Entries();
    if (index < 0 || index >= entries.size()) {
        return;
    }
    // A copy, because opening the file may change the list that entries refers to. For the same
    // reason the position is looked up again below instead of using index.
    const QString path = entries[index];
    if (OpenDocumentFile(path) == nullptr) {
        recentFiles_.Remove(static_cast<int>(recentFiles_.Entries().indexOf(path)));
        SaveRecentFiles();
    }
}

bool Application::OnCommand(int id) {
    // The ids of the recent files are consecutive, so the distance from the first is the list
    // index: RecentFileFirst + 2 opens entry 2.
    if (id >= stdcmd::RecentFileFirst && id <= stdcmd::RecentFileLast) {
        OnOpenRecentFile(id - stdcmd::RecentFileFirst);
        return true;
    }
    switch (id) {
    case stdcmd::FileOpen:
        OnFileOpen(QString());
        return true;
    case stdcmd::AppExit:
        if (mainWnd_) {
            // Asks the window to close instead of leaving the event loop directly, so the window
            // can still refuse.
            mainWnd_->close();
        }
        return true;
    case stdcmd::WindowCascade:
        if (mainWnd_) {
            mainWnd_->Cascade();
        }
        return true;
    case stdcmd::WindowTile:
        if (mainWnd_) {
            mainWnd_->Tile();
        }
        return true;
    case stdcmd::WindowArrange:
        if (mainWnd_) {
            mainWnd_->ArrangeIcons();
        }
        return true;
    default:
        // Tells the caller that the command was not handled here. The window commands above count
        // as handled even when there is no main window.
        return false;
    }
}

} // namespace platform
