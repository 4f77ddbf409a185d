/*
 * Ties the platform's document steps to the song model. Making or opening a song first lets the
 * base class do its work, and only on success sets the title and calls SongLoaded on the model.
 * The modified flag is no member here but the clean state of the model's history.
 */
#include "editors/SongDocument.h"

#include "editors/SongEditor.h"
#include "model/SongModel.h"
#include "songdata/SongData.h"

#include <QFileInfo>

SongDocument::SongDocument(SongModel& model) : model_(model) {}

SongDocument::~SongDocument() = default;

void SongDocument::Serialize(platform::Archive& archive) {
    SerializeAll(archive);
}

bool SongDocument::OnNewDocument() {
    if (!platform::Document::OnNewDocument()) {
        return false;
    }
    SetTitle(QStringLiteral("新規"));
    model_.SongLoaded();
    return true;
}

bool SongDocument::OnOpenDocument(const QString& path) {
    if (!platform::Document::OnOpenDocument(path)) {
        return false;
    }
    SetTitle(QFileInfo(path).fileName());
    model_.SongLoaded();
    return true;
}

void SongDocument::OnCloseDocument() {
    // The document is handed over for deletion as it closes.
    SongModel& model = model_;
    platform::Document::OnCloseDocument();
    // Reset comes after the base class has closed the document, through the local reference.
    model.Reset();
}

bool SongDocument::IsModified() const {
    return !model_.History().isClean();
}

void SongDocument::SetModifiedFlag(bool modified) {
    if (modified) {
        model_.History().resetClean();
    } else {
        model_.History().setClean();
    }
}

SongEditor* SongDocument::GetSongView() const {
    return qobject_cast<SongEditor*>(GetFirstView());
}
