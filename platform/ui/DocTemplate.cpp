/*
 * Builds a document together with its view and child frame, and owns the document until it closes.
 * The public opening methods lead to Open, which wires the three objects together, runs the
 * document's open or new step and takes everything down again when that step fails. The main
 * window must exist first, otherwise Open returns nullptr. On closing, the document itself calls
 * back into RemoveDocument.
 */
#include "platform/ui/DocTemplate.h"

#include "platform/ui/Application.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/Document.h"
#include "platform/ui/MdiFrame.h"
#include "platform/ui/View.h"

namespace platform {

DocTemplate::DocTemplate(Factories factories, const QString& docString)
    : factories_(std::move(factories)), docStrings_(docString.split(QLatin1Char('\n'))) {}

DocTemplate::~DocTemplate() = default;

Document* DocTemplate::OpenDocumentFile(const std::optional<QString>& path, bool makeVisible,
                                        bool addToRecentFiles) {
    return Open(factories_.document(), path, makeVisible, addToRecentFiles);
}

Document* DocTemplate::OpenReadDocumentFile(const DocumentFileRead& read, bool addToRecentFiles) {
    std::unique_ptr<Document> document = factories_.document();
    // Left for OnOpenDocument, which takes it out once and then skips reading the file.
    document->readAhead_ = read;
    return Open(std::move(document), read.path, true, addToRecentFiles);
}

Document* DocTemplate::OpenNewDocument(std::unique_ptr<Document> document) {
    return Open(std::move(document), std::nullopt, true, true);
}

Document* DocTemplate::Open(std::unique_ptr<Document> made, const std::optional<QString>& path,
                            bool makeVisible, bool addToRecentFiles) {
    Application* app = Application::Instance();
    MdiFrame* main = app == nullptr ? nullptr : app->GetMainWnd();
    if (main == nullptr) {
        return nullptr;
    }
    documents_.push_back(std::move(made));
    Document* document = documents_.back().get();
    document->template_ = this;

    ChildFrame* frame = factories_.frame();
    View* view = factories_.view();
    view->AttachDocument(document);
    frame->SetView(view);
    QRect geometry = main->NextChildGeometry();
    frame->PreCreateWindow(geometry);
    main->AddChildFrame(frame);
    frame->setGeometry(geometry);

    // The step runs with view and frame already attached, so captions can follow it. The path is
    // taken only after success, which keeps a file that failed to open from being added to the
    // recent-file list here.
    const bool ready = path ? document->OnOpenDocument(*path) : document->OnNewDocument();
    if (!ready) {
        // Nothing of a failed document stays: neither its frame nor the document.
        main->FrameClosing(frame);
        delete frame;
        std::erase_if(documents_,
                      [document](const auto& owned) { return owned.get() == document; });
        app->Commands().RequestUpdate();
        return nullptr;
    }
    if (path) {
        document->SetPathName(*path, addToRecentFiles);
    }
    frame->setWindowTitle(document->DisplayTitle());
    view->OnInitialUpdate();
    if (makeVisible) {
        main->MDIActivate(frame);
    }
    app->Commands().RequestUpdate();
    return document;
}

std::vector<Document*> DocTemplate::Documents() const {
    std::vector<Document*> documents;
    documents.reserve(documents_.size());
    for (const auto& document : documents_) {
        documents.push_back(document.get());
    }
    return documents;
}

bool DocTemplate::SaveAllModified() {
    for (Document* document : Documents()) {
        if (!document->SaveModified()) {
            return false;
        }
    }
    return true;
}

void DocTemplate::CloseAllDocuments() {
    // Documents returns a copy of the list; the loop needs one because OnCloseDocument erases the
    // entry from documents_ through RemoveDocument.
    for (Document* document : Documents()) {
        document->OnCloseDocument();
    }
}

QString DocTemplate::FilterText() const {
    return docStrings_.value(3);
}

QString DocTemplate::DefaultExtension() const {
    // Entry 4 counted from 0, so ".vrl" gives "vrl"; a document string with fewer lines gives an
    // empty extension.
    QString extension = docStrings_.value(4);
    if (extension.startsWith(QLatin1Char('.'))) {
        extension.remove(0, 1);
    }
    return extension;
}

void DocTemplate::RemoveDocument(Document* document) {
    const auto found =
        std::find_if(documents_.begin(), documents_.end(),
                     [document](const auto& owned) { return owned.get() == document; });
    if (found == documents_.end()) {
        return;
    }
    // The call comes from the document's own OnCloseDocument, which is still running, so deletion
    // waits for the event loop. The emptied entry goes at once, and Documents no longer lists the
    // document.
    found->release()->deleteLater();
    documents_.erase(found);
}

} // namespace platform
