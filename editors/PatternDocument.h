#pragma once
// The document of a pattern window: refers to one registered pattern, which it edits through
// the song model. It never holds data of its own and is never modified itself: every edit
// marks the song modified, and saving saves the song. User-interface thread only.

#include "platform/ui/Document.h"
#include "songdata/PatternRegistry.h"

class PatternEditor;
class SongModel;

class PatternDocument : public platform::Document {
    Q_OBJECT
public:
    // Commands of the pattern window's buttons.
    static constexpr int ID_PLAY = 1002;
    static constexpr int ID_CLEAR = 1003;

    // The window of `pattern`; without one, the new step adds a pattern.
    explicit PatternDocument(SongModel& model, PatternPtr pattern = nullptr);
    ~PatternDocument() override;

    // Adds a new pattern (smallest free id, "Drum Pattern", division 16) unless the document
    // was made for one; the title is the pattern's name.
    bool OnNewDocument() override;
    // Writes nothing and fails: the song document is what is saved.
    bool OnSaveDocument(const QString& path) override;
    void Serialize(platform::Archive& archive) override;

    // PLAY, CLEAR, and save / save as passed on to the application.
    bool OnCommand(int id) override;

    // The pattern shown; owned by the registry.
    const PatternPtr& GetPattern() const { return pattern_; }
    PatternEditor* GetPatternView() const;
    SongModel& Model() const { return model_; }

private:
    void OnPlay();
    void OnClear();

    SongModel& model_;
    PatternPtr pattern_;
};
