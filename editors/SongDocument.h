#pragma once
// The song document: moves the shared song data to and from the ".vrl" file, carries the one
// modified flag for all of it and the song's history of changes. The flag follows the
// history: the song is unmodified exactly when the history stands where the song was saved,
// opened or made.

#include "platform/ui/Document.h"

#include <QUndoStack>

class SongEditor;

class SongDocument : public platform::Document {
    Q_OBJECT
public:
    // The history is emptied as it goes, with nobody told any more.
    ~SongDocument() override;

    // SerializeAll, storing or loading.
    void Serialize(platform::Archive& archive) override;
    // Title "新規".
    bool OnNewDocument() override;
    // Reads the file; the title becomes its file name.
    bool OnOpenDocument(const QString& path) override;
    // Closes the song window, every pattern window, empties the song data and the pattern list.
    void OnCloseDocument() override;

    // Modified when the history's current step is not the saved one.
    bool IsModified() const override;
    // Cleared: the history's current step becomes the saved one. Set: no step of the history
    // is the saved one any more.
    void SetModifiedFlag(bool modified = true) override;

    // The song editor (the first view), or nullptr.
    SongEditor* GetSongView() const;
    // The song's undo history; a new or opened song starts with an empty one.
    QUndoStack& History() { return history_; }
    const QUndoStack& History() const { return history_; }

private:
    QUndoStack history_;
};
