#include "DialogTest.h"

#include "app/CVorrelApp.h"
#include "editors/CDrumMainDoc.h"
#include "platform/sound/DefaultMidiOutput.h"
#include "res/CommandIds.h"
#include "songdata/PatternFactory.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>

namespace {

QTemporaryDir* programDir = nullptr;
std::unique_ptr<platform::MidiRecording> recording;

void RecordMidiOutputs() {
    recording = std::make_unique<platform::MidiRecording>();
    platform::SetDefaultMidiOutputOpener(recording->Opener(platform::SystemClock()));
}

class ProgramEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        programDir = new QTemporaryDir;
        const std::filesystem::path folder = programDir->path().toStdString();
        std::filesystem::create_directory(folder / "preset");
        std::ofstream(folder / "vorrel.ini") << "[SETTING]\nPLAYINSTARTING=FALSE\n";
        RecordMidiOutputs();
        theApp.SetProgramFile(folder / "vorrel");
        ASSERT_TRUE(theApp.Start({}));
    }
    void TearDown() override {
        platform::SetMessageBoxHandler({});
        theApp.ExitInstance();
        platform::SetDefaultMidiOutputOpener({});
        recording.reset();
        delete programDir;
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

} // namespace

void DialogTest::SetUp() {
    platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& request) {
        EXPECT_EQ(request.caption, "Vorrel");
        messages.push_back(request);
        return platform::MessageResult::Ok;
    });
    RecordMidiOutputs();
    std::filesystem::remove_all(PresetFolder());
    std::filesystem::create_directory(PresetFolder());
    GetPatternFactory().LoadPresets({PresetFolder()});
    if (CDrumMainDoc* song = theApp.GetSongDocument()) {
        song->SetModifiedFlag(false);
    }
    Trigger(cmd::NewData);
    ProcessDeferred();
    ASSERT_NE(theApp.GetSongDocument(), nullptr);
    messages.clear();
}

void DialogTest::TearDown() {
    platform::SetMessageBoxHandler({});
}

std::filesystem::path DialogTest::ProgramFolder() {
    return programDir->path().toStdString();
}

platform::MidiRecording& DialogTest::Recording() {
    return *recording;
}

void DialogTest::FailMidiOutputs() {
    platform::SetDefaultMidiOutputOpener([]() -> std::unique_ptr<platform::MidiOutput> {
        throw platform::MidiOutputError(platform::MidiOutputError::Kind::NoDevice, "none");
    });
}

void DialogTest::Trigger(int command, const std::function<void(QDialog&)>& user) {
    // Shared with the timer, which runs inside the dialog's own event loop.
    auto worked = std::make_shared<bool>(!user);
    if (user) {
        QTimer::singleShot(0, [worked, user, command] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                ADD_FAILURE() << "command " << command << " opened no dialog";
                return;
            }
            user(*dialog);
            *worked = true;
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog of command " << command << " was left open";
                dialog->reject();
            }
        });
    }
    theApp.Commands().UpdateAll();
    QAction* action = theApp.Commands().Action(command);
    ASSERT_NE(action, nullptr);
    action->trigger();
    EXPECT_TRUE(*worked) << "command " << command << " opened no modal dialog";
}

void DialogTest::ProcessDeferred() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void DialogTest::ClickButton(QWidget& dialog, int id) {
    auto* button = dialog.findChild<QPushButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << "no button " << id;
    QTest::mouseClick(button, Qt::LeftButton);
}
