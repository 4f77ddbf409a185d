#pragma once
// The commands that change the song through its model, from the main window: a copy of a
// preset or pattern, the drum set, the velocities and the tempo, each through its dialog, and
// undo and redo, whose menu entries name the step they would take back or do again.
// User-interface thread only.

class VorrelApp;

class SongCommands {
public:
    explicit SongCommands(VorrelApp& app) : app_(app) {}

    // The copy dialog's choice becomes a new pattern, the drum set gains the instruments it
    // plays and lacks (told in the status bar), and its window opens.
    void CopyPattern();
    // Each changes the song only when the dialog's choice differs.
    void EditDrumSet();
    void EditVelocities();
    void EditTempo();
    // An id or comment still being typed is taken first, as a step of its own.
    void Undo();
    void Redo();
    // The undo and redo commands name the step of the song's history they would take back or
    // do again.
    void ShowHistoryCommands();

private:
    VorrelApp& app_;
};
