#pragma once
// The running program for every suite that works in it, started the same way for all: the way a
// user's start does (VorrelApp::Start), from a program file in a portable program folder.
// Suites that share one program for all their tests link RunningProgramOnce.cpp; suites that
// start it per test with arguments call StartProgram and EndProgram themselves.

#include <QStringList>
#include <filesystem>
#include <functional>

class QDialog;

// Starts the program from the program file `program` with the command-line `arguments` and
// lets the start's posted events run; false when start-up failed.
bool StartProgram(const std::filesystem::path& program, const QStringList& arguments = {});
// Ends the program as the framework does after the message loop.
void EndProgram();

// The folder of the program that RunningProgramOnce.cpp starts, holding the program file,
// "preset" and the settings file.
std::filesystem::path RunningProgramFolder();

// Runs command `command` as the user's menu choice does (after the update rule). With `user`,
// the command must open a modal dialog, which `user` works and must close.
void TriggerCommand(int command, const std::function<void(QDialog&)>& user = {});

// Throws the current song away unasked and makes a new empty one, as 新規データ does.
void StartFreshSong();
