#pragma once
// Why a file could not be read, in the words the user is shown on the second line of the
// failure message: one short Japanese sentence.

#include <exception>
#include <filesystem>
#include <string>

namespace platform {

// `errorNumber` is the errno of the system call that failed, 0 when the file was read but its
// data are not what they should be.
std::string ReadFailureReason(const std::filesystem::path& path, int errorNumber);
// The reason for what a read of `path` threw (an ArchiveError, a bad_alloc, ...).
std::string ReadFailureReason(const std::filesystem::path& path, const std::exception& failure);

} // namespace platform
