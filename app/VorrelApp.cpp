#include "app/VorrelApp.h"

#include "app/AudioExportDialog.h"
#include "app/MainWindow.h"
#include "app/PatternFrame.h"
#include "app/PlaybackKey.h"
#include "app/SongFrame.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/DrumSetDialog.h"
#include "dialogs/PatternCopyDialog.h"
#include "dialogs/SoundOutputDialog.h"
#include "dialogs/SystemSettingDialog.h"
#include "dialogs/TempoDialog.h"
#include "dialogs/TitleWindow.h"
#include "dialogs/VolumeDialog.h"
#include "editors/PatternDocument.h"
#include "editors/PatternEditor.h"
#include "editors/PatternListWindow.h"
#include "editors/SongDocument.h"
#include "editors/SongEditor.h"
#include "editors/SongHistory.h"
#include "grid/GridControl.h"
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
#include "playback/MidiFile.h"
#include "playback/PlayThread.h"
#include "res/CommandIds.h"
#include "res/Resources.h"
#include "res/StringTable.h"
#include "songdata/DrumSet.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMetaObject>
#include <QStatusBar>
#include <QStringList>
#include <QTimer>
#include <QUndoStack>
#include <mutex>
#include <unordered_map>
#include <utility>

VorrelApp theApp;

namespace {

constexpr int kDocStringId = 128;
constexpr int kPicturesId = 130;
constexpr int kPictureSize = 20;
constexpr int kPictureCount = 12;

// Commands that need a song document.
constexpr int kSongCommands[] = {
    cmd::AddPattern,  cmd::Save,        cmd::SaveAs,        cmd::Volume,           cmd::Tempo,
    cmd::CopyPattern, cmd::Stop,        cmd::DrumSet,       cmd::SongToFront,      cmd::Close,
    cmd::ExportMidi,  cmd::ExportAudio, cmd::PlayFromStart, cmd::PlayFromSelection};

// Loop playback in the settings file: on exactly when the text is "TRUE" in any letter case.
const QString kLoopSection = QStringLiteral("SETTING");
const QString kLoopKey = QStringLiteral("LOOPPLAYBACK");

// A desktop session, as opposed to a run without a display (offscreen or minimal platform):
// only then does the title window show and the synth warm up.
bool IsInteractiveSession() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QString PatternPath(int id) {
    return QString::number(id);
}

// The status bar's note after a copy added `added` to the drum set.
QString AddedInstrumentsText(const std::vector<const DrumInstrument*>& added) {
    QStringList names;
    for (const DrumInstrument* instrument : added) {
        names << QString::fromStdString(instrument->name);
    }
    return QStringLiteral("ドラムセットに %1 を追加しました").arg(names.join(QStringLiteral(", ")));
}

} // namespace

VorrelApp::VorrelApp() = default;

VorrelApp::~VorrelApp() = default;

bool VorrelApp::InitInstance() {
    QApplication::setApplicationName(LoadString(57344));
    // The desktop entry an installed copy ships (res/desktop/): the desktop matches the windows
    // to it for their icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vorrel.Vorrel"));
    platform::InstallQtTranslation(QStringLiteral("ja"));
    TitleWindow::SetTitleEnabled(IsInteractiveSession());

    files_ = platform::LocateFiles(ProgramFile(), platform::UserFoldersFromEnvironment());
    SetProfileFile(files_.settingsFile);
    LoadStdProfileSettings(cmd::RecentFileCount);
    setting_.Load();
    platform::SetDefaultMidiSettings(platform::ReadMidiSettings(*Profile()));

    GetPatternRegistry().LoadPresets(files_.presetFolders);
    BuildImageList();
    SetPlayErrorHandler([](const Exception& error) {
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
                if (MainWindow* frame = theApp.GetMainFrame()) {
                    frame->StatusBar()->showMessage(text);
                }
            },
            Qt::QueuedConnection);
    });

    const QString docString = LoadString(kDocStringId);
    patternTemplate_ = AddDocTemplate(std::make_unique<platform::DocTemplate>(
        platform::DocTemplate::Factories{[] { return std::make_unique<PatternDocument>(); },
                                         [] { return new PatternFrame; },
                                         [] { return new PatternEditor; }},
        docString));
    songTemplate_ = AddDocTemplate(std::make_unique<platform::DocTemplate>(
        platform::DocTemplate::Factories{[this] {
                                             auto song = std::make_unique<SongDocument>();
                                             WatchHistory(*song);
                                             return song;
                                         },
                                         [] { return new SongFrame; },
                                         [] { return new SongEditor; }},
        docString));

    auto* mainFrame = new MainWindow;
    if (!mainFrame->LoadFrame()) {
        delete mainFrame;
        return false;
    }
    SetMainWnd(mainFrame);
    LoadLoopPlayback();
    // The pattern list exists before any document, which refreshes it.
    patternListWindow_ = std::make_unique<PatternListWindow>();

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
    SetPlayErrorHandler(nullptr);
    platform::SetMidiOutputStatusHandler(nullptr);
    if (GetMainWnd() != nullptr) {
        CloseAllDocuments();
        delete GetMainWnd();
    }
    patternListWindow_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    songTemplate_ = nullptr;
    patternTemplate_ = nullptr;
    DestroySongData();
    imageList_.clear();
    return platform::Application::ExitInstance();
}

bool VorrelApp::PreTranslateMessage(QObject* receiver, QEvent* event) {
    if (TitleWindow::FilterAppMessage(event) || HandlePlaybackKey(receiver, event)) {
        return true;
    }
    return platform::Application::PreTranslateMessage(receiver, event);
}

platform::Document* VorrelApp::OpenDocumentFile(const QString& path) {
    if (!platform::CanOpenDocumentFile(path, SongFileProblem)) {
        return nullptr; // the song that is open stays
    }
    CloseSong();
    auto* document = static_cast<SongDocument*>(songTemplate_->OpenDocumentFile(path));
    if (document == nullptr) {
        return nullptr;
    }
    if (SongEditor* view = document->GetSongView()) {
        view->RefreshFromSong();
    }
    if (setting_.openOnLoad) {
        std::vector<int> ids;
        for (const auto& [id, pattern] : GetPatternRegistry().Patterns()) {
            ids.push_back(id);
        }
        // A window each for the first few: a song of a thousand patterns would keep the window
        // busy for seconds and bury the song window; the rest are in the pattern list.
        constexpr std::size_t kMostWindowsAtOpen = 16;
        for (std::size_t i = 0; i < std::min(ids.size(), kMostWindowsAtOpen); ++i) {
            patternTemplate_->OpenDocumentFile(PatternPath(ids[i]));
        }
        if (ids.size() > kMostWindowsAtOpen) {
            GetMainFrame()->StatusBar()->showMessage(
                QStringLiteral("%1 個のパターンのうち最初の %2 個を開きました。"
                               "ほかのパターンはパターン一覧から開けます")
                    .arg(ids.size())
                    .arg(kMostWindowsAtOpen));
        }
    }
    patternListWindow_->RefreshList();
    return document;
}

void VorrelApp::AddToRecentFileList(const QString& path) {
    // Pattern windows' paths (their ids) and anything else that is no song file stay out.
    if (path.endsWith(QLatin1String("vrl"), Qt::CaseSensitive)) {
        platform::Application::AddToRecentFileList(path);
    }
}

void VorrelApp::OnPositionChanged(int row) {
    QMetaObject::invokeMethod(
        qApp, [this, row] { ShowPlayingRow(row); }, Qt::QueuedConnection);
}

void VorrelApp::OnPlayPositionMoved(const PlayPosition& position) {
    playhead_.Post(position);
}

void VorrelApp::ShowPlayingRow(int row) {
    SongDocument* document = GetSongDocument();
    SongEditor* view = document == nullptr ? nullptr : document->GetSongView();
    if (view == nullptr) {
        return;
    }
    view->ShowPlayPosition(row);
}

SongDocument* VorrelApp::GetSongDocument() const {
    if (songTemplate_ == nullptr) {
        return nullptr;
    }
    const std::vector<platform::Document*> documents = songTemplate_->Documents();
    return documents.empty() ? nullptr : static_cast<SongDocument*>(documents.front());
}

void VorrelApp::RecordSongChange(std::unique_ptr<QUndoCommand> change) {
    if (SongDocument* song = GetSongDocument()) {
        song->History().push(change.release());
    }
}

void VorrelApp::ShowSongData() {
    SongDocument* song = GetSongDocument();
    if (SongEditor* view = song == nullptr ? nullptr : song->GetSongView()) {
        view->RefreshFromSong();
    }
    if (patternTemplate_ != nullptr) {
        for (platform::Document* document : patternTemplate_->Documents()) {
            auto* view = qobject_cast<PatternEditor*>(document->GetFirstView());
            const PatternPtr& pattern = static_cast<PatternDocument*>(document)->GetPattern();
            if (view == nullptr || !pattern) {
                continue;
            }
            if (GetPatternRegistry().FindPattern(pattern->id) == pattern) {
                view->ShowPattern();
            } else {
                view->GetParentFrame()->close();
            }
        }
    }
    RefreshPatternList();
}

void VorrelApp::WatchHistory(SongDocument& song) {
    const QUndoStack* history = &song.History();
    QObject::connect(history, &QUndoStack::indexChanged, &song,
                     [this, history] { ShowHistoryCommands(history); });
    QObject::connect(&song, &QObject::destroyed, qApp, [this] { ShowHistoryCommands(nullptr); });
}

void VorrelApp::ShowHistoryCommands(const QUndoStack* history) {
    const struct {
        int id;
        QString step;
    } commands[] = {{cmd::Undo, history == nullptr ? QString() : history->undoText()},
                    {cmd::Redo, history == nullptr ? QString() : history->redoText()}};
    for (const auto& command : commands) {
        // "prompt\nname": without a step the plain prompt, else the name and the step for both.
        const QString text = LoadString(command.id);
        const QString named =
            text.section(QLatin1Char('\n'), 1) + QStringLiteral(": ") + command.step;
        Commands().SetPrompt(command.id, command.step.isEmpty() ? text : named + '\n' + named);
    }
    Commands().RequestUpdate();
}

void VorrelApp::OnUndo() {
    StepHistory(&QUndoStack::undo);
}

void VorrelApp::OnRedo() {
    StepHistory(&QUndoStack::redo);
}

void VorrelApp::StepHistory(void (QUndoStack::*step)()) {
    SongDocument* song = GetSongDocument();
    if (song == nullptr) {
        return;
    }
    // An id or comment still being typed is a change of its own: it is taken first.
    song->EndPendingEdits();
    (song->History().*step)();
    ShowSongData();
}

PatternDocument* VorrelApp::FindPatternDocument(int id) const {
    if (patternTemplate_ == nullptr) {
        return nullptr;
    }
    for (platform::Document* document : patternTemplate_->Documents()) {
        auto* patternDocument = static_cast<PatternDocument*>(document);
        if (patternDocument->GetPattern() && patternDocument->GetPattern()->id == id) {
            return patternDocument;
        }
    }
    return nullptr;
}

void VorrelApp::ShowPatternWindow(const Pattern& pattern) {
    if (PatternDocument* document = FindPatternDocument(pattern.id)) {
        if (platform::View* view = document->GetFirstView()) {
            GetMainFrame()->MDIActivate(view->GetParentFrame());
        }
        return;
    }
    patternTemplate_->OpenDocumentFile(PatternPath(pattern.id));
}

void VorrelApp::ShowPatternWindowBehindSong(const Pattern& pattern) {
    ShowPatternWindow(pattern);
    ActivateSongWindow();
}

void VorrelApp::ActivateSongWindow() {
    SongDocument* document = GetSongDocument();
    if (document == nullptr || document->GetFirstView() == nullptr) {
        return;
    }
    GetMainFrame()->MDIActivate(document->GetFirstView()->GetParentFrame());
}

void VorrelApp::CloseAllPatternWindows() {
    if (patternTemplate_ == nullptr) {
        return;
    }
    for (platform::Document* document : patternTemplate_->Documents()) {
        if (platform::View* view = document->GetFirstView()) {
            view->GetParentFrame()->close();
        }
    }
}

void VorrelApp::CloseSongWindow() {
    SongDocument* document = GetSongDocument();
    if (document == nullptr) {
        return;
    }
    document->SetModifiedFlag(false);
    if (platform::View* view = document->GetFirstView()) {
        view->GetParentFrame()->close();
    }
}

void VorrelApp::DeletePattern(const Pattern& pattern) {
    const std::int32_t id = pattern.id;
    if (PatternDocument* document = FindPatternDocument(id)) {
        if (platform::View* view = document->GetFirstView()) {
            view->GetParentFrame()->close();
        }
    }
    const PatternPtr registered = GetPatternRegistry().FindPattern(id);
    if (!registered) {
        return;
    }
    GetPatternRegistry().RemovePattern(id);
    RecordSongChange(std::make_unique<PatternPresenceChange>(QStringLiteral("パターンの削除"),
                                                             registered, false));
    if (SongDocument* song = GetSongDocument(); song != nullptr && song->GetSongView()) {
        song->GetSongView()->ShowPatternRows(id);
    }
}

void VorrelApp::RefreshPatternWindows() {
    if (patternTemplate_ == nullptr) {
        return;
    }
    for (platform::Document* document : patternTemplate_->Documents()) {
        if (auto* view = qobject_cast<PatternEditor*>(document->GetFirstView())) {
            view->LayoutGrid();
            view->ShowPatternCells();
        }
    }
}

void VorrelApp::RefreshPatternList() {
    if (patternListWindow_) {
        patternListWindow_->RefreshList();
    }
}

std::optional<std::filesystem::path> VorrelApp::StartupSolo() const {
    if (!setting_.playInStarting) {
        return std::nullopt;
    }
    return files_.startupPattern;
}

QWidget* VorrelApp::PatternListOwner() const {
    return GetMainFrame();
}

QPoint VorrelApp::PatternListAnchor() const {
    return GetMainFrame()->GetPatternListAnchor();
}

void VorrelApp::SetPatternListButton(bool shown) {
    if (MainWindow* frame = GetMainFrame()) {
        frame->SetPatternListButton(shown);
    }
}

QAction* VorrelApp::CommandAction(int id) {
    return Commands().Action(id);
}

MainWindow* VorrelApp::GetMainFrame() const {
    return static_cast<MainWindow*>(GetMainWnd());
}

void VorrelApp::OnFileSave() {
    if (SongDocument* document = GetSongDocument()) {
        document->DoFileSave();
    }
}

void VorrelApp::OnFileSaveAs() {
    if (SongDocument* document = GetSongDocument()) {
        document->DoSave(QString());
    }
}

QString VorrelApp::SongFolder() const {
    const SongDocument* document = GetSongDocument();
    return document == nullptr ? QString() : platform::FolderOf(document->GetPathName());
}

void VorrelApp::OnPlayFromStart() {
    PlayFromStart(GetPlayThread(), GetSong(), this);
}

void VorrelApp::OnPlayFromSelection() {
    SongDocument* document = GetSongDocument();
    SongEditor* view = document == nullptr ? nullptr : document->GetSongView();
    const int focusRow = view == nullptr ? -1 : view->GetGrid().GetFocusCell().row;
    PlayFromSelection(GetPlayThread(), GetSong(), focusRow, this);
}

void VorrelApp::OnStop() {
    StopPlaying(GetPlayThread(), this);
}

void VorrelApp::OnToggleLoopPlayback() {
    loopPlayback_ = !loopPlayback_;
    SetProfileString(kLoopSection, kLoopKey,
                     loopPlayback_ ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    SaveProfile();
    Commands().Action(cmd::LoopPlayback)->setChecked(loopPlayback_);
}

void VorrelApp::LoadLoopPlayback() {
    loopPlayback_ = GetProfileString(kLoopSection, kLoopKey, QStringLiteral("FALSE"))
                        .compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0;
    Commands().Action(cmd::LoopPlayback)->setChecked(loopPlayback_);
}

bool VorrelApp::OnCommand(int id) {
    if (id >= cmd::RecentFile && id <= platform::stdcmd::RecentFileLast) {
        // Asked first, unlike a plain reopen: picking a recent file would otherwise drop the
        // unsaved song without a word.
        if (SaveAllModified()) {
            OnOpenRecentFile(id - cmd::RecentFile);
        }
        return true;
    }
    const std::unordered_map<int, CommandHandler>& handlers = CommandHandlers();
    const auto handler = handlers.find(id);
    if (handler == handlers.end()) {
        return platform::Application::OnCommand(id);
    }
    (this->*handler->second)();
    return true;
}

const std::unordered_map<int, VorrelApp::CommandHandler>& VorrelApp::CommandHandlers() {
    static const std::unordered_map<int, CommandHandler> handlers{
        {cmd::NewData, &VorrelApp::OnNewData},
        {cmd::Open, &VorrelApp::OnOpen},
        {cmd::Save, &VorrelApp::OnFileSave},
        {cmd::SaveAs, &VorrelApp::OnFileSaveAs},
        {cmd::ExportMidi, &VorrelApp::OnExportMidi},
        {cmd::ExportAudio, &VorrelApp::OnExportAudio},
        {cmd::Close, &VorrelApp::OnClose},
        {cmd::SystemSettings, &VorrelApp::OnSystemSettings},
        {cmd::SoundOutput, &VorrelApp::OnSoundOutput},
        {cmd::AddPattern, &VorrelApp::OnAddPattern},
        {cmd::Volume, &VorrelApp::OnVolume},
        {cmd::Tempo, &VorrelApp::OnTempo},
        {cmd::DrumSet, &VorrelApp::OnDrumSet},
        {cmd::PatternList, &VorrelApp::OnTogglePatternList},
        {cmd::CopyPattern, &VorrelApp::OnCopyPattern},
        {cmd::PlayFromStart, &VorrelApp::OnPlayFromStart},
        {cmd::PlayFromSelection, &VorrelApp::OnPlayFromSelection},
        {cmd::Stop, &VorrelApp::OnStop},
        {cmd::LoopPlayback, &VorrelApp::OnToggleLoopPlayback},
        {cmd::SongToFront, &VorrelApp::ActivateSongWindow},
        {cmd::About, &VorrelApp::OnAbout},
        {cmd::Undo, &VorrelApp::OnUndo},
        {cmd::Redo, &VorrelApp::OnRedo},
    };
    return handlers;
}

std::optional<bool> VorrelApp::IsCommandEnabled(int id) const {
    if (id == cmd::WindowCascade || id == cmd::WindowTile || id == cmd::WindowArrange) {
        return GetMainFrame() != nullptr && !GetMainFrame()->ChildFrames().empty();
    }
    if (id == cmd::Undo || id == cmd::Redo) {
        const SongDocument* song = GetSongDocument();
        const QUndoStack* history = song == nullptr ? nullptr : &song->History();
        return history != nullptr && (id == cmd::Undo ? history->canUndo() : history->canRedo());
    }
    if (id == cmd::InsertBar || id == cmd::DeleteBar) {
        return false; // the song window's view enables them while it is active
    }
    for (int songCommand : kSongCommands) {
        if (songCommand == id) {
            return GetSongDocument() != nullptr;
        }
    }
    return std::nullopt;
}

void VorrelApp::OnOpen() {
    if (SaveAllModified()) {
        OnFileOpen(SongFolder());
    }
}

void VorrelApp::OnNewData() {
    if (!SaveAllModified()) {
        return;
    }
    CloseSong();
    NewSong();
}

void VorrelApp::OnClose() {
    if (SaveAllModified()) {
        CloseSong();
    }
}

void VorrelApp::CloseSong() {
    CloseAllPatternWindows();
    CloseSongWindow();
    ResetSongData();
}

void VorrelApp::OnAddPattern() {
    platform::ChildFrame* frame = GetMainFrame()->GetActiveFrame();
    if (frame != nullptr && frame->GetActiveView() != nullptr) {
        patternTemplate_->OpenDocumentFile(std::nullopt);
    } else {
        NewSong();
    }
}

void VorrelApp::OnCopyPattern() {
    PatternCopyDialog dialog(GetPatternRegistry(), GetMainFrame());
    if (dialog.exec() == QDialog::Accepted && dialog.SelectedPattern()) {
        ApplyPatternCopy(*dialog.SelectedPattern());
    }
}

void VorrelApp::ApplyPatternCopy(const Pattern& source) {
    const PatternPtr pattern = GetPatternRegistry().CreatePattern();
    if (!pattern) {
        return;
    }
    {
        std::lock_guard lock(SongDataMutex());
        pattern->CopyContentFrom(source);
    }
    // Every hit of the copy gets a row in the pattern window.
    const std::vector<const DrumInstrument*> instruments = GetDrumSet().instruments;
    const std::vector<const DrumInstrument*> added = GetDrumSet().AddInstrumentsOf(*pattern);
    auto step = std::make_unique<QUndoCommand>(QStringLiteral("パターンのコピー"));
    new PatternPresenceChange(step->text(), pattern, true, step.get());
    if (!added.empty()) {
        new DrumSetChange(step->text(), instruments, GetDrumSet().instruments, step.get());
        RefreshPatternWindows();
        GetMainFrame()->StatusBar()->showMessage(AddedInstrumentsText(added));
    }
    RecordSongChange(std::move(step));
    patternTemplate_->OpenDocumentFile(PatternPath(pattern->id));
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

std::optional<platform::FileDialogAnswer> VorrelApp::AskExportTarget(const QString& filter,
                                                                     const QString& suffix) {
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogRequest::Mode::Save;
    request.filter = filter;
    request.defaultSuffix = suffix;
    request.folder = SongFolder();
    if (SongDocument* document = GetSongDocument()) {
        request.initialName =
            QFileInfo(document->GetTitle()).completeBaseName() + QStringLiteral(".") + suffix;
    }
    return platform::RunFileDialog(GetMainFrame(), request);
}

bool VorrelApp::IsSongFile(const std::filesystem::path& target) const {
    const SongDocument* document = GetSongDocument();
    const QString songPath = document != nullptr ? document->GetPathName() : QString();
    return !songPath.isEmpty() && platform::IsSameFile(songPath.toStdString(), target);
}

void VorrelApp::OnExportMidi() {
    const std::optional<platform::FileDialogAnswer> chosen =
        AskExportTarget(QStringLiteral("MIDI File(*.mid)"), QStringLiteral("mid"));
    if (!chosen) {
        return;
    }
    const std::filesystem::path target = chosen->path.toStdString();
    const platform::SaveResult saved =
        IsSongFile(target) ? platform::SaveResult::SourceFile() : WriteMidiFile(GetSong(), target);
    if (!saved) {
        platform::MessageBox(GetMainFrame(), QStringLiteral("保存できなかったす\n") +
                                                 QString::fromStdString(saved.Reason()));
    }
}

void VorrelApp::OnExportAudio() {
    const QString pcm24 = QStringLiteral("オーディオファイル 24ビット(*.wav *.flac)");
    const std::optional<platform::FileDialogAnswer> chosen = AskExportTarget(
        QStringLiteral("オーディオファイル(*.wav *.flac *.ogg);;") + pcm24, QStringLiteral("wav"));
    if (!chosen) {
        return;
    }
    const std::filesystem::path target = chosen->path.toStdString();
    const platform::BitDepth depth =
        chosen->filter == pcm24 ? platform::BitDepth::Pcm24 : platform::BitDepth::Pcm16;
    const QString failed = QStringLiteral("%1 を保存できませんでした。")
                               .arg(QString::fromStdString(target.filename().string()));
    if (IsSongFile(target)) {
        platform::MessageBox(
            GetMainFrame(),
            failed + "\n" + QString::fromStdString(platform::SaveResult::SourceFile().Reason()));
        return;
    }
    const std::filesystem::path soundFont = platform::ReadMidiSettings(*Profile()).soundFont;
    AudioExportDialog progress(GetMainFrame());
    if (progress.Run(GetSong(), soundFont, target, depth) == AudioExportDialog::Result::Failed) {
        const std::string& reason = progress.FailureReason();
        platform::MessageBox(GetMainFrame(), reason.empty()
                                                 ? failed
                                                 : failed + "\n" + QString::fromStdString(reason));
    }
}

void VorrelApp::OnDrumSet() {
    DrumSetDialog dialog(imageList_, GetDrumSet().instruments, GetMainFrame());
    if (dialog.exec() == QDialog::Accepted) {
        ApplyDrumSet(dialog.Instruments());
    }
}

void VorrelApp::ApplyDrumSet(std::vector<const DrumInstrument*> instruments) {
    std::vector<const DrumInstrument*>& stored = GetDrumSet().instruments;
    if (instruments == stored) {
        return;
    }
    std::vector<const DrumInstrument*> before = std::move(stored);
    stored = std::move(instruments);
    RefreshPatternWindows();
    RecordSongChange(std::make_unique<DrumSetChange>(QStringLiteral("ﾄﾞﾗﾑｾｯﾄの定義"),
                                                     std::move(before), stored));
}

void VorrelApp::OnVolume() {
    Song& song = GetSong();
    VolumeDialog dialog(song.strongVelocity, song.weakVelocity, GetMainFrame());
    if (dialog.exec() != QDialog::Accepted || (dialog.StrongVelocity() == song.strongVelocity &&
                                               dialog.WeakVelocity() == song.weakVelocity)) {
        return;
    }
    const SongNumbers before = CurrentSongNumbers();
    {
        SongDataLock lock;
        song.strongVelocity.Set(lock, dialog.StrongVelocity());
        song.weakVelocity.Set(lock, dialog.WeakVelocity());
    }
    RecordSongChange(std::make_unique<NumbersChange>(QStringLiteral("強弱音量の変更"), before,
                                                     CurrentSongNumbers()));
}

void VorrelApp::OnTempo() {
    Song& song = GetSong();
    TempoDialog dialog(song.tempo, GetMainFrame());
    if (dialog.exec() != QDialog::Accepted || dialog.Tempo() == song.tempo) {
        return;
    }
    const SongNumbers before = CurrentSongNumbers();
    song.tempo.Set(SongDataLock(), dialog.Tempo());
    RecordSongChange(std::make_unique<NumbersChange>(QStringLiteral("テンポの変更"), before,
                                                     CurrentSongNumbers()));
}

void VorrelApp::OnSystemSettings() {
    SystemSettingDialog dialog(setting_, GetMainFrame());
    dialog.exec();
}

void VorrelApp::OnSoundOutput() {
    const platform::MidiSettings current = platform::ReadMidiSettings(*Profile());
    const SoundOutputChoices choices{platform::InstalledSoundFonts(),
                                     platform::BuiltInSynth::Instance().WorkingAudio(),
                                     platform::AlsaSequencerDestinations()};
    SoundOutputDialog dialog(current, choices, GetMainFrame());
    if (dialog.exec() != QDialog::Accepted || dialog.Settings() == current) {
        return;
    }
    platform::WriteMidiSettings(dialog.Settings(), [this](auto section, auto key, auto value) {
        SetProfileString(QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())),
                         QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())),
                         QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    });
    SaveProfile();
    platform::SetDefaultMidiSettings(dialog.Settings());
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

void VorrelApp::BuildImageList() {
    imageList_.clear();
    const QPixmap bitmap = LoadBitmapResource(kPicturesId);
    // The bitmap's pixels per point (2 at a scale of 2): each picture is that many times wider.
    const int size = qRound(kPictureSize * bitmap.devicePixelRatio());
    for (int index = 0; index < kPictureCount; ++index) {
        QPixmap picture = bitmap.copy(index * size, 0, size, size);
        picture.setMask(picture.createMaskFromColor(Qt::white));
        imageList_.push_back(picture);
    }
}

void VorrelApp::NewSong() {
    songTemplate_->OpenDocumentFile(std::nullopt);
}
