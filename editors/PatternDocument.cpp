#include "editors/PatternDocument.h"

#include "dialogs/LeadingDecimal.h"
#include "editors/EditorHost.h"
#include "editors/PatternEditor.h"
#include "editors/SongHistory.h"
#include "platform/ui/MessageBox.h"
#include "playback/PlayThread.h"

PatternDocument::PatternDocument() = default;

PatternDocument::~PatternDocument() = default;

bool PatternDocument::OnNewDocument() {
    if (!platform::Document::OnNewDocument()) {
        return false;
    }
    measure_ = GetPatternRegistry().CreatePattern();
    if (!measure_) {
        return false;
    }
    EditorHost::Get().RefreshPatternList();
    EditorHost::Get().RecordSongChange(
        std::make_unique<PatternPresenceChange>(QStringLiteral("パターンの追加"), measure_, true));
    return true;
}

bool PatternDocument::OnOpenDocument(const QString& path) {
    measure_ = GetPatternRegistry().FindPattern(LeadingDecimal(path));
    if (!measure_) {
        return false;
    }
    SetTitle(QString::fromStdString(measure_->GetName()));
    EditorHost::Get().RefreshPatternList();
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
    return qobject_cast<PatternEditor*>(GetFirstView());
}

void PatternDocument::OnPlay() {
    PlayPatternOfWindow(GetPlayThread(), measure_, EditorHost::Get().GetPlayListener());
}

void PatternDocument::OnClear() {
    PatternEditor* view = GetPatternView();
    if (platform::MessageBox(view, "パターンをクリアします。よろしいですか？",
                             platform::MessageButtons::OkCancel, platform::MessageIcon::Question,
                             platform::MessageResult::Cancel) != platform::MessageResult::Ok) {
        return;
    }
    if (measure_->HitCount() == 0) {
        return; // nothing to clear, no step in the history
    }
    const Pattern before = *measure_;
    measure_->ClearAllSlots();
    if (view) {
        view->ShowPatternCells();
        view->repaint();
    }
    EditorHost::Get().RecordSongChange(
        std::make_unique<PatternChange>(QStringLiteral("パターンのクリア"), before, *measure_));
}
