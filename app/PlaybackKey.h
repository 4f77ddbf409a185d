#pragma once
// Space starts and stops playback in the main window wherever the focus is not on a control that
// takes Space itself (text entry, a button, a list box): the active pattern window's pattern,
// otherwise the song from the song window's focus row.
// It runs the play and stop commands, so it does what their buttons do.

class QEvent;
class QObject;

// True when `event`, on its way to `receiver`, is the Space press meant for playback; it has
// then been acted on and goes no further.
bool HandlePlaybackKey(QObject* receiver, QEvent* event);

// True when `event` is Enter on a push button of the main window that has the focus: the button
// has been pressed, as in a dialog.
bool HandleButtonEnter(QObject* receiver, QEvent* event);
