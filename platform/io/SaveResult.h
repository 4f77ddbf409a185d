#pragma once
// The outcome of writing a file: success, or why the file could not be written, in the words
// the user is shown on the second line of the failure message.

#include <string>

namespace platform {

class [[nodiscard]] SaveResult {
public:
    // A file that was written.
    SaveResult() = default;
    // The system call that failed set `errorNumber` (an errno value).
    static SaveResult SystemError(int errorNumber);
    // The file exists and the user took the write permission away from it.
    static SaveResult ReadOnlyFile();
    // The text holds `character` (UTF-8), which the file's code page cannot hold.
    static SaveResult UnsavableCharacter(std::string character);
    // The file is the one being exported or rendered.
    static SaveResult SourceFile();
    // Something other than a regular file (a FIFO, a device) is where the file should be.
    static SaveResult NotARegularFile();

    explicit operator bool() const { return failure_ == Failure::None; }

    // One short Japanese sentence saying why the save failed; empty after success.
    std::string Reason() const;

private:
    enum class Failure {
        None,
        System,
        ReadOnlyFile,
        UnsavableCharacter,
        SourceFile,
        NotARegularFile
    };
    SaveResult(Failure failure, int errorNumber, std::string character)
        : failure_(failure), errorNumber_(errorNumber), character_(std::move(character)) {}

    Failure failure_ = Failure::None;
    int errorNumber_ = 0;
    std::string character_;
};

} // namespace platform
