/*
 * Supplies the file tests with expected bytes and with a place on disk to work in. Small builders
 * make byte vectors, StoredBytes captures what a callable writes into an Archive, and the read and
 * write helpers move such vectors to and from files. The text helpers go through the byte helpers,
 * which open files in binary mode, so line ends arrive as they were written. ScratchFolder owns
 * its folder for as long as the object lives.
 */
#pragma once
// Helpers shared by the file tests: byte fixtures written as hex, and a scratch folder.

#include "platform/io/Archive.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

// "09 00 00 00 31" -> {0x09, 0x00, 0x00, 0x00, 0x31}; blanks between bytes are ignored.
inline Bytes Hex(const std::string& text) {
    Bytes bytes;
    std::istringstream in(text);
    std::string byte;
    while (in >> byte) {
        // Each token has to be one byte: the cast keeps the low eight bits, so "ABCD" would give
        // just CD. A token that does not start as a hex number makes stoul throw.
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
    }
    return bytes;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// `count` copies of `part`.
inline Bytes Repeat(const Bytes& part, int count) {
    Bytes all;
    for (int i = 0; i < count; ++i) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

inline Bytes Int32(std::int32_t value) {
    // Shifting the unsigned value gives the two's complement bytes of a negative number: -2
    // becomes FE FF FF FF.
    const auto bits = static_cast<std::uint32_t>(value);
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

// The bytes `write` stores into a byte archive.
template <typename Write> Bytes StoredBytes(Write write) {
    platform::Archive archive = platform::Archive::StoreToBytes();
    write(archive);
    return archive.Bytes();
}

inline Bytes ReadFile(const std::filesystem::path& path) {
    // A file that cannot be opened reads as empty, the same as an empty file.
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    // The stream closes on return, so the bytes can be read back straight afterwards.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadText(const std::filesystem::path& path) {
    const Bytes bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
    WriteFile(path, Bytes(text.begin(), text.end()));
}

// A fresh empty folder under the system's temporary folder, removed with its content.
class ScratchFolder {
public:
    ScratchFolder() {
        // The process id and a random number keep apart the folders of test programs running at
        // the same time and of several objects in one program.
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("vorrel-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // The overload with an error code does not report a failed removal by an exception, which
        // would end the program if it left a destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Names of the entries in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        // The directory iterator promises no order, and the tests compare with fixed lists.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path_;
};

} // namespace fixtures
