#include "editors/CDrumMainDoc.h"

#include "editors/CDrumMainView.h"
#include "editors/EditorHost.h"
#include "songdata/SongData.h"

#include <QFileInfo>

CDrumMainDoc::CDrumMainDoc() = default;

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
    EditorHost::Get().CloseAllPatternWindows();
    ResetSongData();
    EditorHost::Get().RefreshPatternList();
}

CDrumMainView* CDrumMainDoc::GetSongView() const {
    return qobject_cast<CDrumMainView*>(GetFirstView());
}
