/*
 * Carries a document through opening, editing, saving and closing, and keeps its path, modified
 * mark and disk stamp consistent with the file and the window captions. Reading and writing go
 * through Serialize, which a derived class fills in. DoSave is the full save: it ends pending
 * edits, checks the file for outside changes, asks for a name if needed, writes through
 * OnSaveDocument and then takes the new path and stamp. Closing detaches the views before their
 * frames are closed, and hands the document back to its template last.
 */
#include "platform/ui/Document.h"

#include "platform/io/Archive.h"
#include "platform/io/ReadFailure.h"
#include "platform/ui/Application.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/View.h"

#include <QFileInfo>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <new>
#include <string>
#include <utility>

namespace platform {
namespace {

std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

QWidget* ActiveMainWindow() {
    Application* app = Application::Instance();
    return app == nullptr ? nullptr : app->GetMainWnd();
}

bool IsEmptyRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) &&
           std::filesystem::file_size(path, error) == 0 && !error;
}

// "name を開けませんでした。" with `reason` on the second line.
void ReportOpenFailure(const QString& path, const std::string& reason) {
    MessageBox(ActiveMainWindow(),
               QStringLiteral("%1 を開けませんでした。\n%2")
                   .arg(QFileInfo(path).fileName(), QString::fromStdString(reason)),
               MessageButtons::Ok, MessageIcon::Warning);
}

} // namespace

std::optional<DocumentFileRead> ReadDocumentFile(const QString& path,
                                                 const std::function<void(Archive&)>& read) {
    const std::filesystem::path file = ToPath(path);
    // Taken first: a change made while reading counts as a change on disk.
    DocumentFileRead done{path, StampOf(file)};
    try {
        // An empty file counts as a successful read without `read` being called, so the document
        // keeps the contents it already had. A missing file is not a regular one and goes on to
        // the normal load.
        if (!IsEmptyRegularFile(file)) {
            Archive archive = Archive::LoadFromFile(file);
            read(archive);
        }
    } catch (const std::exception& failure) {
        // The user is told here, so callers treat an empty result as a failure already reported.
        ReportOpenFailure(path, ReadFailureReason(file, failure));
        return std::nullopt;
    }
    return done;
}

Document::Document() = default;

Document::~Document() {
    for (View* view : views_) {
        // A view may outlive its document, and must not keep a pointer to it.
        view->document_ = nullptr;
    }
}

bool Document::OnNewDocument() {
    pathName_.clear();
    diskStamp_.reset();
    SetModifiedFlag(false);
    return true;
}

bool Document::OnOpenDocument(const QString& path) {
    // Emptied as it is taken, so a read made ahead serves one open; a later open of this document
    // reads the file itself.
    std::optional<DocumentFileRead> read = std::exchange(readAhead_, std::nullopt);
    if (!read) {
        read = ReadDocumentFile(path, [this](Archive& archive) { Serialize(archive); });
    }
    if (!read) {
        return false;
    }
    diskStamp_ = read->stamp;
    SetModifiedFlag(false);
    return true;
}

bool Document::OnSaveDocument(const QString& path) {
    std::string reason;
    try {
        const SaveResult saved =
            SaveFileAtomically(ToPath(path), [this](Archive& archive) { Serialize(archive); });
        reason = saved.Reason();
    } catch (const std::bad_alloc&) {
        reason = SaveResult::SystemError(ENOMEM).Reason();
    } catch (const std::exception& failure) {
        reason = failure.what();
    }
    // An empty reason means success. After a failure the function leaves before the modified mark
    // is cleared and the recovery copy dropped, so the unsaved work stays marked and covered.
    if (!reason.empty()) {
        MessageBox(ActiveMainWindow(),
                   QStringLiteral("%1 を保存できませんでした。\n%2")
                       .arg(QFileInfo(path).fileName(), QString::fromStdString(reason)),
                   MessageButtons::Ok, MessageIcon::Warning);
        return false;
    }
    SetModifiedFlag(false);
    if (Application* app = Application::Instance()) {
        app->DropRecoveryCopy(this);
    }
    return true;
}

void Document::OnCloseDocument() {
    // Closing the frames below can lead back here, as a child frame closes its document on a close
    // request; the flag makes that second call do nothing. Unsaved changes are not asked about
    // here: SaveModified does that and has to run first.
    if (closing_) {
        return;
    }
    closing_ = true;
    if (Application* app = Application::Instance()) {
        app->DropRecoveryCopy(this);
    }
    // The frames are gathered first, because views_ is emptied before they close: a view that goes
    // with its frame then finds neither a document to reach nor a list being walked.
    std::vector<ChildFrame*> frames;
    for (View* view : views_) {
        if (ChildFrame* frame = view->GetParentFrame()) {
            frames.push_back(frame);
        }
        view->document_ = nullptr;
    }
    views_.clear();
    for (ChildFrame* frame : frames) {
        frame->closedByDocument_ = true;
        frame->close();
    }
    if (template_ != nullptr) {
        // Only schedules the deletion, so `this` stays valid for the rest of the function.
        template_->RemoveDocument(this);
    }
    if (Application* app = Application::Instance()) {
        if (MdiFrame* main = app->GetMainWnd()) {
            main->UpdateFrameTitle();
        }
        app->Commands().RequestUpdate();
    }
}

void Document::Serialize(Archive&) {}

void Document::SetTitle(const QString& title) {
    title_ = title;
    UpdateFrameTitles();
}

QString Document::DisplayTitle() const {
    // A modified "a.vrl" reads "a.vrl*"; title_ itself never holds the mark, so it can also serve
    // as a file name.
    return IsModified() ? title_ + QLatin1Char('*') : title_;
}

void Document::SetPathName(const QString& path, bool addToRecentFiles) {
    const QFileInfo info(path);
    // Kept absolute because ChangedOnDisk compares it with the absolute form of the save target.
    pathName_ = info.absoluteFilePath();
    SetTitle(info.fileName());
    if (addToRecentFiles) {
        if (Application* app = Application::Instance()) {
            app->AddToRecentFileList(pathName_);
        }
    }
}

void Document::TakeRecoveredWork(const QString& path, const QString& title) {
    if (path.isEmpty()) {
        pathName_.clear();
        SetTitle(title);
        diskStamp_.reset();
    } else {
        SetPathName(path);
        // The stamp is that of the file as it is now, so a later save asks about overwriting only
        // if the file changes after this point.
        diskStamp_ = StampOf(ToPath(pathName_));
    }
    SetModifiedFlag(true);
}

void Document::SetModifiedFlag(bool modified) {
    modified_ = modified;
    UpdateFrameTitles();
}

void Document::EndPendingEdits() {
    // A copy: ending an edit may show a message, during which the views could change.
    const std::vector<View*> views = views_;
    for (View* view : views) {
        view->EndPendingEdit();
    }
}

bool Document::SaveModified() {
    // Must precede the modified test, since finishing an edit can be what modifies the document.
    EndPendingEdits();
    if (!IsModified()) {
        return true;
    }
    const QString name = pathName_.isEmpty() ? title_ : QFileInfo(pathName_).fileName();
    switch (MessageBox(ActiveMainWindow(), QStringLiteral("%1 への変更を保存しますか？").arg(name),
                       MessageButtons::YesNoCancel, MessageIcon::Warning)) {
    case MessageResult::Yes:
        return DoFileSave();
    case MessageResult::No:
        // True means the caller may go on, not that anything was written: the document is still
        // modified after this answer.
        return true;
    default:
        return false;
    }
}

bool Document::DoFileSave() {
    // An untitled document has an empty path, which makes DoSave ask for a name.
    return DoSave(pathName_);
}

std::optional<QString> Document::AskSaveName() const {
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    if (template_ != nullptr) {
        request.filter = template_->FilterText();
        request.defaultSuffix = template_->DefaultExtension();
    }
    request.initialName = title_;
    request.folder = FolderOf(pathName_);
    // With the default "vrl", "Song" is offered as "Song.vrl", while "Song.bak" already has a
    // suffix and stays as it is.
    if (!request.defaultSuffix.isEmpty() && QFileInfo(title_).suffix().isEmpty()) {
        request.initialName += QLatin1Char('.') + request.defaultSuffix;
    }
    const std::optional<FileDialogAnswer> chosen = RunFileDialog(ActiveMainWindow(), request);
    if (!chosen) {
        return std::nullopt;
    }
    return chosen->path;
}

bool Document::ChangedOnDisk(const QString& target) const {
    // Only the document's own file was read before, so only that one can have changed behind it;
    // any other target answers false.
    if (pathName_.isEmpty() || QFileInfo(target).absoluteFilePath() != pathName_) {
        return false;
    }
    // Compared as optionals: when no stamp was held and the file exists now, that too counts as a
    // change.
    const std::optional<FileStamp> now = StampOf(ToPath(pathName_));
    // A file that is gone has nothing to lose.
    return now && now != diskStamp_;
}

bool Document::DoSave(const QString& path, bool replace) {
    // What is still being typed belongs to the file, however the save was asked for.
    EndPendingEdits();
    // Two empty states differ from here on: an empty string means that a name must still be asked
    // for, no value means that the user cancelled the dialog.
    std::optional<QString> target = path;
    if (ChangedOnDisk(path)) {
        switch (MessageBox(ActiveMainWindow(),
                           QStringLiteral("%1 は読み込んだ後に別のプログラムで変更されています。\n"
                                          "上書きしますか？")
                               .arg(QFileInfo(path).fileName()),
                           MessageButtons::OverwriteSaveAsCancel, MessageIcon::Warning,
                           MessageResult::Cancel)) {
        case MessageResult::Yes:
            break;
        case MessageResult::No:
            // The "save as" answer: the empty name leads to the file dialog below, and the changed
            // file is left alone unless it is chosen there.
            target = QString();
            break;
        default:
            return false;
        }
    }
    if (target->isEmpty()) {
        target = AskSaveName();
    }
    if (!target || !OnSaveDocument(*target)) {
        return false;
    }
    if (replace) {
        SetPathName(*target);
        // Taken again after the write, otherwise the next save would see this one as a change by
        // another program. Without `replace` the document keeps its former path and stamp.
        diskStamp_ = StampOf(ToPath(*target));
    }
    return true;
}

void Document::UpdateFrameTitles() {
    for (View* view : views_) {
        if (ChildFrame* frame = view->GetParentFrame()) {
            frame->setWindowTitle(DisplayTitle());
        }
    }
    if (Application* app = Application::Instance()) {
        if (MdiFrame* main = app->GetMainWnd()) {
            main->UpdateFrameTitle();
        }
    }
}

void Document::AddView(View* view) {
    views_.push_back(view);
}

void Document::RemoveView(View* view) {
    // Does nothing for a view that is no longer listed, as after OnCloseDocument has cleared the
    // list.
    std::erase(views_, view);
}

} // namespace platform
