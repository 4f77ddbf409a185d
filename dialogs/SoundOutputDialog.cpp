/*
 * Lets the user choose between the built-in synthesizer and an ALSA sequencer port, with the
 * options of each. The constructor copies the current settings into settings_ and fills the
 * controls from them and from what the machine offers. Values in use now stay listed even if they
 * are unavailable, so confirming without a change keeps them. accept() gathers the controls into a
 * new MidiSettings and replaces settings_ only after the sound font check has passed.
 */
#include "dialogs/SoundOutputDialog.h"

#include "platform/sound/AlsaSequencerPort.h"
#include "platform/ui/DialogControls.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <system_error>

namespace {

using Audio = platform::MidiSettings::Audio;

// Back ends with their labels, in the order the combo box lists them.
constexpr struct {
    Audio audio;
    const char* name;
} kAudioNames[] = {
    {Audio::Automatic, "自動"},
    {Audio::PulseAudio, "PulseAudio/PipeWire"},
    {Audio::Alsa, "ALSA"},
    {Audio::Jack, "JACK"},
};

QString PathText(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

QLabel* AddLabel(QDialog* dialog, const platform::DialogUnits& units, const QString& text,
                 QWidget* buddy, int y) {
    auto* label = new QLabel(text, dialog);
    // Lets the label's & shortcut move the focus to its control.
    label->setBuddy(buddy);
    platform::PlaceControl(units, label, 0, 19, y + 2, 62, 8);
    return label;
}

} // namespace

SoundOutputDialog::SoundOutputDialog(const platform::MidiSettings& settings,
                                     const SoundOutputChoices& choices, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    const platform::DialogUnits units =
        platform::SetUpDialog(this, QStringLiteral("サウンド出力の設定"), 300, 124);

    synth_ = new QRadioButton(QStringLiteral("内蔵シンセサイザで鳴らす(&S)"), this);
    platform::PlaceControl(units, synth_, 1001, 7, 7, 286, 10);

    soundFont_ = new QComboBox(this);
    soundFont_->setEditable(true);
    // Pressing Enter on a typed path does not add it to the list.
    soundFont_->setInsertPolicy(QComboBox::NoInsert);
    for (const std::filesystem::path& font : choices.soundFonts) {
        soundFont_->addItem(PathText(font));
    }
    // Comes after the items, because the first item added to an empty combo box becomes current
    // and puts its own text in the field.
    soundFont_->setEditText(PathText(settings.soundFont));
    platform::PlaceControl(units, soundFont_, 1002, 83, 21, 160, 14);
    browse_ =
        platform::AddButton(this, units, 1003, QStringLiteral("参照(&B)..."), 247, 21, 46, 14);

    audio_ = new QComboBox(this);
    FillAudio(settings.audio, choices.audio);
    platform::PlaceControl(units, audio_, 1004, 83, 39, 160, 14);

    sequencer_ =
        new QRadioButton(QStringLiteral("ALSAシーケンサのポート「Vorrel」に送る(&A)"), this);
    platform::PlaceControl(units, sequencer_, 1005, 7, 61, 286, 10);

    destination_ = new QComboBox(this);
    FillDestinations(settings.destination, choices.destinations);
    platform::PlaceControl(units, destination_, 1006, 83, 75, 210, 14);

    // What EnableChosenOutput switches together with the synthesizer. The labels are included so
    // that they grey out with their controls.
    synthControls_ = {
        soundFont_, browse_, audio_,
        AddLabel(this, units, QStringLiteral("サウンドフォント(&F):"), soundFont_, 21),
        AddLabel(this, units, QStringLiteral("オーディオ出力(&U):"), audio_, 39)};
    AddLabel(this, units, QStringLiteral("接続先(&D):"), destination_, 75);
    if (!choices.sequencerExists) {
        auto* missing = new QLabel(
            QStringLiteral("このコンピュータにはALSAシーケンサがありません（/dev/snd/seq）。"),
            this);
        platform::PlaceControl(units, missing, 1007, 19, 91, 274, 8);
    }

    platform::AddOkCancel(this, units, 189, 243, 103);

    const bool sequencer = settings.output == platform::MidiSettings::Output::AlsaSequencer;
    synth_->setChecked(!sequencer);
    sequencer_->setChecked(sequencer);
    // Without a sequencer this choice is disabled, unless it is the current setting. In that case
    // it stays enabled and selected.
    sequencer_->setEnabled(choices.sequencerExists || sequencer);
    // The signal is connected afterwards, so the first state is set by hand. It must follow the
    // line above, since it reads whether sequencer_ is enabled.
    EnableChosenOutput();
    // One button's signal is enough: the two exclude each other, so synth_ toggles whichever of
    // them is picked.
    connect(synth_, &QRadioButton::toggled, this, &SoundOutputDialog::EnableChosenOutput);
    connect(browse_, &QPushButton::clicked, this, &SoundOutputDialog::OnBrowse);
}

SoundOutputDialog::~SoundOutputDialog() = default;

// A back end chosen before that does not work now stays offered, so that OK alone changes
// nothing.
void SoundOutputDialog::FillAudio(Audio current, const std::vector<Audio>& working) {
    for (const auto& entry : kAudioNames) {
        const bool works = std::ranges::find(working, entry.audio) != working.end();
        // If ALSA alone works and JACK is the current setting, the list offers Automatic, ALSA and
        // JACK, but not PulseAudio.
        if (entry.audio == Audio::Automatic || works || entry.audio == current) {
            audio_->addItem(QString::fromUtf8(entry.name), static_cast<int>(entry.audio));
        }
    }
    // Looked up by stored value, because skipped entries make the positions differ from the
    // table's.
    audio_->setCurrentIndex(audio_->findData(static_cast<int>(current)));
}

// Each item holds the destination it stores: the port's name without its numbers. A destination
// chosen before whose port is not there now stays offered.
void SoundOutputDialog::FillDestinations(const std::string& current,
                                         const std::vector<std::string>& listed) {
    // Stores an empty destination, so a setting without one selects this item.
    destination_->addItem(QStringLiteral("接続しない"), QString());
    for (const std::string& name : listed) {
        destination_->addItem(QString::fromStdString(name),
                              QString::fromStdString(platform::DestinationOf(name)));
    }
    const QString wanted = QString::fromStdString(current);
    // Compares stored destinations, not shown names. If several ports reduce to the same
    // destination, the first is selected.
    int index = destination_->findData(wanted);
    if (index < 0) {
        destination_->addItem(wanted, wanted);
        // The new item is the last one: with three items before it, the count becomes 4 and its
        // index 3.
        index = destination_->count() - 1;
    }
    destination_->setCurrentIndex(index);
}

void SoundOutputDialog::EnableChosenOutput() {
    const bool synth = synth_->isChecked();
    for (QWidget* control : synthControls_) {
        control->setEnabled(synth);
    }
    // Needs the sequencer to be both chosen and available to choose.
    destination_->setEnabled(!synth && sequencer_->isEnabled());
}

void SoundOutputDialog::OnBrowse() {
    platform::FileDialogRequest request;
    request.filter = QStringLiteral("サウンドフォント(*.sf2 *.sf3)");
    // The file dialog starts in the folder of the path now in the field, even one typed by hand.
    request.folder = platform::FolderOf(soundFont_->currentText());
    // A cancelled dialog gives no answer and leaves the field as it was.
    if (const std::optional<platform::FileDialogAnswer> chosen =
            platform::RunFileDialog(this, request)) {
        soundFont_->setEditText(chosen->path);
    }
}

void SoundOutputDialog::accept() {
    // Collected apart from settings_, so a refused OK leaves the earlier settings untouched.
    platform::MidiSettings chosen;
    chosen.output = sequencer_->isChecked() ? platform::MidiSettings::Output::AlsaSequencer
                                            : platform::MidiSettings::Output::BuiltInSynth;
    const QString font = soundFont_->currentText().trimmed();
    // A blank field means no change: the previous sound font is kept.
    chosen.soundFont =
        font.isEmpty() ? settings_.soundFont : std::filesystem::path(font.toStdString());
    // The items store the enum value as an int, so this cast reverses the one in FillAudio.
    chosen.audio = static_cast<Audio>(audio_->currentData().toInt());
    chosen.destination = destination_->currentData().toString().toStdString();
    std::error_code error;
    // The font matters only to the synthesizer, so a missing one does not block the sequencer.
    // With an error_code the check does not throw on a file system error; a path that cannot be
    // examined counts as not found.
    if (chosen.output == platform::MidiSettings::Output::BuiltInSynth &&
        !std::filesystem::is_regular_file(chosen.soundFont, error)) {
        platform::MessageBox(
            this,
            QStringLiteral("サウンドフォント %1 が見つかりません").arg(PathText(chosen.soundFont)));
        // Returning before QDialog::accept keeps the dialog open for another try.
        return;
    }
    settings_ = chosen;
    QDialog::accept();
}
