/*
 * Ties a song document to the global song data: Serialize hands the archive to SerializeAll,
 * closing resets the data, and song commands are passed on to theApp. The title is set only after
 * the base class reports success.
 */
#include "app/CDrumMainDoc.h"

#include "app/CVorrelApp.h"
#include "app/CommandIds.h"
#include "editors/CDrumMainView.h"
#include "editors/CPatternListDlg.h"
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
    // Pattern windows go before the data behind them is reset; the list is refreshed last so that
    // it shows the state after the reset.
    theApp.CloseAllPatternWindows();
    ResetSongData();
    if (CPatternListDlg* list = theApp.GetPatternList()) {
        list->RefreshList();
    }
}

bool CDrumMainDoc::OnCommand(int id) {
    switch (id) {
    case cmd::Save:
        theApp.OnFileSave();
        return true;
    case cmd::SaveAs:
        theApp.OnFileSaveAs();
        return true;
    case cmd::PlayFromStart:
        theApp.OnPlayFromStart();
        return true;
    case cmd::PlayFromSelection:
        theApp.OnPlayFromSelection();
        return true;
    case cmd::Stop:
        theApp.OnStop();
        return true;
    default:
        return false;
    }
}

CDrumMainView* CDrumMainDoc::GetSongView() const {
    // Null when there is no view or the first one is of another class.
    return qobject_cast<CDrumMainView*>(GetFirstView());
}
