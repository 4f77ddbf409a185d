#pragma once
// The running program for every suite that works in it: linking RunningProgram.cpp starts the
// program once per test process the way a user's start does (CVorrelApp::Start, no
// arguments), in a temporary portable program folder with an empty "preset" folder and a
// settings file without the start-up solo; it ends after the last test.

#include <filesystem>
#include <functional>

class QDialog;

// The program's folder, holding the program file, "preset" and the settings file.
std::filesystem::path RunningProgramFolder();

// Runs command `command` as the user's menu choice does (after the update rule). With `user`,
// the command must open a modal dialog, which `user` works and must close.
void TriggerCommand(int command, const std::function<void(QDialog&)>& user = {});

// Throws the current song away unasked and makes a new empty one, as 新規データ does.
void StartFreshSong();
