#include "app/PlaybackKey.h"

#include "app/MainWindow.h"
#include "app/VorrelApp.h"
#include "editors/PatternDocument.h"
#include "editors/PatternEditor.h"
#include "platform/ui/ChildFrame.h"
#include "playback/PlayThread.h"
#include "res/CommandIds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace {

// A widget that takes typed text (a line or text edit, an editable combo box or spin box):
// Space is a character there.
bool IsTextEntry(const QWidget& widget) {
    return widget.testAttribute(Qt::WA_InputMethodEnabled);
}

// A control that answers Space itself: text entry types it, a button presses, a list box such
// as the division box opens.
bool TakesSpaceItself(const QWidget& widget) {
    return IsTextEntry(widget) || qobject_cast<const QAbstractButton*>(&widget) != nullptr ||
           qobject_cast<const QComboBox*>(&widget) != nullptr;
}

bool IsSpacePress(const QEvent& event) {
    if (event.type() != QEvent::KeyPress) {
        return false;
    }
    const auto& key = static_cast<const QKeyEvent&>(event);
    return key.key() == Qt::Key_Space && key.modifiers() == Qt::NoModifier;
}

// The play Space starts: the active pattern window's pattern, else the song from the focus row.
int PlayCommand() {
    const platform::ChildFrame* frame = theApp.GetMainFrame()->GetActiveFrame();
    const bool patternWindow =
        frame != nullptr && qobject_cast<PatternEditor*>(frame->GetActiveView()) != nullptr;
    return patternWindow ? PatternDocument::ID_PLAY : cmd::PlayFromSelection;
}

void Run(int command) {
    theApp.Commands().Dispatch(command);
    theApp.Commands().RequestUpdate();
}

// Stop while something plays; else a play. After a stop the thread finishes the step, and
// after a play's last notes its output stays open for them to ring: the play waits for the
// step, cuts the ringing short and starts as the thread is free.
void RunPlaybackKey() {
    Run(GetPlayThread().IsPlaying() ? cmd::Stop : PlayCommand());
}

} // namespace

bool HandlePlaybackKey(QObject* receiver, QEvent* event) {
    if (!IsSpacePress(*event)) {
        return false;
    }
    // The key goes to the focus widget, and on to its parents when that ignores it.
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    const QWidget* focus = QApplication::focusWidget();
    if (widget == nullptr || widget->window() != theApp.GetMainFrame() ||
        TakesSpaceItself(*widget) || (focus != nullptr && TakesSpaceItself(*focus))) {
        return false;
    }
    // Holding the key down starts or stops once.
    if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        RunPlaybackKey();
    }
    return true;
}

bool HandleButtonEnter(QObject* receiver, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    auto* button = qobject_cast<QPushButton*>(receiver);
    if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || button == nullptr ||
        !button->hasFocus() || button->window() != theApp.GetMainFrame()) {
        return false;
    }
    if (!key->isAutoRepeat()) {
        button->click();
    }
    return true;
}
