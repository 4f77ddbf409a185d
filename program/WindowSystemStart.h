#pragma once
// The window system, started for the window.

#include <QApplication>
#include <memory>

// Main thread, once. Makes the application object on `argc` and `argv` (the window system's
// options). When the window system cannot start (no display, a display that does not answer, no
// platform plugin), prints one line in the program's words instead of Qt's own text and ends
// the program with exit code 1; Qt's messages while it starts are shown only when it started.
std::unique_ptr<QApplication> StartWindowSystem(int& argc, char** argv);
