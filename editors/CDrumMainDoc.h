#pragma once
// The song document: moves the shared song data to and from the ".vrl" file and carries the one
// modified flag for all of it.

#include "platform/ui/Document.h"

class CDrumMainView;

class CDrumMainDoc : public platform::Document {
    Q_OBJECT
public:
    CDrumMainDoc();

    // SerializeAll, storing or loading.
    void Serialize(platform::Archive& archive) override;
    // Title "新規".
    bool OnNewDocument() override;
    // Reads the file; the title becomes its file name.
    bool OnOpenDocument(const QString& path) override;
    // Closes the song window, every pattern window, empties the song data and the pattern list.
    void OnCloseDocument() override;

    // The song editor (the first view), or nullptr.
    CDrumMainView* GetSongView() const;
};
