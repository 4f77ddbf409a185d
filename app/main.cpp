// Vorrel: a drum-pattern sequencer.
#include "app/CVorrelApp.h"
#include "playback/CommandLine.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Console tools that need no window.
    if (const std::optional<int> exitCode = RunCommandLine(argc, argv)) {
        return *exitCode;
    }
    QApplication application(argc, argv);
    return theApp.Run(QApplication::arguments().mid(1));
}
