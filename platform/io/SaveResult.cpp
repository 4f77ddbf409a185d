/*
 * Turns the outcome of a save into a value that callers test as a bool and, on failure, ask for a
 * Japanese sentence. Each factory stores a failure kind plus the one detail it needs, an errno
 * value or a character. Reason() builds the text only when asked, so later changes to errno don't
 * affect it.
 */
#include "platform/io/SaveResult.h"

#include <cerrno>
#include <system_error>

namespace platform {

SaveResult SaveResult::SystemError(int errorNumber) {
    // Even an errorNumber of 0 makes a failure here, because success is judged by the kind alone.
    return SaveResult(Failure::System, errorNumber, {});
}

SaveResult SaveResult::ReadOnlyFile() {
    return SaveResult(Failure::ReadOnlyFile, 0, {});
}

SaveResult SaveResult::UnsavableCharacter(std::string character) {
    return SaveResult(Failure::UnsavableCharacter, 0, std::move(character));
}

SaveResult SaveResult::SourceFile() {
    return SaveResult(Failure::SourceFile, 0, {});
}

SaveResult SaveResult::NotARegularFile() {
    return SaveResult(Failure::NotARegularFile, 0, {});
}

namespace {

// Our sentence for the common errors, the system's own text for the others.
std::string SystemReason(int errorNumber) {
    switch (errorNumber) {
    case EACCES:
    case EPERM:
        return "書き込みの許可がありません。";
    case EROFS:
        return "読み取り専用のファイルシステムです。";
    case ENOSPC:
    case EDQUOT:
        return "ディスクがいっぱいです。";
    case ENOENT:
    case ENOTDIR:
        return "保存先のフォルダがありません。";
    case ENAMETOOLONG:
        return "ファイル名が長すぎます。";
    case EISDIR:
        return "同じ名前のフォルダがあります。";
    case ELOOP:
        return "シンボリックリンクが循環しています。";
    case EFBIG:
        return "ファイルが大きすぎます。";
    default:
        // EIO, for example, ends up here; its text comes from the C++ library, so it need not be
        // Japanese.
        return std::error_code(errorNumber, std::generic_category()).message();
    }
}

} // namespace

std::string SaveResult::Reason() const {
    switch (failure_) {
    case Failure::None:
        return {};
    case Failure::System:
        return SystemReason(errorNumber_);
    case Failure::ReadOnlyFile:
        return "ファイルが読み取り専用になっています。";
    case Failure::UnsavableCharacter:
        return "「" + character_ + "」はファイルに保存できない文字です。";
    case Failure::SourceFile:
        return "書き出し元と同じファイルです。";
    case Failure::NotARegularFile:
        return "保存先が通常のファイルではありません。";
    }
    // Every enumerator returns above, so a new Failure without its own case would reach this and
    // give an empty reason, just as success does.
    return {};
}

} // namespace platform
