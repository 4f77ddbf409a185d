/*
 * Answers file requests with either an installed handler or a Qt dialog. RunFileDialog fills in
 * the folder beforehand and the filter afterwards, so both routes follow the same rules. The
 * handler and the last folder are shared across the whole process.
 */
#include "platform/ui/FileDialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace platform {
namespace {

FileDialogHandler& Handler() {
    static FileDialogHandler handler;
    return handler;
}

// The folder of the last file chosen in a file dialog of this run.
QString& LastFolder() {
    static QString folder;
    return folder;
}

std::optional<FileDialogAnswer> AskUser(QWidget* parent, const FileDialogRequest& request) {
    QFileDialog dialog(parent, QString(), request.folder);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (request.mode == FileDialogRequest::Mode::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.selectFile(request.initialName);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return FileDialogAnswer(dialog.selectedFiles().front(), dialog.selectedNameFilter());
}

// The first of the filters of `filter`.
QString FirstFilter(const QString& filter) {
    // For "A(*.a);;B(*.b)" this gives "A(*.a)"; a text without a separator comes back whole.
    return filter.section(QStringLiteral(";;"), 0, 0);
}

} // namespace

std::optional<FileDialogAnswer> RunFileDialog(QWidget* parent, const FileDialogRequest& request) {
    // Works on a copy, because the caller's request is const and its empty folder has to be
    // replaced.
    FileDialogRequest placed = request;
    if (placed.folder.isEmpty()) {
        placed.folder = LastFolder();
    }
    std::optional<FileDialogAnswer> chosen =
        Handler() ? Handler()(placed) : AskUser(parent, placed);
    if (chosen) {
        // Cancelling skips this, so the remembered folder is still that of the last accepted
        // choice.
        LastFolder() = FolderOf(chosen->path);
        // Covers a handler that answered with a path alone.
        if (chosen->filter.isEmpty()) {
            chosen->filter = FirstFilter(request.filter);
        }
    }
    return chosen;
}

QString FolderOf(const QString& path) {
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

void SetFileDialogHandler(FileDialogHandler handler) {
    Handler() = std::move(handler);
}

} // namespace platform
