// Runs the command-line front end on arbitrary arguments and an arbitrary song file inside a
// scratch folder. Whatever the arguments, the song file is never changed, a failure leaves no
// file behind and says why in one "vorrel: " message, and an export that succeeds leaves one
// well-formed MIDI file.
//
// The input is "ARGUMENTS\0SONG": the arguments after the program name, one per line, then the
// bytes of the song file "song.vrl" (no song file when the input holds no '\0'). Operands name
// files in the scratch folder. Arguments that would play the song (sound on the configured
// output) or render it (seconds of synthesis each) are not run.

#include "fuzz/FuzzArchive.h"
#include "program/CommandLine.h"
#include "tests/platform/io/ByteFixtures.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fuzz::Bytes;
using fuzz::Check;

constexpr std::string_view kSongName = "song.vrl";
constexpr std::string_view kOptions[] = {"--help",        "-h",           "--version",
                                         "--export-midi", "--render-wav", "--play"};

struct Invocation {
    std::vector<std::string> arguments;
    std::optional<Bytes> song;
};

Invocation Parse(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* const end = data + size;
    const std::uint8_t* const header = std::find(data, end, '\0');
    Invocation invocation;
    if (header != end) {
        invocation.song = Bytes(header + 1, end);
    }
    std::istringstream lines(std::string(data, header));
    for (std::string line; std::getline(lines, line);) {
        invocation.arguments.push_back(line);
    }
    return invocation;
}

// Only names inside the scratch folder: an argument with a '/' could name any file.
bool StaysInFolder(const std::vector<std::string>& arguments) {
    return std::none_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
        return argument.find('/') != std::string::npos;
    });
}

bool PlaysOrRenders(const std::vector<std::string>& arguments) {
    return (arguments.size() == 2 && arguments[0] == "--play") ||
           (arguments.size() == 3 &&
            (arguments[0] == "--render" || arguments[0] == "--render-wav"));
}

bool IsOption(const std::vector<std::string>& arguments) {
    return !arguments.empty() &&
           std::find(std::begin(kOptions), std::end(kOptions), arguments[0]) != std::end(kOptions);
}

void EmptyFolder(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        fs::remove_all(entry.path());
    }
}

struct Result {
    std::optional<int> exitCode;
    std::string out;
    std::string err;
};

// The option, then the operands as paths in `folder`.
Result Run(const std::vector<std::string>& arguments, const fs::path& folder) {
    std::vector<std::string> argv = {"vorrel"};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        argv.push_back(i == 0 ? arguments[i] : (folder / arguments[i]).string());
    }
    std::vector<char*> pointers;
    for (std::string& argument : argv) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);

    std::ostringstream out;
    std::ostringstream err;
    std::streambuf* const savedOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* const savedErr = std::cerr.rdbuf(err.rdbuf());
    Result result;
    const std::variant<int, WindowStart> outcome =
        RunCommandLine(static_cast<int>(argv.size()), pointers.data());
    if (const int* exitCode = std::get_if<int>(&outcome)) {
        result.exitCode = *exitCode;
    }
    std::cout.rdbuf(savedOut);
    std::cerr.rdbuf(savedErr);
    result.out = out.str();
    result.err = err.str();
    return result;
}

std::uint32_t BigEndian32(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
           bytes[at + 3];
}

// A format-0 header chunk, then one track chunk that runs exactly to the end of the file.
bool IsMidiFile(const Bytes& bytes) {
    const Bytes header = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    const std::size_t trackStart = 22;
    return bytes.size() >= trackStart && std::equal(header.begin(), header.end(), bytes.begin()) &&
           std::equal(bytes.begin() + 14, bytes.begin() + 18, "MTrk") &&
           BigEndian32(bytes, 18) == bytes.size() - trackStart;
}

// Nothing printed for arguments left to the window, standard output only for the list of
// options and the version, and a failure says why in a message of its own.
void CheckMessages(const std::vector<std::string>& arguments, const Result& result) {
    if (!result.exitCode) {
        Check(result.out.empty() && result.err.empty());
        return;
    }
    const int exitCode = *result.exitCode;
    Check(exitCode == 0 || exitCode == 1 || exitCode == 2);
    Check(exitCode == 0 ? result.err.empty() : result.err.starts_with("vorrel: "));
    const bool informs = exitCode == 0 && (arguments[0] == "--help" || arguments[0] == "-h" ||
                                           arguments[0] == "--version");
    Check(result.out.empty() != informs);
}

bool Exported(const std::vector<std::string>& arguments, const Result& result) {
    return result.exitCode == 0 && arguments[0] == "--export-midi";
}

// The files the folder must hold afterwards: the song, and what an export that succeeded wrote.
std::vector<std::string> ExpectedNames(const Invocation& invocation, const Result& result) {
    std::set<std::string> names;
    if (invocation.song) {
        names.insert(std::string(kSongName));
    }
    if (Exported(invocation.arguments, result)) {
        names.insert(invocation.arguments[2]);
    }
    return {names.begin(), names.end()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fixtures::ScratchFolder folder;
    const Invocation invocation = Parse(data, size);
    const std::vector<std::string>& arguments = invocation.arguments;
    if (!StaysInFolder(arguments) || PlaysOrRenders(arguments)) {
        return 0;
    }
    EmptyFolder(folder.Path());
    const fs::path song = folder / std::string(kSongName);
    if (invocation.song) {
        fixtures::WriteFile(song, *invocation.song);
    }

    const Result result = Run(arguments, folder.Path());

    // The program's own options end without a window; a song name alone goes to the window.
    if (IsOption(arguments)) {
        Check(result.exitCode.has_value());
    }
    if (arguments.size() == 1 && !arguments[0].starts_with('-')) {
        Check(!result.exitCode.has_value());
    }
    CheckMessages(arguments, result);
    if (invocation.song) {
        Check(fixtures::ReadFile(song) == *invocation.song);
    }
    Check(folder.Names() == ExpectedNames(invocation, result));
    if (Exported(arguments, result)) {
        Check(IsMidiFile(fixtures::ReadFile(folder / arguments[2])));
    }
    return 0;
}
