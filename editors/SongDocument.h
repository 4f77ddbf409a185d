#pragma once
// The song document: moves the shared song data to and from the ".vrl" file and carries the
// one modified flag for all of it. The flag follows the song model's history: the song is
// unmodified exactly when the history stands where the song was saved, opened or made.
// User-interface thread only.

#include "platform/ui/Document.h"

class SongEditor;
class SongModel;

class SongDocument : public platform::Document {
    Q_OBJECT
public:
    explicit SongDocument(SongModel& model);
    ~SongDocument() override;

    // SerializeAll, storing or loading.
    void Serialize(platform::Archive& archive) override;
    // Title "新規"; the history starts empty.
    bool OnNewDocument() override;
    // Reads the file; the title becomes its file name and the history starts empty.
    bool OnOpenDocument(const QString& path) override;
    // Closes the song window and empties the song data, once; the pattern windows close as
    // their patterns go.
    void OnCloseDocument() override;

    // Modified when the history's current step is not the saved one.
    bool IsModified() const override;
    // Cleared: the history's current step becomes the saved one. Set: no step of the history
    // is the saved one any more.
    void SetModifiedFlag(bool modified = true) override;

    // The song editor (the first view), or nullptr.
    SongEditor* GetSongView() const;
    SongModel& Model() const { return model_; }

private:
    SongModel& model_;
};
