#pragma once
// The MIDI import's choices for one file: replace the song or add to the open one, the drum part
// when the file offers several, and the velocity from which a note is a strong hit. It opens at
// the import's first choices; the caller imports what OK chose.

#include "playback/MidiImport.h"

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QComboBox;
class QRadioButton;
class QSpinBox;

struct MidiImportChoice {
    enum class Mode { ReplaceSong, AddToSong };
    Mode mode = Mode::ReplaceSong;
    // Index into the parts the dialog was given.
    std::size_t part = 0;
    // Velocities from this on are strong hits.
    std::int32_t strongSplit = 0;
};

class MidiImportDialog : public QDialog {
    Q_OBJECT
public:
    // `parts`: FindDrumParts of the file, at least one. The split starts halfway between the
    // song's two velocities (DefaultStrongSplit). Without an open song (`songOpen` false) the
    // import can only make a new one.
    MidiImportDialog(const std::string& fileName, const std::vector<DrumPart>& parts,
                     std::int32_t strongVelocity, std::int32_t weakVelocity, bool songOpen,
                     QWidget* parent = nullptr);
    ~MidiImportDialog() override;

    // What OK took; the first choices until then.
    const MidiImportChoice& Choice() const { return choice_; }

    void accept() override;

private:
    MidiImportChoice choice_;
    QRadioButton* replace_ = nullptr;
    QRadioButton* add_ = nullptr;
    QComboBox* part_ = nullptr;
    QSpinBox* split_ = nullptr;
};
