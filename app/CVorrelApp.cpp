/*
 * Runs the application from start to exit and carries out its commands. InitInstance loads
 * settings and presets, makes the two document templates and the main window, then handles the
 * command line; ExitInstance takes this down in an order that keeps data alive while something
 * still uses it. OnCommand maps an id to a handler, which works on the song document, the global
 * song data or the play thread. Edits made here are applied first and then recorded through
 * RecordSongChange; undo and redo end in ShowSongData, which brings the windows back in line.
 */
#include "app/CVorrelApp.h"

#include "app/CAudioExportDlg.h"
#include "app/CChildFrame.h"
#include "app/CDrumMainFrame.h"
#include "app/CMainFrame.h"
#include "app/PlaybackKey.h"
#include "dialogs/CAboutDlg.h"
#include "dialogs/CDrumSetDlg.h"
#include "dialogs/CPatternCopyDlg.h"
#include "dialogs/CSoundOutputDlg.h"
#include "dialogs/CSplashWnd.h"
#include "dialogs/CSystemSettingDlg.h"
#include "dialogs/CTempoDlg.h"
#include "dialogs/CVolumeDlg.h"
#include "editors/CDrumMainDoc.h"
#include "editors/CDrumMainView.h"
#include "editors/CPatternListDlg.h"
#include "editors/CVorrelDoc.h"
#include "editors/CVorrelView.h"
#include "editors/SongHistory.h"
#include "grid/CGridCtrl.h"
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
#include "songdata/Melody.h"
#include "songdata/PatternFactory.h"
#include "songdata/SongData.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMetaObject>
#include <QStatusBar>
#include <QStringList>
#include <QUndoStack>
#include <mutex>
#include <unordered_map>
#include <utility>

// A global object, built before main() runs. Its constructor is therefore left empty, and work
// that needs the Qt application waits for InitInstance.
CVorrelApp theApp;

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

// A pattern document is opened through a path that is just its id as text, so pattern 12 has the
// path "12".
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

CVorrelApp::CVorrelApp() = default;

CVorrelApp::~CVorrelApp() = default;

bool CVorrelApp::InitInstance() {
    QApplication::setApplicationName(LoadString(57344));
    // The desktop entry an installed copy ships (res/desktop/): the desktop matches the windows
    // to it for their icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vorrel.Vorrel"));
    platform::InstallQtTranslation(QStringLiteral("ja"));
    // Must be set before LoadFrame, which asks for the title window.
    CSplashWnd::SetTitleEnabled(IsInteractiveSession());

    m_files = platform::LocateFiles(ProgramFile(), platform::UserFoldersFromEnvironment());
    // LoadStdProfileSettings and ReadMidiSettings below read from the profile, so its file is set
    // first.
    SetProfileFile(m_files.settingsFile);
    LoadStdProfileSettings(cmd::RecentFileCount);
    m_setting.Load();
    // The default settings must be in place before the warm-up below starts the default output.
    platform::SetDefaultMidiSettings(platform::ReadMidiSettings(*Profile()));

    GetPatternFactory().LoadPresets(m_files.presetFolders);
    BuildImageList();
    if (IsInteractiveSession()) {
        platform::WarmUpDefaultMidiOutput();
    }
    // The play thread starts now, so it has its scheduling before the first play.
    GetPlayThread();
    // Whichever thread reports the error, the message box opens on the user-interface thread. The
    // text is copied into the queued call because the error object is only lent for the length of
    // this handler.
    SetPlayErrorHandler([](const Exception& error) {
        const QString text = QString::fromStdString(error.message);
        QMetaObject::invokeMethod(
            qApp, [text] { platform::MessageBox(theApp.GetMainFrame(), text); },
            Qt::QueuedConnection);
    });

    const QString docString = LoadString(kDocStringId);
    m_pPatternTemplate = AddDocTemplate(std::make_unique<platform::DocTemplate>(
        platform::DocTemplate::Factories{[] { return std::make_unique<CVorrelDoc>(); },
                                         [] { return new CChildFrame; },
                                         [] { return new CVorrelView; }},
        docString));
    m_pSongTemplate = AddDocTemplate(std::make_unique<platform::DocTemplate>(
        platform::DocTemplate::Factories{[this] {
                                             auto song = std::make_unique<CDrumMainDoc>();
                                             // Connected before the template receives the
                                             // document, so the Undo and Redo prompts follow its
                                             // history from the first step.
                                             WatchHistory(*song);
                                             return song;
                                         },
                                         [] { return new CDrumMainFrame; },
                                         [] { return new CDrumMainView; }},
        docString));

    auto* mainFrame = new CMainFrame;
    if (!mainFrame->LoadFrame()) {
        // SetMainWnd has not been given the frame yet, so nobody else would delete it.
        delete mainFrame;
        return false;
    }
    SetMainWnd(mainFrame);
    // Sets the check on an action that LoadFrame has made, so it cannot run earlier.
    LoadLoopPlayback();
    // The pattern list exists before any document, which refreshes it.
    m_patternListDlg = std::make_unique<CPatternListDlg>();

    // The document named on the command line, or the start without one, is dealt with while the
    // frame is still hidden. False ends the start.
    if (!ProcessShellCommand()) {
        return false;
    }
    mainFrame->show();
    mainFrame->repaint();
    // PatternListAnchor() works with screen positions of the frame and its toolbar, which are
    // dependable only once the frame is shown, so the list is set up after that.
    m_patternListDlg->OnInitDialog();
    Commands().UpdateAll();
    return true;
}

int CVorrelApp::ExitInstance() {
    // The play stops and its thread ends before any song data is freed.
    QuitPlayThread();
    SetPlayErrorHandler(nullptr);
    if (GetMainWnd() != nullptr) {
        // Closing the song document calls back into theApp and refreshes the pattern list, so both
        // the main window and the list must still exist here.
        CloseAllDocuments();
        delete GetMainWnd();
    }
    m_patternListDlg.reset();
    // Objects given to deleteLater() normally go when the event loop gets to them. That loop has
    // ended, so they are deleted now, before the song data they may refer to.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_pSongTemplate = nullptr;
    m_pPatternTemplate = nullptr;
    // Comes after the play thread, the windows and the documents have gone, since all of them use
    // the song data.
    DestroySongData();
    // This object is global and outlives the Qt application, while a QPixmap must not, so the
    // pictures are dropped here instead of in the destructor.
    m_imageList.clear();
    return platform::Application::ExitInstance();
}

bool CVorrelApp::PreTranslateMessage(QObject* receiver, QEvent* event) {
    // The title window is asked first and the playback keys second. An event taken by either goes
    // no further, neither to the base class nor to the widget it was meant for.
    if (CSplashWnd::FilterAppMessage(event) || HandlePlaybackKey(receiver, event)) {
        return true;
    }
    return platform::Application::PreTranslateMessage(receiver, event);
}

// Replaces the open song without asking, so callers that could lose changes call SaveAllModified
// first, as OnCommand does for recent files. The old song is closed before the new one is read; a
// null result therefore leaves no song open.
platform::Document* CVorrelApp::OpenDocumentFile(const QString& path) {
    CloseSong();
    auto* document = static_cast<CDrumMainDoc*>(m_pSongTemplate->OpenDocumentFile(path));
    if (document == nullptr) {
        return nullptr;
    }
    if (CDrumMainView* view = document->GetSongView()) {
        view->RefreshFromSong();
    }
    if (m_setting.openOnLoad) {
        // The ids are collected first so that the factory's map is not being walked while pattern
        // documents open.
        std::vector<int> ids;
        for (const auto& [id, pattern] : GetPatternFactory().Patterns()) {
            ids.push_back(id);
        }
        for (int id : ids) {
            m_pPatternTemplate->OpenDocumentFile(PatternPath(id));
        }
    }
    // Runs with or without openOnLoad, because the factory now holds the patterns of the new song
    // either way.
    m_patternListDlg->RefreshList();
    return document;
}

void CVorrelApp::AddToRecentFileList(const QString& path) {
    // Pattern windows' paths (their ids) and anything else that is no song file stay out.
    if (path.endsWith(QLatin1String("vrl"), Qt::CaseSensitive)) {
        platform::Application::AddToRecentFileList(path);
    }
}

void CVorrelApp::OnPositionChanged(int row) {
    // Queued, so the reporting thread does not wait and the view is touched only on the
    // user-interface thread. The row is captured by value, as the caller has moved on by then.
    QMetaObject::invokeMethod(
        qApp, [this, row] { ShowPlayingRow(row); }, Qt::QueuedConnection);
}

void CVorrelApp::OnPlayPositionMoved(const PlayPosition& position) {
    m_playhead.Post(position);
}

void CVorrelApp::ShowPlayingRow(int row) {
    CDrumMainDoc* document = GetSongDocument();
    CDrumMainView* view = document == nullptr ? nullptr : document->GetSongView();
    // The queued call arrives later than the change it reports. If the song has been closed in
    // between, the row is simply dropped.
    if (view == nullptr) {
        return;
    }
    view->ShowPlayPosition(row);
}

// Takes the first document of the song template. Null before InitInstance has made the template,
// after ExitInstance has let go of it, and while no song is open, so callers have to test the
// result.
CDrumMainDoc* CVorrelApp::GetSongDocument() const {
    if (m_pSongTemplate == nullptr) {
        return nullptr;
    }
    const std::vector<platform::Document*> documents = m_pSongTemplate->Documents();
    return documents.empty() ? nullptr : static_cast<CDrumMainDoc*>(documents.front());
}

// Callers change the song first and record it afterwards. QUndoStack::push() takes over the
// pointer and runs the step's redo() at once, so a step must cope with a first redo() on data that
// already has the change. Without a song the step is deleted with its unique_ptr.
void CVorrelApp::RecordSongChange(std::unique_ptr<QUndoCommand> change) {
    if (CDrumMainDoc* song = GetSongDocument()) {
        song->History().push(change.release());
    }
}

// Redraws from the data after it was changed behind the windows' backs, as an undo or redo step
// does: first the song view, then each pattern window, then the list.
void CVorrelApp::ShowSongData() {
    CDrumMainDoc* song = GetSongDocument();
    if (CDrumMainView* view = song == nullptr ? nullptr : song->GetSongView()) {
        view->RefreshFromSong();
    }
    if (m_pPatternTemplate != nullptr) {
        for (platform::Document* document : m_pPatternTemplate->Documents()) {
            auto* view = qobject_cast<CVorrelView*>(document->GetFirstView());
            const MeasurePtr& pattern = static_cast<CVorrelDoc*>(document)->GetMeasure();
            if (view == nullptr || !pattern) {
                continue;
            }
            // Compares the registered object and not just the id. If a step took the pattern away,
            // or put another object under the same id, the window would go on editing a pattern
            // the song does not have, so it is closed.
            if (GetPatternFactory().FindPattern(pattern->id) == pattern) {
                view->ShowPattern();
            } else {
                view->GetParentFrame()->close();
            }
        }
    }
    RefreshPatternList();
}

// Keeps the Undo and Redo prompts in step with one song. The first connection has the song as its
// context and ends with it; the second has qApp, since it must still run while the song is being
// destroyed.
void CVorrelApp::WatchHistory(CDrumMainDoc& song) {
    const QUndoStack* history = &song.History();
    QObject::connect(history, &QUndoStack::indexChanged, &song,
                     [this, history] { ShowHistoryCommands(history); });
    // Null is passed because destroyed() is emitted from the QObject destructor, when the
    // CDrumMainDoc part is gone and its history can no longer be read.
    QObject::connect(&song, &QObject::destroyed, qApp, [this] { ShowHistoryCommands(nullptr); });
}

void CVorrelApp::ShowHistoryCommands(const QUndoStack* history) {
    const struct {
        int id;
        QString step;
    } commands[] = {{cmd::Undo, history == nullptr ? QString() : history->undoText()},
                    {cmd::Redo, history == nullptr ? QString() : history->redoText()}};
    for (const auto& command : commands) {
        // "prompt\nname": without a step the plain prompt, else the name and the step for both.
        const QString text = LoadString(command.id);
        // Takes the part after the line break as the command's name. With the string "Takes back a
        // change\nUndo" and a step called "Tempo", prompt and tooltip both become "Undo: Tempo".
        const QString named =
            text.section(QLatin1Char('\n'), 1) + QStringLiteral(": ") + command.step;
        Commands().SetPrompt(command.id, command.step.isEmpty() ? text : named + '\n' + named);
    }
    Commands().RequestUpdate();
}

void CVorrelApp::OnUndo() {
    StepHistory(&QUndoStack::undo);
}

void CVorrelApp::OnRedo() {
    StepHistory(&QUndoStack::redo);
}

// Gets undo or redo as a member pointer, so both follow the same order. If ending a pending edit
// records a step, that step is the newest: Undo then takes back the typed text, and Redo finds
// nothing left to repeat.
void CVorrelApp::StepHistory(void (QUndoStack::*step)()) {
    CDrumMainDoc* song = GetSongDocument();
    if (song == nullptr) {
        return;
    }
    // An id or comment still being typed is a change of its own: it is taken first.
    song->EndPendingEdits();
    (song->History().*step)();
    // The windows are redrawn only after the step has changed the data.
    ShowSongData();
}

CVorrelDoc* CVorrelApp::FindPatternDocument(int id) const {
    if (m_pPatternTemplate == nullptr) {
        return nullptr;
    }
    for (platform::Document* document : m_pPatternTemplate->Documents()) {
        // The cast holds because this template's factory makes nothing but CVorrelDoc. A document
        // that has no pattern yet is passed over.
        auto* patternDocument = static_cast<CVorrelDoc*>(document);
        if (patternDocument->GetMeasure() && patternDocument->GetMeasure()->id == id) {
            return patternDocument;
        }
    }
    return nullptr;
}

// Keeps to one window per pattern: a document that already shows this id is brought to the front,
// and only without one is a new window opened through the id path.
void CVorrelApp::ShowPatternWindow(const Measure& pattern) {
    if (CVorrelDoc* document = FindPatternDocument(pattern.id)) {
        if (platform::View* view = document->GetFirstView()) {
            GetMainFrame()->MDIActivate(view->GetParentFrame());
        }
        return;
    }
    m_pPatternTemplate->OpenDocumentFile(PatternPath(pattern.id));
}

// The pattern window opens or comes forward first, and activating the song window afterwards puts
// it back in front.
void CVorrelApp::ShowPatternWindowBehindSong(const Measure& pattern) {
    ShowPatternWindow(pattern);
    ActivateSongWindow();
}

void CVorrelApp::ActivateSongWindow() {
    CDrumMainDoc* document = GetSongDocument();
    if (document == nullptr || document->GetFirstView() == nullptr) {
        return;
    }
    GetMainFrame()->MDIActivate(document->GetFirstView()->GetParentFrame());
}

// Used by CloseSong and also by the song document while it closes, so it has to work when no
// pattern window is left.
void CVorrelApp::CloseAllPatternWindows() {
    if (m_pPatternTemplate == nullptr) {
        return;
    }
    for (platform::Document* document : m_pPatternTemplate->Documents()) {
        if (platform::View* view = document->GetFirstView()) {
            view->GetParentFrame()->close();
        }
    }
}

void CVorrelApp::CloseSongWindow() {
    CDrumMainDoc* document = GetSongDocument();
    if (document == nullptr) {
        return;
    }
    // The song is dropped on purpose at this point. Asking about unsaved changes is the job of the
    // callers, through SaveAllModified, so the flag is cleared to close without a question.
    document->SetModifiedFlag(false);
    if (platform::View* view = document->GetFirstView()) {
        view->GetParentFrame()->close();
    }
}

void CVorrelApp::DeletePattern(const Measure& pattern) {
    // The id is copied because `pattern` may be gone once its window is closed and the factory has
    // released it.
    const std::int32_t id = pattern.id;
    if (CVorrelDoc* document = FindPatternDocument(id)) {
        if (platform::View* view = document->GetFirstView()) {
            view->GetParentFrame()->close();
        }
    }
    // This pointer keeps the pattern alive after the factory gives it up; the undo step takes it
    // over so that the deletion can be taken back. An id that is not registered records nothing.
    const MeasurePtr registered = GetPatternFactory().FindPattern(id);
    if (!registered) {
        return;
    }
    GetPatternFactory().RemovePattern(id);
    // False records the pattern as taken away; ApplyPatternCopy passes true for one that was
    // added.
    RecordSongChange(std::make_unique<PatternPresenceChange>(QStringLiteral("パターンの削除"),
                                                             registered, false));
    if (CDrumMainDoc* song = GetSongDocument(); song != nullptr && song->GetSongView()) {
        song->GetSongView()->ShowPatternRows(id);
    }
}

void CVorrelApp::RefreshPatternWindows() {
    if (m_pPatternTemplate == nullptr) {
        return;
    }
    for (platform::Document* document : m_pPatternTemplate->Documents()) {
        if (auto* view = qobject_cast<CVorrelView*>(document->GetFirstView())) {
            // The grid's rows follow the drum set, so they are laid out anew before the cells are
            // filled in.
            view->LayoutGrid();
            view->ShowPatternCells();
        }
    }
}

void CVorrelApp::RefreshPatternList() {
    // The list does not exist until late in InitInstance and is released in ExitInstance; calls
    // outside that span do nothing.
    if (m_patternListDlg) {
        m_patternListDlg->RefreshList();
    }
}

// The path of the start-up pattern when the option is on, and nullopt when it is off. LoadFrame
// hands the result to the title window.
std::optional<std::filesystem::path> CVorrelApp::StartupSolo() const {
    if (!m_setting.playInStarting) {
        return std::nullopt;
    }
    return m_files.startupPattern;
}

QWidget* CVorrelApp::PatternListOwner() const {
    return GetMainFrame();
}

QPoint CVorrelApp::PatternListAnchor() const {
    return GetMainFrame()->GetPatternListAnchor();
}

void CVorrelApp::SetPatternListButton(bool shown) {
    // There is no frame until InitInstance has called SetMainWnd, and a request made before that
    // is ignored.
    if (CMainFrame* frame = GetMainFrame()) {
        frame->SetPatternListButton(shown);
    }
}

QAction* CVorrelApp::CommandAction(int id) {
    return Commands().Action(id);
}

CMainFrame* CVorrelApp::GetMainFrame() const {
    // The cast holds because InitInstance sets nothing but a CMainFrame; a null window stays null.
    return static_cast<CMainFrame*>(GetMainWnd());
}

void CVorrelApp::OnFileSave() {
    if (CDrumMainDoc* document = GetSongDocument()) {
        document->DoFileSave();
    }
}

void CVorrelApp::OnFileSaveAs() {
    if (CDrumMainDoc* document = GetSongDocument()) {
        document->DoSave(QString());
    }
}

QString CVorrelApp::SongFolder() const {
    // The folder in which the open and export dialogs start; empty when no song is open.
    const CDrumMainDoc* document = GetSongDocument();
    return document == nullptr ? QString() : platform::FolderOf(document->GetPathName());
}

void CVorrelApp::OnPlayFromStart() {
    PlayFromStart(GetPlayThread(), GetMelody(), this);
}

void CVorrelApp::OnPlayFromSelection() {
    CDrumMainDoc* document = GetSongDocument();
    CDrumMainView* view = document == nullptr ? nullptr : document->GetSongView();
    // Without a song view there is no focused cell, and -1 is passed in place of a row.
    const int focusRow = view == nullptr ? -1 : view->GetGrid().GetFocusCell().row;
    PlayFromSelection(GetPlayThread(), GetMelody(), focusRow, this);
}

void CVorrelApp::OnStop() {
    StopPlaying(GetPlayThread(), this);
}

void CVorrelApp::OnToggleLoopPlayback() {
    // The member holds the state and the action only shows it. The value is also written to the
    // settings file at once, so it does not depend on a normal exit.
    m_loopPlayback = !m_loopPlayback;
    SetProfileString(kLoopSection, kLoopKey,
                     m_loopPlayback ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    SaveProfile();
    Commands().Action(cmd::LoopPlayback)->setChecked(m_loopPlayback);
}

void CVorrelApp::LoadLoopPlayback() {
    // A key that is not there reads as "FALSE", so loop playback is off by default; "true" and
    // "True" turn it on like "TRUE".
    m_loopPlayback = GetProfileString(kLoopSection, kLoopKey, QStringLiteral("FALSE"))
                         .compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0;
    Commands().Action(cmd::LoopPlayback)->setChecked(m_loopPlayback);
}

bool CVorrelApp::OnCommand(int id) {
    if (id >= cmd::RecentFile && id <= platform::stdcmd::RecentFileLast) {
        // Asked first, unlike a plain reopen: picking a recent file would otherwise drop the
        // unsaved song without a word.
        if (SaveAllModified()) {
            OnOpenRecentFile(id - cmd::RecentFile);
        }
        return true;
    }
    // Ids without an entry, such as Exit or the window arrangement commands, go on to the base
    // class.
    const std::unordered_map<int, CommandHandler>& handlers = CommandHandlers();
    const auto handler = handlers.find(id);
    if (handler == handlers.end()) {
        return platform::Application::OnCommand(id);
    }
    (this->*handler->second)();
    return true;
}

// The table is built at the first call and kept. A new command handled by this class needs an
// entry here, and one in kSongCommands as well if it makes sense only with a song open.
const std::unordered_map<int, CVorrelApp::CommandHandler>& CVorrelApp::CommandHandlers() {
    static const std::unordered_map<int, CommandHandler> handlers{
        {cmd::NewData, &CVorrelApp::OnNewData},
        {cmd::Open, &CVorrelApp::OnOpen},
        {cmd::Save, &CVorrelApp::OnFileSave},
        {cmd::SaveAs, &CVorrelApp::OnFileSaveAs},
        {cmd::ExportMidi, &CVorrelApp::OnExportMidi},
        {cmd::ExportAudio, &CVorrelApp::OnExportAudio},
        {cmd::Close, &CVorrelApp::OnClose},
        {cmd::SystemSettings, &CVorrelApp::OnSystemSettings},
        {cmd::SoundOutput, &CVorrelApp::OnSoundOutput},
        {cmd::AddPattern, &CVorrelApp::OnAddPattern},
        {cmd::Volume, &CVorrelApp::OnVolume},
        {cmd::Tempo, &CVorrelApp::OnTempo},
        {cmd::DrumSet, &CVorrelApp::OnDrumSet},
        {cmd::PatternList, &CVorrelApp::OnTogglePatternList},
        {cmd::CopyPattern, &CVorrelApp::OnCopyPattern},
        {cmd::PlayFromStart, &CVorrelApp::OnPlayFromStart},
        {cmd::PlayFromSelection, &CVorrelApp::OnPlayFromSelection},
        {cmd::Stop, &CVorrelApp::OnStop},
        {cmd::LoopPlayback, &CVorrelApp::OnToggleLoopPlayback},
        {cmd::SongToFront, &CVorrelApp::ActivateSongWindow},
        {cmd::About, &CVorrelApp::OnAbout},
        {cmd::Undo, &CVorrelApp::OnUndo},
        {cmd::Redo, &CVorrelApp::OnRedo},
    };
    return handlers;
}

std::optional<bool> CVorrelApp::IsCommandEnabled(int id) const {
    // Arranging windows needs at least one child window.
    if (id == cmd::WindowCascade || id == cmd::WindowTile || id == cmd::WindowArrange) {
        return GetMainFrame() != nullptr && !GetMainFrame()->ChildFrames().empty();
    }
    if (id == cmd::Undo || id == cmd::Redo) {
        const CDrumMainDoc* song = GetSongDocument();
        const QUndoStack* history = song == nullptr ? nullptr : &song->History();
        // With no song open both are disabled; otherwise the undo stack knows whether there is a
        // step in the wanted direction.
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
    // No rule of this class covers the id, About for example, so the decision is left open instead
    // of disabling the command.
    return std::nullopt;
}

void CVorrelApp::OnOpen() {
    if (SaveAllModified()) {
        OnFileOpen(SongFolder());
    }
}

void CVorrelApp::OnNewData() {
    // A refused or cancelled save keeps the present song as it is; only after this test is
    // anything closed.
    if (!SaveAllModified()) {
        return;
    }
    CloseSong();
    NewSong();
}

void CVorrelApp::OnClose() {
    if (SaveAllModified()) {
        CloseSong();
    }
}

// Windows go before the data they show. Nothing is asked here, so OnNewData and OnClose call
// SaveAllModified beforehand.
void CVorrelApp::CloseSong() {
    CloseAllPatternWindows();
    CloseSongWindow();
    ResetSongData();
}

void CVorrelApp::OnAddPattern() {
    platform::ChildFrame* frame = GetMainFrame()->GetActiveFrame();
    if (frame != nullptr && frame->GetActiveView() != nullptr) {
        // nullopt stands for a new document instead of one with a path. With no active child
        // window there is no song to add a pattern to, so the other branch starts a new song.
        m_pPatternTemplate->OpenDocumentFile(std::nullopt);
    } else {
        NewSong();
    }
}

void CVorrelApp::OnCopyPattern() {
    CPatternCopyDlg dialog(GetPatternFactory(), GetMainFrame());
    if (dialog.exec() == QDialog::Accepted && dialog.SelectedPattern()) {
        ApplyPatternCopy(*dialog.SelectedPattern());
    }
}

// Adds a new pattern with the content of `source`, extends the drum set where the copy needs it,
// records both as one undo step and opens the pattern's window. When the factory cannot create a
// pattern, nothing is changed or recorded.
void CVorrelApp::ApplyPatternCopy(const Measure& source) {
    const MeasurePtr pattern = GetPatternFactory().CreatePattern();
    if (!pattern) {
        return;
    }
    {
        // The lock covers only the copying, so a thread that reads the song with the mutex held
        // sees the pattern either empty or complete.
        std::lock_guard lock(SongDataMutex());
        pattern->CopyContentFrom(source);
    }
    // Every hit of the copy gets a row in the pattern window.
    const std::vector<const DrumInstrument*> instruments = GetDrumSet().instruments;
    // `instruments` above is a copy made before this call extends the set, so the undo step has
    // the list as it was.
    const std::vector<const DrumInstrument*> added = GetDrumSet().AddInstrumentsOf(*pattern);
    auto step = std::make_unique<QUndoCommand>(QStringLiteral("パターンのコピー"));
    // A QUndoCommand made with a parent belongs to that parent, which is why the bare new needs no
    // pointer kept. One Undo takes back both changes, running the children in reverse order: first
    // the drum set, then the pattern.
    new PatternPresenceChange(step->text(), pattern, true, step.get());
    if (!added.empty()) {
        new DrumSetChange(step->text(), instruments, GetDrumSet().instruments, step.get());
        // Pattern windows that are already open need rows for the added instruments too.
        RefreshPatternWindows();
        GetMainFrame()->StatusBar()->showMessage(AddedInstrumentsText(added));
    }
    RecordSongChange(std::move(step));
    m_pPatternTemplate->OpenDocumentFile(PatternPath(pattern->id));
}

void CVorrelApp::OnTogglePatternList() {
    // The menu check follows the window's visibility; the toolbar button follows here.
    if (m_patternListDlg->isVisible()) {
        m_patternListDlg->hide();
        GetMainFrame()->SetPatternListButton(false);
    } else {
        m_patternListDlg->show();
        GetMainFrame()->SetPatternListButton(true);
    }
}

std::optional<platform::FileDialogAnswer> CVorrelApp::AskExportTarget(const QString& filter,
                                                                      const QString& suffix) {
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogRequest::Mode::Save;
    request.filter = filter;
    request.defaultSuffix = suffix;
    request.folder = SongFolder();
    if (CDrumMainDoc* document = GetSongDocument()) {
        // The song's title with its last ending exchanged: "my.song.vrl" exported as mid suggests
        // "my.song.mid".
        request.initialName =
            QFileInfo(document->GetTitle()).completeBaseName() + QStringLiteral(".") + suffix;
    }
    return platform::RunFileDialog(GetMainFrame(), request);
}

// Used to stop an export from overwriting the song's own file. A song that was never saved has an
// empty path and matches nothing.
bool CVorrelApp::IsSongFile(const std::filesystem::path& target) const {
    const CDrumMainDoc* document = GetSongDocument();
    const QString songPath = document != nullptr ? document->GetPathName() : QString();
    return !songPath.isEmpty() && platform::IsSameFile(songPath.toStdString(), target);
}

void CVorrelApp::OnExportMidi() {
    const std::optional<platform::FileDialogAnswer> chosen =
        AskExportTarget(QStringLiteral("MIDI File(*.mid)"), QStringLiteral("mid"));
    if (!chosen) {
        return;
    }
    const std::filesystem::path target = chosen->path.toStdString();
    // An export aimed at the song file writes nothing and takes the same path as a failed write,
    // so the user gets a message with the reason in both cases.
    const platform::SaveResult saved = IsSongFile(target) ? platform::SaveResult::SourceFile()
                                                          : WriteMidiFile(GetMelody(), target);
    if (!saved) {
        platform::MessageBox(GetMainFrame(), QStringLiteral("保存できなかったす\n") +
                                                 QString::fromStdString(saved.Reason()));
    }
}

void CVorrelApp::OnExportAudio() {
    const QString pcm24 = QStringLiteral("オーディオファイル 24ビット(*.wav *.flac)");
    const std::optional<platform::FileDialogAnswer> chosen = AskExportTarget(
        QStringLiteral("オーディオファイル(*.wav *.flac *.ogg);;") + pcm24, QStringLiteral("wav"));
    if (!chosen) {
        return;
    }
    const std::filesystem::path target = chosen->path.toStdString();
    // The chosen filter decides the sample size, found by comparing its text. The dialog must
    // therefore be given this very string; with the general filter the result is 16 bits.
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
    // Read from the same profile that OnSoundOutput writes, so a newly chosen sound font counts
    // from the next export on.
    const std::filesystem::path soundFont = platform::ReadMidiSettings(*Profile()).soundFont;
    CAudioExportDlg progress(GetMainFrame());
    // Run() returns only when the render has ended. Written and Cancelled need no message; Failed
    // shows the reason below the general text if one is known.
    if (progress.Run(GetMelody(), soundFont, target, depth) == CAudioExportDlg::Result::Failed) {
        const std::string& reason = progress.FailureReason();
        platform::MessageBox(GetMainFrame(), reason.empty()
                                                 ? failed
                                                 : failed + "\n" + QString::fromStdString(reason));
    }
}

void CVorrelApp::OnDrumSet() {
    CDrumSetDlg dialog(m_imageList, GetDrumSet().instruments, GetMainFrame());
    if (dialog.exec() == QDialog::Accepted) {
        ApplyDrumSet(dialog.Instruments());
    }
}

void CVorrelApp::ApplyDrumSet(std::vector<const DrumInstrument*> instruments) {
    std::vector<const DrumInstrument*>& stored = GetDrumSet().instruments;
    // The lists are compared element by element, so the same instruments in another order count as
    // a change. Equal lists leave no undo step.
    if (instruments == stored) {
        return;
    }
    std::vector<const DrumInstrument*> before = std::move(stored);
    stored = std::move(instruments);
    // The new list must be stored before this, because open pattern windows lay out their rows
    // from it.
    RefreshPatternWindows();
    RecordSongChange(std::make_unique<DrumSetChange>(QStringLiteral("ﾄﾞﾗﾑｾｯﾄの定義"),
                                                     std::move(before), stored));
}

void CVorrelApp::OnVolume() {
    Melody& song = GetMelody();
    CVolumeDlg dialog(song.strongVelocity, song.weakVelocity, GetMainFrame());
    // Confirming the dialog with the old numbers is treated like a cancel, so no empty step lands
    // in the history.
    if (dialog.exec() != QDialog::Accepted || (dialog.StrongVelocity() == song.strongVelocity &&
                                               dialog.WeakVelocity() == song.weakVelocity)) {
        return;
    }
    // Taken before the values are set; the step needs the numbers from both sides of the change.
    const SongNumbers before = CurrentSongNumbers();
    {
        // One lock spans both values, so a reader that holds it cannot meet the new strong volume
        // together with the old weak one.
        SongDataLock lock;
        song.strongVelocity.Set(lock, dialog.StrongVelocity());
        song.weakVelocity.Set(lock, dialog.WeakVelocity());
    }
    RecordSongChange(std::make_unique<NumbersChange>(QStringLiteral("強弱音量の変更"), before,
                                                     CurrentSongNumbers()));
}

void CVorrelApp::OnTempo() {
    Melody& song = GetMelody();
    CTempoDlg dialog(song.tempo, GetMainFrame());
    if (dialog.exec() != QDialog::Accepted || dialog.Tempo() == song.tempo) {
        return;
    }
    const SongNumbers before = CurrentSongNumbers();
    // The temporary lock lives until the end of this statement, which is just long enough for
    // Set().
    song.tempo.Set(SongDataLock(), dialog.Tempo());
    RecordSongChange(std::make_unique<NumbersChange>(QStringLiteral("テンポの変更"), before,
                                                     CurrentSongNumbers()));
}

void CVorrelApp::OnSystemSettings() {
    CSystemSettingDlg dialog(m_setting, GetMainFrame());
    dialog.exec();
}

void CVorrelApp::OnSoundOutput() {
    const platform::MidiSettings current = platform::ReadMidiSettings(*Profile());
    const SoundOutputChoices choices{platform::InstalledSoundFonts(),
                                     platform::BuiltInSynth::Instance().WorkingAudio(),
                                     platform::AlsaSequencerDestinations()};
    CSoundOutputDlg dialog(current, choices, GetMainFrame());
    // Unchanged settings are neither written nor applied again, so the sound output is left alone.
    if (dialog.exec() != QDialog::Accepted || dialog.Settings() == current) {
        return;
    }
    // The three texts come with their own lengths, which are passed on so that no closing zero is
    // needed.
    platform::WriteMidiSettings(dialog.Settings(), [this](auto section, auto key, auto value) {
        SetProfileString(QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())),
                         QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())),
                         QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    });
    SaveProfile();
    // The defaults change before the warm-up below, which would otherwise start the output with
    // the old settings.
    platform::SetDefaultMidiSettings(dialog.Settings());
    if (IsInteractiveSession()) {
        platform::WarmUpDefaultMidiOutput(); // a newly chosen sequencer port is there at once
    }
}

void CVorrelApp::OnAbout() {
    CAboutDlg dialog(
        QString::fromStdString(platform::DescribeTimingPriority(GetPlayThread().priority.get())),
        GetMainFrame());
    dialog.exec();
}

// Cuts the picture strip into the square pictures that OnDrumSet hands to its dialog. The list is
// emptied first, so a second call would not add the pictures twice.
void CVorrelApp::BuildImageList() {
    m_imageList.clear();
    const QPixmap bitmap = LoadBitmapResource(kPicturesId);
    for (int index = 0; index < kPictureCount; ++index) {
        // Picture 3 is cut from x 60, and twelve pictures need a strip 240 pixels wide.
        QPixmap picture = bitmap.copy(index * kPictureSize, 0, kPictureSize, kPictureSize);
        // White counts as background: the mask makes pixels of that colour transparent.
        picture.setMask(picture.createMaskFromColor(Qt::white));
        m_imageList.push_back(picture);
    }
}

void CVorrelApp::NewSong() {
    // Opens a new document without closing the present one, which is why OnNewData calls CloseSong
    // first.
    m_pSongTemplate->OpenDocumentFile(std::nullopt);
}
