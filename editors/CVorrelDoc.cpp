/*
 * Binds a pattern window to one pattern of the registry and carries out its PLAY and CLEAR
 * commands. A new document creates the pattern, an opened one looks it up, and the rest works on
 * the shared m_pMeasure. Changes to the song go to its history as records, made after the change
 * itself.
 */
#include "editors/CVorrelDoc.h"

#include "dialogs/LeadingDecimal.h"
#include "editors/CVorrelView.h"
#include "editors/EditorHost.h"
#include "editors/SongHistory.h"
#include "platform/ui/MessageBox.h"
#include "playback/PlayThread.h"

CVorrelDoc::CVorrelDoc() = default;

CVorrelDoc::~CVorrelDoc() = default;

bool CVorrelDoc::OnNewDocument() {
    if (!platform::Document::OnNewDocument()) {
        return false;
    }
    m_pMeasure = GetPatternFactory().CreatePattern();
    if (!m_pMeasure) {
        return false;
    }
    EditorHost::Get().RefreshPatternList();
    EditorHost::Get().RecordSongChange(std::make_unique<PatternPresenceChange>(
        QStringLiteral("パターンの追加"), m_pMeasure, true));
    return true;
}

// LeadingDecimal turns the path into the id to look up. With no pattern under that id the open
// fails and m_pMeasure is left null.
bool CVorrelDoc::OnOpenDocument(const QString& path) {
    m_pMeasure = GetPatternFactory().FindPattern(LeadingDecimal(path));
    if (!m_pMeasure) {
        return false;
    }
    SetTitle(QString::fromStdString(m_pMeasure->GetName()));
    EditorHost::Get().RefreshPatternList();
    return true;
}

bool CVorrelDoc::OnSaveDocument(const QString&) {
    return false;
}

void CVorrelDoc::Serialize(platform::Archive&) {}

bool CVorrelDoc::OnCommand(int id) {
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

CVorrelView* CVorrelDoc::GetPatternView() const {
    return qobject_cast<CVorrelView*>(GetFirstView());
}

void CVorrelDoc::OnPlay() {
    PlayPatternOfWindow(GetPlayThread(), m_pMeasure, EditorHost::Get().GetPlayListener());
}

void CVorrelDoc::OnClear() {
    // Without a view the question has no parent widget and the redraw below is skipped.
    CVorrelView* view = GetPatternView();
    if (platform::MessageBox(view, "パターンをクリアします。よろしいですか？",
                             platform::MessageButtons::OkCancel, platform::MessageIcon::Question,
                             platform::MessageResult::Cancel) != platform::MessageResult::Ok) {
        return;
    }
    if (m_pMeasure->HitCount() == 0) {
        return; // nothing to clear, no step in the history
    }
    // PatternChange takes the states before and after, so this copy must precede ClearAllSlots.
    const Measure before = *m_pMeasure;
    m_pMeasure->ClearAllSlots();
    if (view) {
        view->ShowPatternCells();
        view->repaint();
    }
    EditorHost::Get().RecordSongChange(
        std::make_unique<PatternChange>(QStringLiteral("パターンのクリア"), before, *m_pMeasure));
}
