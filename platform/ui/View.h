#pragma once
// View base: a widget showing one document inside a child frame. Form views lay their controls
// out from dialog units (DialogUnits) and can size their frame to the form.

#include "platform/ui/Command.h"
#include "platform/ui/Document.h"

#include <QPointer>
#include <QSize>
#include <QWidget>

namespace platform {

class ChildFrame;

class View : public QWidget, public CommandTarget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr);
    ~View() override;

    // The document shown; nullptr once it has been closed.
    Document* GetDocument() const { return document_; }
    ChildFrame* GetParentFrame() const;

    // Called once after the document's new or open step, before the frame is shown.
    virtual void OnInitialUpdate();
    // Called when this view's frame becomes (activate) or stops being the active child frame.
    virtual void OnActivateView(bool activate, View* activatedView, View* deactivatedView);
    // Ends an edit still open in the view, with the end it has when the user leaves it, so
    // that the document holds it before it is asked whether it may close. None by default.
    virtual void EndPendingEdit();

    // Size of the form in pixels (from its dialog-unit size); empty for views without a form.
    void SetFormSize(QSize size) { formSize_ = size; }
    QSize FormSize() const { return formSize_; }
    // Resizes the parent frame so that the view is exactly the form size; with `shrinkOnly`
    // the frame never grows.
    void ResizeParentToFit(bool shrinkOnly = true);

private:
    friend class DocTemplate;
    friend class Document;
    void AttachDocument(Document* document);

    QPointer<Document> document_;
    QSize formSize_;
};

} // namespace platform
