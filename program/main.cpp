// Vorrel: a drum-pattern sequencer.
#include "app/VorrelApp.h"
#include "platform/sound/SoundLibraries.h"
#include "program/CommandLine.h"
#include "program/WindowSystemStart.h"

int main(int argc, char** argv) {
    // Before any thread starts: readying the sound libraries sets an environment variable.
    platform::PrepareSoundLibraries();
    // Console tools and usage errors need no window.
    std::variant<int, WindowStart> outcome = RunCommandLine(argc, argv);
    if (const int* exitCode = std::get_if<int>(&outcome)) {
        return *exitCode;
    }
    WindowStart& start = std::get<WindowStart>(outcome);
    int windowArgc = static_cast<int>(start.windowSystemArguments.size());
    start.windowSystemArguments.push_back(nullptr);
    const std::unique_ptr<QApplication> application =
        StartWindowSystem(windowArgc, start.windowSystemArguments.data());
    QStringList songs;
    if (start.song) {
        songs << QString::fromLocal8Bit(*start.song);
    }
    return theApp.Run(songs);
}
