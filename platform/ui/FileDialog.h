#pragma once
// The file-open and file-save dialogs, answerable by a scripted handler in tests.

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace platform {

struct FileDialogRequest {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    // Qt filter text, e.g. "ドラムパターンファイル(*.vrl)"; several are separated by ";;", the
    // first chosen when the dialog opens.
    QString filter;
    // Appended when the typed name has no extension, without the dot: "vrl", "mid".
    QString defaultSuffix;
    // Proposed file name (save dialogs).
    QString initialName;
    // The folder the dialog opens in; empty for the folder of the last file chosen in a file
    // dialog (none yet: the working folder).
    QString folder;
};

struct FileDialogAnswer {
    // A handler's answer of a path alone keeps the first filter.
    FileDialogAnswer(QString chosenPath, QString chosenFilter = QString())
        : path(std::move(chosenPath)), filter(std::move(chosenFilter)) {}

    QString path;
    // The one of the request's filters the user chose.
    QString filter;
};

// The chosen path and filter, or nothing when the user cancelled. Save dialogs ask before an
// existing file is replaced. The handler of SetFileDialogHandler sees the request with its
// folder filled in.
std::optional<FileDialogAnswer> RunFileDialog(QWidget* parent, const FileDialogRequest& request);

// The folder of `path` (a file), or empty when `path` is empty.
QString FolderOf(const QString& path);

using FileDialogHandler = std::function<std::optional<FileDialogAnswer>(const FileDialogRequest&)>;
// Replaces the dialog by `handler` (tests); an empty handler restores the real dialog.
void SetFileDialogHandler(FileDialogHandler handler);

} // namespace platform
