#pragma once
// The sound-output dialog: the built-in synth (its sound font and audio back end) or the ALSA
// sequencer port "Vorrel" (the port it connects to). It opens at the given settings, offers what
// it is given, and the caller stores what OK chose.

#include "platform/sound/MidiSettings.h"

#include <QDialog>
#include <filesystem>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QRadioButton;

// What the dialog offers besides the settings it opens at.
struct SoundOutputChoices {
    // The installed sound fonts; any other can be typed or browsed for.
    std::vector<std::filesystem::path> soundFonts;
    // The audio back ends that work here (automatic is always offered).
    std::vector<platform::MidiSettings::Audio> audio;
    // The sequencer ports the port can connect to, as the sequencer lists them.
    std::vector<std::string> destinations;
    // Whether the machine has an ALSA sequencer (platform::AlsaSequencerExists). Without one the
    // sequencer port is shown disabled with the reason, unless it is the output chosen before
    // (so that OK alone changes nothing).
    bool sequencerExists = true;
};

class SoundOutputDialog : public QDialog {
    Q_OBJECT
public:
    SoundOutputDialog(const platform::MidiSettings& settings, const SoundOutputChoices& choices,
                      QWidget* parent = nullptr);
    ~SoundOutputDialog() override;

    // What OK took; the settings given until then.
    const platform::MidiSettings& Settings() const { return settings_; }

    // Refused, with a message, while the built-in synth is chosen with a sound font that is not
    // there.
    void accept() override;

private:
    void FillAudio(platform::MidiSettings::Audio current,
                   const std::vector<platform::MidiSettings::Audio>& working);
    void FillDestinations(const std::string& current, const std::vector<std::string>& listed);
    void OnBrowse();
    // Only the chosen output's controls can be used.
    void EnableChosenOutput();

    platform::MidiSettings settings_;
    QRadioButton* synth_ = nullptr;
    QComboBox* soundFont_ = nullptr;
    QPushButton* browse_ = nullptr;
    QComboBox* audio_ = nullptr;
    QRadioButton* sequencer_ = nullptr;
    QComboBox* destination_ = nullptr;
    std::vector<QWidget*> synthControls_;
};
