#pragma once
// The file menu's MIDI import: the user picks a Standard MIDI File, its drum part becomes
// patterns and song rows (MidiImport.h) as the import dialog chooses, either a new song in place
// of the open one (after the save question, as 開く asks it) or an addition to the open song, one
// step of its history. The import's report goes to the status bar; a file that cannot be read
// or imported is named with the reason and changes nothing. User-interface thread only.

class VorrelApp;

class MidiImportCommand {
public:
    explicit MidiImportCommand(VorrelApp& app) : app_(app) {}

    void Run();

private:
    VorrelApp& app_;
};
