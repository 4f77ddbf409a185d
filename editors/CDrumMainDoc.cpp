/*
 * Ties the song document to its undo history, title and windows. The history's clean state serves
 * as the modified flag, so undoing back to the saved point makes the document unmodified again.
 */
#include "editors/CDrumMainDoc.h"

#include "editors/CDrumMainView.h"
#include "editors/EditorHost.h"
#include "songdata/SongData.h"

#include <QFileInfo>

CDrumMainDoc::~CDrumMainDoc() {
    // Keeps signals of the history from reaching their receivers while the document is being
    // destroyed.
    m_history.disconnect();
}

void CDrumMainDoc::Serialize(platform::Archive& archive) {
    SerializeAll(archive);
}

bool CDrumMainDoc::OnNewDocument() {
    if (!platform::Document::OnNewDocument()) {
        return false;
    }
    SetTitle(QStringLiteral("新規"));
    return true;
}

bool CDrumMainDoc::OnOpenDocument(const QString& path) {
    if (!platform::Document::OnOpenDocument(path)) {
        return false;
    }
    SetTitle(QFileInfo(path).fileName());
    return true;
}

void CDrumMainDoc::OnCloseDocument() {
    platform::Document::OnCloseDocument();
    // The pattern windows close before the song data is reset, and the list is refreshed last so
    // that it shows the reset data.
    EditorHost::Get().CloseAllPatternWindows();
    ResetSongData();
    EditorHost::Get().RefreshPatternList();
}

bool CDrumMainDoc::IsModified() const {
    return !m_history.isClean();
}

void CDrumMainDoc::SetModifiedFlag(bool modified) {
    if (modified) {
        // Leaves no clean position in the history, so undoing cannot clear the flag; only
        // setClean() does.
        m_history.resetClean();
    } else {
        m_history.setClean();
    }
}

CDrumMainView* CDrumMainDoc::GetSongView() const {
    return qobject_cast<CDrumMainView*>(GetFirstView());
}
