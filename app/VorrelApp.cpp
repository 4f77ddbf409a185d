/*
 * Starts the program, shuts it down and routes its commands. InitInstance builds in order of need:
 * file locations, settings, presets, the song model, document templates, the main window, and then
 * the objects attached to them; ExitInstance takes this down with the play thread first and the
 * song data last. In between, OnCommand and IsCommandEnabled look ids up in the command table and
 * leave the rest to the platform class. Errors and news from the sound side reach the windows
 * through calls queued to the user-interface thread.
 */
#include "app/VorrelApp.h"

#include "app/MainWindow.h"
#include "app/PatternFrame.h"
#include "app/PlaybackKey.h"
#include "app/SongFrame.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/SoundOutputDialog.h"
#include "dialogs/SystemSettingDialog.h"
#include "dialogs/TitleWindow.h"
#include "editors/PatternDocument.h"
#include "editors/PatternEditor.h"
#include "editors/PatternListWindow.h"
#include "editors/SongDocument.h"
#include "editors/SongEditor.h"
#include "model/SongModel.h"
#include "platform/io/IniFile.h"
#include "platform/io/Paths.h"
#include "platform/sound/AlsaSequencerPort.h"
#include "platform/sound/BuiltInSynth.h"
#include "platform/sound/DefaultMidiOutput.h"
#include "platform/sound/MidiSettings.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/QtTranslation.h"
#include "playback/PlayThread.h"
#include "res/CommandIds.h"
#include "res/Resources.h"
#include "res/StringTable.h"
#include "songdata/DrumSet.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMetaObject>
#include <QStatusBar>
#include <QTimer>
#include <QUndoStack>
#include <utility>

// A global, so it is constructed before main runs; the start-up work waits for InitInstance.
VorrelApp theApp;

namespace {

constexpr int kDocStringId = 128;

// A desktop session, as opposed to a run without a display (offscreen or minimal platform):
// only then does the title window show and the synth warm up.
bool IsInteractiveSession() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

VorrelApp::VorrelApp() = default;

// Defined here because the unique_ptr members need the complete SongModel and PatternListWindow to
// delete them, and the header only declares those classes.
VorrelApp::~VorrelApp() = default;

bool VorrelApp::InitInstance() {
    QApplication::setApplicationName(LoadString(57344));
    // The desktop entry an installed copy ships (res/desktop/): the desktop matches the windows
    // to it for their icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vorrel.Vorrel"));
    platform::InstallQtTranslation(QStringLiteral("ja"));
    TitleWindow::SetTitleEnabled(IsInteractiveSession());

    files_ = platform::LocateFiles(ProgramFile(), platform::UserFoldersFromEnvironment());
    // The settings file must be named before anything is read from it. The sound output read there
    // becomes the default before the warm-up below uses it.
    SetProfileFile(files_.settingsFile);
    LoadStdProfileSettings(cmd::RecentFileCount);
    settings_.Load();
    platform::SetDefaultMidiSettings(settings_.soundOutput);

    GetPatternRegistry().LoadPresets(files_.presetFolders);
    SetPlayErrorHandler([](const Exception& error) {
        // The text is copied into the queued call, since the error itself may be gone when the
        // user-interface thread gets to it.
        const QString text = QString::fromStdString(error.message);
        QMetaObject::invokeMethod(
            qApp, [text] { platform::MessageBox(theApp.GetMainFrame(), text); },
            Qt::QueuedConnection);
    });
    platform::SetMidiOutputStatusHandler([](const std::string& news) {
        const QString text = QString::fromStdString(news);
        QMetaObject::invokeMethod(
            qApp,
            [text] {
                // The frame is looked up when the call runs: news that comes before the main
                // window exists is dropped.
                if (MainWindow* frame = theApp.GetMainFrame()) {
                    frame->StatusBar()->showMessage(text);
                }
            },
            Qt::QueuedConnection);
    });

    model_ = std::make_unique<SongModel>();
    QObject::connect(&model_->History(), &QUndoStack::indexChanged, qApp,
                     [this] { songCommands_.ShowHistoryCommands(); });
    const QString docString = LoadString(kDocStringId);
    // The factories dereference model_ each time they run, so the model must exist before the
    // first document opens and until the last one closes.
    platform::DocTemplate* patterns = AddDocTemplate(std::make_unique<platform::DocTemplate>(
        platform::DocTemplate::Factories{
            [this] { return std::make_unique<PatternDocument>(*model_); },
            [] { return new PatternFrame; }, [this] { return new PatternEditor(*model_); }},
        docString));
    platform::DocTemplate* songs = AddDocTemplate(std::make_unique<platform::DocTemplate>(
        platform::DocTemplate::Factories{[this] { return std::make_unique<SongDocument>(*model_); },
                                         [] { return new SongFrame; },
                                         [this] { return new SongEditor(*model_); }},
        docString));

    auto* mainFrame = new MainWindow;
    if (!mainFrame->LoadFrame()) {
        // Not yet the main window, so ExitInstance would not find the frame and it is deleted
        // here.
        delete mainFrame;
        return false;
    }
    SetMainWnd(mainFrame);
    Commands().Action(cmd::LoopPlayback)->setChecked(settings_.loopPlayback);
    // The pattern list exists before any document, which refreshes it.
    patternListWindow_ = std::make_unique<PatternListWindow>(*model_);
    // Attached before the shell command runs, because a document opened there already needs the
    // windows and the playhead.
    windows_.Attach(songs, patterns, model_.get(), patternListWindow_.get());
    playback_.AttachModel(model_.get());
    // With the frame as context object the connection ends when the frame is deleted, so the
    // captured pointer is not used after that.
    QObject::connect(model_.get(), &SongModel::PlayheadMoved, mainFrame, [this, mainFrame] {
        mainFrame->ShowPlayPosition(PlayPositionText(model_->Playhead()));
    });

    if (!ProcessShellCommand()) {
        return false;
    }
    mainFrame->show();
    mainFrame->repaint();
    // Once the window is up, the sound output warms up and the play thread starts (so it has
    // its scheduling before the first play): the window shows sooner, and both are ready long
    // before a user can ask for a play.
    QTimer::singleShot(0, mainFrame, [] {
        if (IsInteractiveSession()) {
            platform::WarmUpDefaultMidiOutput();
        }
        GetPlayThread();
    });
    patternListWindow_->OnInitDialog();
    Commands().UpdateAll();
    return true;
}

int VorrelApp::ExitInstance() {
    // The play stops and its thread ends before any song data is freed.
    QuitPlayThread();
    // The handlers are removed before the windows they report to.
    SetPlayErrorHandler(nullptr);
    platform::SetMidiOutputStatusHandler(nullptr);
    if (GetMainWnd() != nullptr) {
        CloseAllDocuments();
        delete GetMainWnd();
    }
    // The list window and the views were built on the model, so they go before it. With no event
    // loop left to carry out deleteLater, the deferred deletions are sent by hand while the model
    // still exists.
    patternListWindow_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Cleared before the model is freed, so no pointer to it stays behind; a position call still
    // queued finds a null model and moves nothing.
    windows_.Attach(nullptr, nullptr, nullptr, nullptr);
    playback_.AttachModel(nullptr);
    model_.reset();
    DestroySongData();
    return platform::Application::ExitInstance();
}

bool VorrelApp::PreTranslateMessage(QObject* receiver, QEvent* event) {
    // The first of the three to take the event ends the chain, so a Space that the title window
    // takes does not also start a play.
    if (TitleWindow::FilterAppMessage(event) || HandlePlaybackKey(receiver, event) ||
        HandleButtonEnter(receiver, event)) {
        return true;
    }
    return platform::Application::PreTranslateMessage(receiver, event);
}

platform::Document* VorrelApp::OpenDocumentFile(const QString& path, bool addToRecentFiles) {
    return fileCommands_.OpenSongFile(path, addToRecentFiles);
}

void VorrelApp::AddToRecentFileList(const QString& path) {
    // The case counts: "demo.vrl" is listed, "demo.VRL" and "demo.pat" are not.
    if (path.endsWith(QLatin1String("vrl"), Qt::CaseSensitive)) {
        platform::Application::AddToRecentFileList(path);
    }
}

void VorrelApp::DeletePattern(const Pattern& pattern) {
    model_->DeletePattern(pattern.id);
}

std::optional<std::filesystem::path> VorrelApp::StartupSolo() const {
    if (!settings_.startup.playInStarting) {
        return std::nullopt;
    }
    return files_.startupPattern;
}

MainWindow* VorrelApp::GetMainFrame() const {
    // The cast is unchecked and relies on InitInstance setting nothing but a MainWindow; null
    // stays null.
    return static_cast<MainWindow*>(GetMainWnd());
}

bool VorrelApp::OnCommand(int id) {
    // Recent files have a range of ids instead of table rows: cmd::RecentFile + 2 opens index 2,
    // the third entry.
    if (id >= cmd::RecentFile && id <= platform::stdcmd::RecentFileLast) {
        fileCommands_.OpenRecent(id - cmd::RecentFile);
        return true;
    }
    const command::Row* row = command::Find(id);
    // A row may exist for its enable rule alone; without a handler the platform class runs the
    // command.
    if (row == nullptr || row->handler == nullptr) {
        return platform::Application::OnCommand(id);
    }
    row->handler(*this);
    return true;
}

std::optional<bool> VorrelApp::IsCommandEnabled(int id) const {
    const command::Row* row = command::Find(id);
    // None means the table does not decide, which is different from false, which disables the
    // command.
    return row == nullptr ? std::nullopt : IsEnabledBy(row->enable);
}

std::optional<bool> VorrelApp::IsEnabledBy(command::Enable rule) const {
    using enum command::Enable;
    switch (rule) {
    case NeedsSong:
        return GetSongDocument() != nullptr;
    case NeedsWindows:
        return GetMainFrame() != nullptr && !GetMainFrame()->ChildFrames().empty();
    case NeedsUndo:
        // The history belongs to the model and exists without a document, but SongCommands::Undo
        // does nothing without one, so both are asked.
        return GetSongDocument() != nullptr && model_->History().canUndo();
    case NeedsRedo:
        return GetSongDocument() != nullptr && model_->History().canRedo();
    case ActiveView:
        return false; // the active view enables it where it applies
    case Always:
        // Always yields none, like an id without a row, rather than true.
        break;
    }
    return std::nullopt;
}

void VorrelApp::OnAddPattern() {
    platform::ChildFrame* frame = GetMainFrame()->GetActiveFrame();
    if (frame != nullptr && frame->GetActiveView() != nullptr) {
        windows_.OpenNewPatternWindow();
    } else {
        fileCommands_.StartNewSong();
    }
}

void VorrelApp::OnTogglePatternList() {
    // The menu check follows the window's visibility; the toolbar button follows here.
    if (patternListWindow_->isVisible()) {
        patternListWindow_->hide();
        GetMainFrame()->SetPatternListButton(false);
    } else {
        patternListWindow_->show();
        GetMainFrame()->SetPatternListButton(true);
    }
}

void VorrelApp::OnSystemSettings() {
    // The dialog works on a copy, so cancelling leaves the settings in use untouched.
    StartupOptions chosen = settings_.startup;
    SystemSettingDialog dialog(chosen, GetMainFrame());
    if (dialog.exec() == QDialog::Accepted) {
        settings_.startup = chosen;
        settings_.SaveStartup();
    }
}

void VorrelApp::OnSoundOutput() {
    const platform::MidiSettings& current = settings_.soundOutput;
    const SoundOutputChoices choices{
        platform::InstalledSoundFonts(), platform::BuiltInSynth::Instance().WorkingAudio(),
        platform::AlsaSequencerDestinations(), platform::AlsaSequencerExists()};
    SoundOutputDialog dialog(current, choices, GetMainFrame());
    // An unchanged choice returns here too, without a write or a new warm-up. The comparison must
    // come before the assignment below, because current refers to the very settings that it
    // replaces.
    if (dialog.exec() != QDialog::Accepted || dialog.Settings() == current) {
        return;
    }
    settings_.soundOutput = dialog.Settings();
    settings_.SaveSoundOutput();
    platform::SetDefaultMidiSettings(settings_.soundOutput);
    if (IsInteractiveSession()) {
        platform::WarmUpDefaultMidiOutput(); // a newly chosen sequencer port is there at once
    }
}

void VorrelApp::OnAbout() {
    AboutDialog dialog(
        QString::fromStdString(platform::DescribeTimingPriority(GetPlayThread().priority.get())),
        GetMainFrame());
    dialog.exec();
}
