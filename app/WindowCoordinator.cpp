/*
 * Keeps the song window and the pattern windows in step with one song, working through two
 * document templates and the main frame. Lookups walk the templates' document lists, so no window
 * pointers are cached here. Pattern window positions pass from CloseAllPatternWindows to
 * OpenPatternWindow through a map keyed by song path and pattern id. The path comes from the open
 * song document, so the pattern windows must be closed before the song window for their places to
 * be kept.
 */
#include "app/WindowCoordinator.h"

#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "editors/PatternDocument.h"
#include "editors/PatternListWindow.h"
#include "editors/SongDocument.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/View.h"
#include "songdata/PatternRegistry.h"

#include <utility>

void WindowCoordinator::Attach(platform::DocTemplate* songs, platform::DocTemplate* patterns,
                               SongModel* model, PatternListWindow* list) {
    songs_ = songs;
    patterns_ = patterns;
    model_ = model;
    list_ = list;
}

platform::Document*
WindowCoordinator::OpenSongWindow(const std::optional<platform::DocumentFileRead>& read,
                                  bool addToRecentFiles) {
    // A new song has no path to list, so addToRecentFiles has no effect on it.
    return read ? songs_->OpenReadDocumentFile(*read, addToRecentFiles)
                : songs_->OpenDocumentFile(std::nullopt);
}

void WindowCoordinator::OpenNewPatternWindow() {
    patterns_->OpenDocumentFile(std::nullopt);
}

SongDocument* WindowCoordinator::GetSongDocument() const {
    if (songs_ == nullptr) {
        return nullptr;
    }
    const std::vector<platform::Document*> documents = songs_->Documents();
    return documents.empty() ? nullptr : static_cast<SongDocument*>(documents.front());
}

PatternDocument* WindowCoordinator::FindPatternDocument(int id) const {
    if (patterns_ == nullptr) {
        return nullptr;
    }
    for (platform::Document* document : patterns_->Documents()) {
        auto* patternDocument = static_cast<PatternDocument*>(document);
        // A document may hold no pattern yet; it is skipped.
        if (patternDocument->GetPattern() && patternDocument->GetPattern()->id == id) {
            return patternDocument;
        }
    }
    return nullptr;
}

void WindowCoordinator::ShowPatternWindow(const Pattern& pattern) {
    if (PatternDocument* document = FindPatternDocument(pattern.id)) {
        if (platform::View* view = document->GetFirstView()) {
            app_.GetMainFrame()->MDIActivate(view->GetParentFrame());
        }
        return;
    }
    // The reference cannot share ownership, so the registry supplies the pointer the document
    // keeps. An id that is not registered opens nothing.
    if (PatternPtr registered = GetPatternRegistry().FindPattern(pattern.id)) {
        OpenPatternWindow(std::move(registered));
    }
}

void WindowCoordinator::OpenPatternWindow(PatternPtr pattern) {
    // Copied first, because the move below leaves `pattern` empty. The pattern must not be null.
    const std::int32_t id = pattern->id;
    platform::Document* document =
        patterns_->OpenNewDocument(std::make_unique<PatternDocument>(*model_, std::move(pattern)));
    // A new song's path is empty, and no places are stored under an empty path, so its windows
    // stay where the template put them.
    const auto song = patternPlaces_.find(SongPath());
    if (document == nullptr || document->GetFirstView() == nullptr ||
        song == patternPlaces_.end()) {
        return;
    }
    if (const auto place = song->second.find(id); place != song->second.end()) {
        document->GetFirstView()->GetParentFrame()->setGeometry(place->second);
    }
}

QString WindowCoordinator::SongPath() const {
    const SongDocument* song = GetSongDocument();
    return song == nullptr ? QString() : song->GetPathName();
}

void WindowCoordinator::PatternWindowActivated(std::int32_t id) {
    if (list_ != nullptr) {
        list_->SelectPattern(id);
    }
}

void WindowCoordinator::ShowPatternWindowBehindSong(const Pattern& pattern) {
    // The order matters: the song window is activated last and ends up in front. With no song
    // window, the pattern window stays there.
    ShowPatternWindow(pattern);
    ActivateSongWindow();
}

void WindowCoordinator::ActivateSongWindow() {
    SongDocument* document = GetSongDocument();
    if (document == nullptr || document->GetFirstView() == nullptr) {
        return;
    }
    app_.GetMainFrame()->MDIActivate(document->GetFirstView()->GetParentFrame());
}

void WindowCoordinator::CloseAllPatternWindows() {
    if (patterns_ == nullptr) {
        return;
    }
    const QString songPath = SongPath();
    std::map<std::int32_t, QRect> places;
    for (platform::Document* document : patterns_->Documents()) {
        const PatternPtr& pattern = static_cast<PatternDocument*>(document)->GetPattern();
        if (platform::View* view = document->GetFirstView()) {
            if (pattern) {
                // Read before close(), while the frame still has its place.
                places[pattern->id] = view->GetParentFrame()->geometry();
            }
            view->GetParentFrame()->close();
        }
    }
    if (!songPath.isEmpty()) {
        // Replaces the song's earlier places instead of merging them: if 3 and 7 were stored and
        // just 7 is open now, 3 loses its place.
        patternPlaces_[songPath] = std::move(places);
    }
}

void WindowCoordinator::CloseSongWindow() {
    SongDocument* document = GetSongDocument();
    if (document == nullptr) {
        return;
    }
    // Cleared first so that closing asks no question about unsaved changes; a caller must have
    // settled those already.
    document->SetModifiedFlag(false);
    if (platform::View* view = document->GetFirstView()) {
        view->GetParentFrame()->close();
    }
}

QWidget* WindowCoordinator::PatternListOwner() const {
    return app_.GetMainFrame();
}

QPoint WindowCoordinator::PatternListAnchor() const {
    return app_.GetMainFrame()->GetPatternListAnchor();
}

void WindowCoordinator::SetPatternListButton(bool shown) {
    // Without a main frame the request is dropped, not remembered.
    if (MainWindow* frame = app_.GetMainFrame()) {
        frame->SetPatternListButton(shown);
    }
}

QAction* WindowCoordinator::CommandAction(int id) {
    return app_.Commands().Action(id);
}

bool WindowCoordinator::OnCommand(int id) {
    return app_.OnCommand(id);
}

const platform::FileLocations& WindowCoordinator::Files() const {
    return app_.files_;
}

PlayListener* WindowCoordinator::GetPlayListener() {
    return &app_.Playback();
}
