#pragma once
// Document base of the document/view layer: new, open, save and close steps, a title, a
// modified flag and the save-modified question. A document is owned by its template; its views
// live in child frames of the main window.

#include "platform/io/FileStamp.h"
#include "platform/ui/Command.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

class Archive;
class ChildFrame;
class DocTemplate;
class View;

// A document file read ahead of its document's open (ReadDocumentFile): its path, and its stamp
// as it was before the read.
struct DocumentFileRead {
    QString path;
    std::optional<FileStamp> stamp;
};

class Document : public QObject, public CommandTarget {
    Q_OBJECT
public:
    Document();
    ~Document() override;

    // Steps run by the template and the commands; each returns false when it failed.
    // New: clears the path and the modified flag.
    virtual bool OnNewDocument();
    // Open: reads `path` through Serialize with a loading archive (ReadDocumentFile), or, when
    // the template opens a file read ahead (DocTemplate::OpenReadDocumentFile), takes that read
    // and reads nothing. Clears the modified flag on success.
    virtual bool OnOpenDocument(const QString& path);
    // Save: writes `path` through Serialize with a storing archive into a temporary file that
    // replaces `path` only when complete; a failure is reported, its reason on the message's
    // second line, and leaves the old file.
    // Clears the modified flag on success.
    virtual bool OnSaveDocument(const QString& path);
    // Close: destroys every frame showing the document, then the document itself (deferred to
    // the event loop, so the caller may finish its work).
    virtual void OnCloseDocument();
    virtual void Serialize(Archive& archive);

    virtual void SetTitle(const QString& title);
    QString GetTitle() const { return title_; }
    // The title as the captions show it: with "*" after it while the document is modified.
    QString DisplayTitle() const;
    QString GetPathName() const { return pathName_; }
    // Makes `path` absolute, takes it as the document's path, sets the title to its file name
    // and offers it to the application's recent-file list when `addToRecentFiles`.
    void SetPathName(const QString& path, bool addToRecentFiles = true);

    // Makes the document, just opened from a recovery copy, the unsaved work it was: its file
    // `path` (empty: a document without one, titled `title`) as the file on disk is now, and
    // modified.
    void TakeRecoveredWork(const QString& path, const QString& title);

    virtual bool IsModified() const { return modified_; }
    // Sets the flag and the captions' mark. A document that overrides IsModified has its mark
    // brought up to date by the application's update pass (Application::RefreshTitles).
    virtual void SetModifiedFlag(bool modified = true);

    // Asks whether the document may close: first every view ends the edit it still has open
    // (EndPendingEdit), then a modified document asks whether to save it: Yes saves (false
    // when the save fails or is cancelled), No discards, Cancel answers false. An unmodified
    // document answers true.
    virtual bool SaveModified();
    // Saves under the current path, or asks for one when there is none.
    bool DoFileSave();
    // Saves under `path` after every view ended its open edit; an empty `path` asks for a name.
    // With `replace` the saved name becomes the document's path and title. When `path` is the
    // document's own file and that file changed on disk since it was read or last saved here
    // (another copy of the program saved it, say), asks first: overwrite it, save under another
    // name, or cancel.
    bool DoSave(const QString& path, bool replace = true);

    DocTemplate* GetDocTemplate() const { return template_; }
    const std::vector<View*>& Views() const { return views_; }
    View* GetFirstView() const { return views_.empty() ? nullptr : views_.front(); }
    // Recomputes the captions of the frames showing this document and the main window's.
    void UpdateFrameTitles();
    // Every view ends an edit still open in it (text still being typed becomes data).
    void EndPendingEdits();

private:
    friend class DocTemplate;
    friend class View;
    void AddView(View* view);
    void RemoveView(View* view);
    // The name the user gives in the save dialog; nothing when cancelled.
    std::optional<QString> AskSaveName() const;
    // Whether `target` is the document's file and no longer the version read or saved here.
    bool ChangedOnDisk(const QString& target) const;

    DocTemplate* template_ = nullptr;
    std::vector<View*> views_;
    QString title_;
    QString pathName_;
    bool modified_ = false;
    bool closing_ = false;
    std::optional<FileStamp> diskStamp_;        // of the file as read or last saved here
    std::optional<DocumentFileRead> readAhead_; // for the open step the template runs next
};

// Reads the document file `path` through `read` with a loading archive; a file of length zero
// is not read (`read` is not called). A failure is reported in a message box
// ("name を開けませんでした。", its reason on the second line) and answers nothing. An open
// reads this way before it gives up what is open, and hands the answer to the document's open
// step.
std::optional<DocumentFileRead> ReadDocumentFile(const QString& path,
                                                 const std::function<void(Archive&)>& read);

} // namespace platform
