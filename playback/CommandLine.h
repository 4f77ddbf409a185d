#pragma once
// The options that need no window, handled before any window is made:
//   --export-midi SONG.vrl OUT.mid   the MIDI file the export command would write
//   --render-wav SONG.vrl OUT.wav    the song rendered offline through the built-in synth
//   --play SONG.vrl                  the song on the configured output; Ctrl+C stops it
//   --help                           the list of options
// Errors print one line on standard error, with the reason a file could not be written, and give
// a nonzero exit code. An output that is the song file itself (under any name) is refused.

#include <optional>

// Main thread, before anything else. The exit code when `argv` asks for one of the options
// above; std::nullopt for anything else (no argument, a song file to open in the window,
// options of the window system), and the program goes on to start its window.
std::optional<int> RunCommandLine(int argc, char** argv);
