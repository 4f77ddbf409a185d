#include "app/PlaybackKey.h"

#include "app/CMainFrame.h"
#include "app/CVorrelApp.h"
#include "editors/CVorrelDoc.h"
#include "editors/CVorrelView.h"
#include "platform/ui/ChildFrame.h"
#include "playback/PlayThread.h"
#include "res/CommandIds.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

// A widget that takes typed text (a line or text edit, an editable combo box or spin box):
// Space is a character there.
bool IsTextEntry(const QWidget& widget) {
    return widget.testAttribute(Qt::WA_InputMethodEnabled);
}

bool IsSpacePress(const QEvent& event) {
    if (event.type() != QEvent::KeyPress) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(event);
    return key.key() == Qt::Key_Space && key.modifiers() == Qt::NoModifier;
}

// The command Space runs now: stop while something plays, else the pattern of the active
// pattern window, else the song from the focus row.
int PlaybackCommand() {
    if (GetPlayThread().busy != 0) {
        return cmd::Stop;
    }
    const platform::ChildFrame* frame = theApp.GetMainFrame()->GetActiveFrame();
    const bool patternWindow =
        frame != nullptr && qobject_cast<CVorrelView*>(frame->GetActiveView()) != nullptr;
    return patternWindow ? CVorrelDoc::ID_PLAY : cmd::PlayFromSelection;
}

} // namespace

bool HandlePlaybackKey(QObject* receiver, QEvent* event) {
    if (!IsSpacePress(*event)) {
        return false;
    }
    // The key goes to the focus widget, and on to its parents when that ignores it.
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    const QWidget* focus = QApplication::focusWidget();
    if (widget == nullptr || widget->window() != theApp.GetMainFrame() || IsTextEntry(*widget) ||
        (focus != nullptr && IsTextEntry(*focus))) {
        return false;
    }
    // Holding the key down starts or stops once.
    if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        theApp.Commands().Dispatch(PlaybackCommand());
        theApp.Commands().RequestUpdate();
    }
    return true;
}
