#pragma once
// The command line, read before any window is made:
//   [--] [SONG.vrl]                  the window, with a new song or the one named
//   --export-midi SONG.vrl OUT.mid   the MIDI file the export command would write
//   --import-midi IN.mid OUT.vrl     the song the MIDI import makes of the file's drum part
//                                    (its first choices), with the import's report
//   --render [--bits 16|24] SONG.vrl OUT.wav|OUT.flac|OUT.ogg
//                                    the song rendered offline through the built-in synth
//                                    (also --render-wav); --bits for WAV and FLAC
//   --play SONG.vrl                  the song on the configured output, after a line on the
//                                    scheduling the play got; Ctrl+C stops it
//   -h, --help                       the list of options
//   --version                        the version
// "--" ends the options. The window system's own options (-platform NAME, -display HOST, ...)
// are kept for the window. Failures print one line on standard error, with the reason a file
// could not be written, and give exit code 1; an unknown option or a wrong number of files
// prints the usage too and gives exit code 2. An output that is the song file itself (under
// any name), or the MIDI file imported, is refused.

#include <optional>
#include <string>
#include <variant>
#include <vector>

// What the command line asks of the window.
struct WindowStart {
    // The program name and the window system's options, for the window system to read.
    std::vector<char*> windowSystemArguments;
    // The song to open; none for a new song.
    std::optional<std::string> song;
};

// Main thread, before anything else. Runs the options that need no window and gives their
// exit code (usage errors included); otherwise tells how to start the window.
std::variant<int, WindowStart> RunCommandLine(int argc, char** argv);
