#include "platform/ui/Application.h"

#include "platform/io/Paths.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/View.h"

#include <QApplication>
#include <QEvent>

namespace platform {
namespace {

Application* g_instance = nullptr;

} // namespace

// Hands every event of the process to PreTranslateMessage before its receiver sees it.
class Application::EventFilter : public QObject {
public:
    explicit EventFilter(Application& app) : app_(app) {}

    bool eventFilter(QObject* receiver, QEvent* event) override {
        return app_.PreTranslateMessage(receiver, event);
    }

private:
    Application& app_;
};

Application::Application() {
    g_instance = this;
}

Application::~Application() {
    if (g_instance == this) {
        g_instance = nullptr;
    }
}

Application* Application::Instance() {
    return g_instance;
}

bool Application::Start(const QStringList& arguments) {
    arguments_ = arguments;
    ResetCommands(); // a new start gets no action of an earlier run
    eventFilter_ = std::make_unique<EventFilter>(*this);
    qApp->installEventFilter(eventFilter_.get());
    return InitInstance();
}

int Application::Run(const QStringList& arguments) {
    const bool started = Start(arguments);
    if (started) {
        QApplication::exec();
    }
    const int exitCode = ExitInstance();
    return started ? exitCode : kStartFailed;
}

int Application::ExitInstance() {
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

Document* Application::OpenDocumentFile(const QString& path) {
    return templates_.empty() ? nullptr : templates_.front()->OpenDocumentFile(path);
}

void Application::AddToRecentFileList(const QString& path) {
    recentFiles_.Add(path);
    SaveRecentFiles();
}

std::filesystem::path Application::ProgramFile() const {
    return programFile_.empty() ? ProgramFilePath() : programFile_;
}

void Application::SetProfileFile(const std::filesystem::path& path) {
    profile_.emplace(path);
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
    return profile_ &&
           profile_->SetString(section.toStdString(), key.toStdString(), value.toStdString());
}

bool Application::SaveProfile() {
    if (!profile_) {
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

DocTemplate* Application::AddDocTemplate(std::unique_ptr<DocTemplate> docTemplate) {
    templates_.push_back(std::move(docTemplate));
    return templates_.back().get();
}

void Application::SetMainWnd(MdiFrame* frame) {
    mainWnd_ = frame;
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
    return OpenDocumentFile(arguments_.front()) != nullptr;
}

bool Application::SaveAllModified() {
    for (const auto& docTemplate : templates_) {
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
    if (const std::optional<FileDialogAnswer> chosen = RunFileDialog(mainWnd_, request)) {
        OpenDocumentFile(chosen->path);
    }
}

void Application::OnOpenRecentFile(int index) {
    const QStringList& entries = recentFiles_.Entries();
    if (index < 0 || index >= entries.size()) {
        return;
    }
    const QString path = entries[index];
    if (OpenDocumentFile(path) == nullptr) {
        recentFiles_.Remove(static_cast<int>(recentFiles_.Entries().indexOf(path)));
        SaveRecentFiles();
    }
}

bool Application::OnCommand(int id) {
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
        return false;
    }
}

} // namespace platform
