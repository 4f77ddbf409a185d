#include "platform/io/Paths.h"

#include <system_error>

namespace platform {

std::filesystem::path ProgramFilePath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

std::filesystem::path ProgramFolder() {
    return ProgramFilePath().parent_path();
}

std::string FileNamePart(const std::filesystem::path& path) {
    return path.filename().string();
}

bool PathExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace platform
