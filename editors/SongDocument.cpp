#include "editors/SongDocument.h"

#include "editors/EditorHost.h"
#include "editors/SongEditor.h"
#include "songdata/SongData.h"

#include <QFileInfo>

SongDocument::~SongDocument() {
    history_.disconnect();
}

void SongDocument::Serialize(platform::Archive& archive) {
    SerializeAll(archive);
}

bool SongDocument::OnNewDocument() {
    if (!platform::Document::OnNewDocument()) {
        return false;
    }
    SetTitle(QStringLiteral("新規"));
    return true;
}

bool SongDocument::OnOpenDocument(const QString& path) {
    if (!platform::Document::OnOpenDocument(path)) {
        return false;
    }
    SetTitle(QFileInfo(path).fileName());
    return true;
}

void SongDocument::OnCloseDocument() {
    platform::Document::OnCloseDocument();
    EditorHost::Get().CloseAllPatternWindows();
    ResetSongData();
    EditorHost::Get().RefreshPatternList();
}

bool SongDocument::IsModified() const {
    return !history_.isClean();
}

void SongDocument::SetModifiedFlag(bool modified) {
    if (modified) {
        history_.resetClean();
    } else {
        history_.setClean();
    }
}

SongEditor* SongDocument::GetSongView() const {
    return qobject_cast<SongEditor*>(GetFirstView());
}
