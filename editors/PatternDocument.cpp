/*
 * Ties one pattern of the song model to a document so that its window can play and clear it. The
 * pattern comes from the constructor or, if that was null, from OnNewDocument, which has to
 * succeed before a command uses pattern_. Storing does nothing here.
 */
#include "editors/PatternDocument.h"

#include "editors/EditorHost.h"
#include "editors/PatternEditor.h"
#include "model/SongModel.h"
#include "platform/ui/MessageBox.h"
#include "playback/PlayThread.h"

#include <utility>

PatternDocument::PatternDocument(SongModel& model, PatternPtr pattern)
    : model_(model), pattern_(std::move(pattern)) {}

PatternDocument::~PatternDocument() = default;

bool PatternDocument::OnNewDocument() {
    if (!platform::Document::OnNewDocument()) {
        return false;
    }
    // A pattern given to the constructor is shown as it is; only a null one makes the model add a
    // new one. If that yields none, opening fails.
    if (!pattern_) {
        pattern_ = model_.AddPattern();
    }
    if (!pattern_) {
        return false;
    }
    SetTitle(QString::fromStdString(pattern_->GetName()));
    return true;
}

bool PatternDocument::OnSaveDocument(const QString&) {
    return false;
}

void PatternDocument::Serialize(platform::Archive&) {}

bool PatternDocument::OnCommand(int id) {
    switch (id) {
    case ID_PLAY:
        OnPlay();
        return true;
    case ID_CLEAR:
        OnClear();
        return true;
    default:
        return platform::Document::OnCommand(id);
    }
}

PatternEditor* PatternDocument::GetPatternView() const {
    // Gives nullptr when there is no view or the first one is of another type.
    return qobject_cast<PatternEditor*>(GetFirstView());
}

void PatternDocument::OnPlay() {
    PlayPatternOfWindow(GetPlayThread(), pattern_, EditorHost::Get().GetPlayListener());
}

void PatternDocument::OnClear() {
    if (platform::MessageBox(GetPatternView(), "パターンをクリアします。よろしいですか？",
                             platform::MessageButtons::OkCancel, platform::MessageIcon::Question,
                             platform::MessageResult::Cancel) == platform::MessageResult::Ok) {
        // Reached only on OK; any other answer leaves the pattern as it was.
        model_.ClearPattern(*pattern_);
    }
}
