/*
 * Runs the program under test inside a temporary folder, with process-wide hooks in place of
 * message boxes, file dialogs and the default MIDI output. The hooks are set before the program
 * starts and removed after it has ended, because the two dialog handlers capture the fixture.
 * Between those points a test queues answers, triggers commands and reads what the handlers
 * recorded. The scripted answers are used up from the front, while the recorded texts and requests
 * pile up until a test clears them.
 */
#include "AppFixture.h"

#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "editors/SongDocument.h"
#include "platform/io/Archive.h"
#include "platform/sound/Clock.h"
#include "platform/sound/DefaultMidiOutput.h"
#include "platform/ui/Command.h"
#include "songdata/SongData.h"
#include "tests/support/RunningProgram.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <fstream>
#include <iterator>

void AppFixture::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    // A writable folder holding "preset/": the portable layout, everything beside the program.
    std::filesystem::create_directory(Folder() / "preset");
    programFile = Folder() / "vorrel";
    platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& request) {
        boxTexts.push_back(request.text);
        // An unscripted box gets Ok instead of blocking the run; its text is already in boxTexts,
        // so a test can still notice it.
        if (boxAnswers.empty()) {
            return platform::MessageResult::Ok;
        }
        const platform::MessageResult answer = boxAnswers.front();
        boxAnswers.pop_front();
        return answer;
    });
    platform::SetFileDialogHandler([this](const platform::FileDialogRequest& request) {
        fileRequests.push_back(request);
        // Taken by value, since pop_front below destroys the queue's own element.
        const platform::FileDialogAnswer answer =
            fileAnswers.empty() ? platform::FileDialogAnswer(QString()) : fileAnswers.front();
        if (!fileAnswers.empty()) {
            fileAnswers.pop_front();
        }
        return answer.path.isEmpty() ? std::nullopt
                                     : std::optional<platform::FileDialogAnswer>(answer);
    });
    platform::SetDefaultMidiOutputOpener(recording.Opener(platform::SystemClock()));
}

void AppFixture::TearDown() {
    // Must come first: a box or dialog shown while the program ends still needs the handlers.
    ExitApp();
    platform::SetDefaultMidiOutputOpener(nullptr);
    platform::SetFileDialogHandler(nullptr);
    platform::SetMessageBoxHandler(nullptr);
}

void AppFixture::WriteSettings(const std::string& text) {
    std::ofstream(Folder() / "vorrel.ini") << text;
}

bool AppFixture::StartApp(const QStringList& arguments) {
    // Set before the start, so that TearDown also ends a program whose start-up failed.
    started_ = true;
    return StartProgram(programFile, arguments);
}

void AppFixture::ExitApp() {
    if (started_) {
        // Makes a second call do nothing, as when a test exits the program itself and TearDown
        // follows; StartApp may be called again in between.
        started_ = false;
        EndProgram();
    }
}

std::filesystem::path AppFixture::Folder() const {
    return std::filesystem::path(dir_.path().toStdString());
}

QString AppFixture::PathIn(const std::string& name) const {
    return QString::fromStdString((Folder() / name).string());
}

bool AppFixture::Trigger(int commandId) {
    // Brings the enabled states up to date, as the check below reads them.
    theApp.Commands().UpdateAll();
    QAction* action = Action(commandId);
    if (action == nullptr || !action->isEnabled()) {
        return false;
    }
    // Null when the toolbar has no widget for this action.
    if (QWidget* button = MainFrame()->ToolBar()->widgetForAction(action)) {
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        action->trigger();
    }
    QApplication::processEvents();
    return true;
}

QAction* AppFixture::Action(int commandId) const {
    return theApp.Commands().Action(commandId);
}

MainWindow* AppFixture::MainFrame() const {
    return theApp.GetMainFrame();
}

SongEditor* AppFixture::SongView() const {
    SongDocument* document = theApp.GetSongDocument();
    return document == nullptr ? nullptr : document->GetSongView();
}

QStringList AppFixture::WindowTitles() const {
    QStringList titles;
    for (QMdiSubWindow* window : MainFrame()->MdiArea()->subWindowList(QMdiArea::CreationOrder)) {
        if (window->isVisible()) {
            titles << window->windowTitle();
        }
    }
    return titles;
}

std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> SongDataBytes() {
    platform::Archive archive = platform::Archive::StoreToBytes();
    SerializeAll(archive);
    return archive.Bytes();
}
