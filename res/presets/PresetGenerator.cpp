// Turns groove texts into pattern files at build time.
//
//   vorrel_presetgen --folder DIR SOURCE...   writes DIR/<name>.pat for every source
//   vorrel_presetgen --file OUT SOURCE        writes OUT from one source
//
// Any fault (unreadable source, bad groove, two grooves of one name, a name that is no plain file
// name, a failed write) prints one line on standard error and ends with exit code 1.

#include "res/presets/PresetText.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

class GeneratorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Pattern ReadSource(const std::filesystem::path& source) {
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        throw GeneratorError(source.string() + ": cannot be read");
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return ParsePresetText(text.str());
    } catch (const PresetTextError& error) {
        throw GeneratorError(source.string() + ": " + error.what());
    }
}

// A preset's file is "<name>.pat" inside the preset folder, so the name must stay a plain name.
bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos &&
           name.find_first_not_of('.') != std::string::npos && name.front() != ' ' &&
           name.back() != ' ';
}

void Write(const Pattern& measure, const std::filesystem::path& target,
           const std::filesystem::path& source) {
    if (!measure.SaveToFile(target)) {
        throw GeneratorError(source.string() + ": cannot write " + target.string());
    }
}

void WriteFolder(const std::filesystem::path& folder,
                 const std::vector<std::filesystem::path>& sources) {
    std::filesystem::create_directories(folder);
    std::set<std::string> names;
    for (const auto& source : sources) {
        const Pattern measure = ReadSource(source);
        const std::string name = measure.GetName();
        if (!IsPlainFileName(name)) {
            throw GeneratorError(source.string() + ": the name \"" + name +
                                 "\" cannot be a file name");
        }
        if (!names.insert(name).second) {
            throw GeneratorError(source.string() + ": another groove is already named \"" + name +
                                 "\"");
        }
        Write(measure, folder / (name + ".pat"), source);
    }
}

int Usage() {
    std::cerr << "usage: vorrel_presetgen --folder DIR SOURCE... | --file OUT SOURCE\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 3) {
        return Usage();
    }
    const std::vector<std::filesystem::path> sources(args.begin() + 2, args.end());
    try {
        if (args[0] == "--folder") {
            WriteFolder(args[1], sources);
        } else if (args[0] == "--file" && sources.size() == 1) {
            Write(ReadSource(sources[0]), args[1], sources[0]);
        } else {
            return Usage();
        }
    } catch (const std::exception& error) {
        std::cerr << "vorrel_presetgen: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
