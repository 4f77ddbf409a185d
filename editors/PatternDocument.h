#pragma once
// The document of a pattern window: refers to one registered pattern and edits it in place.
// It never holds data of its own and is never modified itself: every edit marks the song
// document modified, and saving saves the song. User-interface thread only.

#include "platform/ui/Document.h"
#include "songdata/PatternRegistry.h"

class PatternEditor;

class PatternDocument : public platform::Document {
    Q_OBJECT
public:
    // Commands of the pattern window's buttons.
    static constexpr int ID_PLAY = 1002;
    static constexpr int ID_CLEAR = 1003;

    PatternDocument();
    ~PatternDocument() override;

    // A new registered pattern (smallest free id, "Drum Pattern", division 16).
    bool OnNewDocument() override;
    // `path` is the pattern id in decimal.
    bool OnOpenDocument(const QString& path) override;
    // Writes nothing and fails: the song document is what is saved.
    bool OnSaveDocument(const QString& path) override;
    void Serialize(platform::Archive& archive) override;

    // PLAY, CLEAR, and save / save as passed on to the application.
    bool OnCommand(int id) override;

    // The pattern shown; owned by the registry.
    const PatternPtr& GetPattern() const { return measure_; }
    PatternEditor* GetPatternView() const;

private:
    void OnPlay();
    void OnClear();

    PatternPtr measure_;
};
