#pragma once
// Document template: makes documents of one kind, each with its view in a child frame of the
// main window, and keeps them in creation order.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class ChildFrame;
class Document;
struct DocumentFileRead;
class MdiFrame;
class View;

class DocTemplate {
public:
    struct Factories {
        std::function<std::unique_ptr<Document>()> document;
        std::function<ChildFrame*()> frame;
        std::function<View*()> view;
    };

    // `docString` is "title\nname\ntype\nfilter\n.ext\n..." (lines separated by '\n').
    DocTemplate(Factories factories, const QString& docString);
    ~DocTemplate();

    // Creates a document with its framed view in the main window's MDI area. Without a path
    // the document's new step runs; with one, its open step gets `path` unchanged and the
    // document takes it as its path, which goes into the recent-file list when
    // `addToRecentFiles`. Returns nullptr (and leaves nothing behind) when the step fails.
    Document* OpenDocumentFile(const std::optional<QString>& path, bool makeVisible = true,
                               bool addToRecentFiles = true);
    // The same for the file `read` (ReadDocumentFile), whose contents the caller has put where
    // the document shows them: the open step takes the read and does not read the file again.
    Document* OpenReadDocumentFile(const DocumentFileRead& read, bool addToRecentFiles = true);
    // The same for `document`, made by the caller instead of the factory, through its new
    // step; shown.
    Document* OpenNewDocument(std::unique_ptr<Document> document);

    // Documents in creation order.
    std::vector<Document*> Documents() const;
    bool SaveAllModified();
    void CloseAllDocuments();

    // "ドラムパターンファイル(*.vrl)" and "vrl" from the document string.
    QString FilterText() const;
    QString DefaultExtension() const;

private:
    friend class Document;
    // Hands the document over for deferred deletion.
    void RemoveDocument(Document* document);
    Document* Open(std::unique_ptr<Document> made, const std::optional<QString>& path,
                   bool makeVisible, bool addToRecentFiles);

    Factories factories_;
    QStringList docStrings_;
    std::vector<std::unique_ptr<Document>> documents_;
};

} // namespace platform
