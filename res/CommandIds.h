#pragma once
// Command ids of the main menu, the toolbar and the song window's buttons.

#include "platform/ui/Application.h"

namespace cmd {
constexpr int AddPattern = platform::stdcmd::FileNew;          // 57600
constexpr int Open = platform::stdcmd::FileOpen;               // 57601
constexpr int Save = platform::stdcmd::FileSave;               // 57603
constexpr int SaveAs = platform::stdcmd::FileSaveAs;           // 57604
constexpr int RecentFile = platform::stdcmd::RecentFileFirst;  // 57616..57619
constexpr int Exit = platform::stdcmd::AppExit;                // 57665
constexpr int WindowCascade = platform::stdcmd::WindowCascade; // 57650
constexpr int WindowTile = platform::stdcmd::WindowTile;       // 57651
constexpr int WindowArrange = platform::stdcmd::WindowArrange; // 57649
constexpr int About = 57664;
constexpr int PlayFromStart = 1013;
constexpr int PlayFromSelection = 1016;
constexpr int PatternList = 32772;
constexpr int NewData = 32774;
constexpr int Volume = 32776;
constexpr int Tempo = 32777;
constexpr int CopyPattern = 32782;
constexpr int Stop = 32783;
constexpr int DrumSet = 32784;
constexpr int SystemSettings = 32785;
constexpr int SongToFront = 32786;
constexpr int Close = 32787;
constexpr int ExportMidi = 32788;
constexpr int ExportAudio = 32789;
constexpr int Undo = 32790;
constexpr int Redo = 32791;
constexpr int InsertBar = 32792;
constexpr int DeleteBar = 32793;
constexpr int SoundOutput = 32794;
constexpr int ImportMidi = 32797;

// Entries of the recent-file list in the file menu (RecentFile onwards).
constexpr int RecentFileCount = 4;

// A checked command: plays keep looping until stopped.
constexpr int LoopPlayback = 32796;
} // namespace cmd
