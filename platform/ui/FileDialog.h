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
    // Qt filter text, e.g. "ドラムパターンファイル(*.vrl)".
    QString filter;
    // Appended when the typed name has no extension, without the dot: "vrl", "mid".
    QString defaultSuffix;
    // Proposed file name (save dialogs).
    QString initialName;
};

// The chosen path, or nothing when the user cancelled. Save dialogs ask before an existing file
// is replaced.
std::optional<QString> RunFileDialog(QWidget* parent, const FileDialogRequest& request);

using FileDialogHandler = std::function<std::optional<QString>(const FileDialogRequest&)>;
// Replaces the dialog by `handler` (tests); an empty handler restores the real dialog.
void SetFileDialogHandler(FileDialogHandler handler);

} // namespace platform
