/*
 * Turns an error number, or an exception reduced to one, into the sentence for the user. Only the
 * number 0 leads on to a look at the path itself, because then no system call has explained the
 * failure.
 */
#include "platform/io/ReadFailure.h"

#include "platform/io/Archive.h"

#include <cerrno>
#include <new>
#include <system_error>

namespace platform {

std::string ReadFailureReason(const std::filesystem::path& path, int errorNumber) {
    switch (errorNumber) {
    case 0:
        // No call failed, so the checks after the switch tell a folder or a device from a regular
        // file with unsuitable contents.
        break;
    case ENOENT:
    case ENOTDIR:
        return "ファイルが見つかりません。";
    case EACCES:
    case EPERM:
        return "読み込みの許可がありません。";
    case EISDIR:
        return "フォルダです。";
    case ELOOP:
        return "シンボリックリンクが循環しています。";
    case ENAMETOOLONG:
        return "ファイル名が長すぎます。";
    case ENOMEM:
        return "メモリが足りません。";
    default:
        return "読み込めません。";
    }
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!error && std::filesystem::is_directory(status)) {
        return "フォルダです。";
    }
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return "通常のファイルではありません。";
    }
    return "壊れているかVorrelの曲ではありません。";
}

std::string ReadFailureReason(const std::filesystem::path& path, const std::exception& failure) {
    if (const auto* archive = dynamic_cast<const ArchiveError*>(&failure)) {
        return ReadFailureReason(path, archive->ErrorNumber());
    }
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) {
        return ReadFailureReason(path, ENOMEM);
    }
    // EIO has no case of its own, so any other exception gets the general sentence of the default
    // case.
    return ReadFailureReason(path, EIO);
}

} // namespace platform
