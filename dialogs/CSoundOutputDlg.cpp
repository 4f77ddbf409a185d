/*
 * Builds a fixed-layout dialog around two exclusive radio buttons, one for the built-in synth and
 * one for the ALSA sequencer port, and turns its state into a new MidiSettings on OK. The
 * constructor creates the controls, fills the two lists from the offered choices and connects the
 * signals last. The radio buttons decide which controls are enabled, and the list items carry the
 * value to store as item data beside the text they show. After construction m_settings changes
 * only in accept(), once its check has passed, so Cancel leaves the opening settings in place.
 */
#include "dialogs/CSoundOutputDlg.h"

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

// The order here is the order of the entries in the audio list. The names are UTF-8 and are
// decoded with fromUtf8 when the list is filled.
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

// The buddy makes the label's mnemonic, such as &F, move the focus to the control it names. The
// label sits 2 units below the control's top so that the texts line up: the row at 21 has its
// label at 23.
QLabel* AddLabel(QDialog* dialog, const platform::DialogUnits& units, const QString& text,
                 QWidget* buddy, int y) {
    auto* label = new QLabel(text, dialog);
    label->setBuddy(buddy);
    platform::PlaceControl(units, label, 0, 19, y + 2, 62, 8);
    return label;
}

} // namespace

CSoundOutputDlg::CSoundOutputDlg(const platform::MidiSettings& settings,
                                 const SoundOutputChoices& choices, QWidget* parent)
    : QDialog(parent), m_settings(settings) {
    const platform::DialogUnits units =
        platform::SetUpDialog(this, QStringLiteral("サウンド出力の設定"), 300, 124);

    m_pSynth = new QRadioButton(QStringLiteral("内蔵シンセサイザで鳴らす(&S)"), this);
    platform::PlaceControl(units, m_pSynth, 1001, 7, 7, 286, 10);

    m_pSoundFont = new QComboBox(this);
    m_pSoundFont->setEditable(true);
    // Without this, pressing Enter in the editable box would add the typed text to the list.
    m_pSoundFont->setInsertPolicy(QComboBox::NoInsert);
    for (const std::filesystem::path& font : choices.soundFonts) {
        m_pSoundFont->addItem(PathText(font));
    }
    // Set after the items are added: the first item put into an empty combo box becomes current
    // and would replace the text. The stored font need not be among the offered ones.
    m_pSoundFont->setEditText(PathText(settings.soundFont));
    platform::PlaceControl(units, m_pSoundFont, 1002, 83, 21, 160, 14);
    m_pBrowse =
        platform::AddButton(this, units, 1003, QStringLiteral("参照(&B)..."), 247, 21, 46, 14);

    m_pAudio = new QComboBox(this);
    FillAudio(settings.audio, choices.audio);
    platform::PlaceControl(units, m_pAudio, 1004, 83, 39, 160, 14);

    m_pSequencer =
        new QRadioButton(QStringLiteral("ALSAシーケンサのポート「Vorrel」に送る(&A)"), this);
    platform::PlaceControl(units, m_pSequencer, 1005, 7, 61, 286, 10);

    m_pDestination = new QComboBox(this);
    FillDestinations(settings.destination, choices.destinations);
    platform::PlaceControl(units, m_pDestination, 1006, 83, 75, 210, 14);

    // Must be filled before EnableChosenOutput() runs below. The two labels are in it so that they
    // are greyed together with the controls they name.
    m_synthControls = {
        m_pSoundFont, m_pBrowse, m_pAudio,
        AddLabel(this, units, QStringLiteral("サウンドフォント(&F):"), m_pSoundFont, 21),
        AddLabel(this, units, QStringLiteral("オーディオ出力(&U):"), m_pAudio, 39)};
    AddLabel(this, units, QStringLiteral("接続先(&D):"), m_pDestination, 75);

    platform::AddOkCancel(this, units, 189, 243, 103);

    // The radio buttons share a parent, so Qt keeps them exclusive.
    const bool sequencer = settings.output == platform::MidiSettings::Output::AlsaSequencer;
    m_pSynth->setChecked(!sequencer);
    m_pSequencer->setChecked(sequencer);
    // Called directly because the signal is connected only afterwards, and a button set to the
    // state it already has emits nothing.
    EnableChosenOutput();
    // One connection covers both directions: choosing the sequencer unchecks the synth button,
    // which toggles it as well.
    connect(m_pSynth, &QRadioButton::toggled, this, &CSoundOutputDlg::EnableChosenOutput);
    connect(m_pBrowse, &QPushButton::clicked, this, &CSoundOutputDlg::OnBrowse);
}

CSoundOutputDlg::~CSoundOutputDlg() = default;

// A back end chosen before that does not work now stays offered, so that OK alone changes
// nothing.
void CSoundOutputDlg::FillAudio(Audio current, const std::vector<Audio>& working) {
    // With only Alsa working and Jack as the current choice, the list becomes automatic, ALSA,
    // JACK, and index 2 is selected.
    for (const auto& entry : kAudioNames) {
        const bool works = std::ranges::find(working, entry.audio) != working.end();
        if (entry.audio == Audio::Automatic || works || entry.audio == current) {
            m_pAudio->addItem(QString::fromUtf8(entry.name), static_cast<int>(entry.audio));
        }
    }
    // The lookup goes by item data because skipped entries shift the indexes away from the
    // table's. The current value was added above even if it does not work.
    m_pAudio->setCurrentIndex(m_pAudio->findData(static_cast<int>(current)));
}

// Each item holds the destination it stores: the port's name without its numbers. A destination
// chosen before whose port is not there now stays offered.
void CSoundOutputDlg::FillDestinations(const std::string& current,
                                       const std::vector<std::string>& listed) {
    // This item stores an empty destination, so settings without a destination select it in the
    // lookup below.
    m_pDestination->addItem(QStringLiteral("接続しない"), QString());
    for (const std::string& name : listed) {
        m_pDestination->addItem(QString::fromStdString(name),
                                QString::fromStdString(platform::DestinationOf(name)));
    }
    const QString wanted = QString::fromStdString(current);
    // When two ports reduce to the same stored destination, both are listed and the first is
    // selected; either one stores the same text.
    int index = m_pDestination->findData(wanted);
    if (index < 0) {
        m_pDestination->addItem(wanted, wanted);
        index = m_pDestination->count() - 1;
    }
    m_pDestination->setCurrentIndex(index);
}

// Runs at construction and on each change of the synth button. Disabled controls keep their
// contents, so accept() still reads and stores the values of the output that was not chosen.
void CSoundOutputDlg::EnableChosenOutput() {
    const bool synth = m_pSynth->isChecked();
    for (QWidget* control : m_synthControls) {
        control->setEnabled(synth);
    }
    m_pDestination->setEnabled(!synth);
}

void CSoundOutputDlg::OnBrowse() {
    platform::FileDialogRequest request;
    request.filter = QStringLiteral("サウンドフォント(*.sf2 *.sf3)");
    request.folder = platform::FolderOf(m_pSoundFont->currentText());
    // No answer means that no file was picked, and the text stays as it was. A picked path goes
    // only into the edit text, not into the list.
    if (const std::optional<platform::FileDialogAnswer> chosen =
            platform::RunFileDialog(this, request)) {
        m_pSoundFont->setEditText(chosen->path);
    }
}

// Collects everything in a local copy first, so a refusal leaves m_settings untouched and the
// dialog open with the user's entries.
void CSoundOutputDlg::accept() {
    platform::MidiSettings chosen;
    chosen.output = m_pSequencer->isChecked() ? platform::MidiSettings::Output::AlsaSequencer
                                              : platform::MidiSettings::Output::BuiltInSynth;
    const QString font = m_pSoundFont->currentText().trimmed();
    // An empty box, or one holding only blanks, means the font the dialog was opened with rather
    // than an empty path.
    chosen.soundFont =
        font.isEmpty() ? m_settings.soundFont : std::filesystem::path(font.toStdString());
    chosen.audio = static_cast<Audio>(m_pAudio->currentData().toInt());
    chosen.destination = m_pDestination->currentData().toString().toStdString();
    std::error_code error;
    // The font is checked only for the output that needs it; with the sequencer chosen, a missing
    // font does not stop OK. The error_code form returns false on a file system error instead of
    // throwing, so an unreadable path is refused like a missing file.
    if (chosen.output == platform::MidiSettings::Output::BuiltInSynth &&
        !std::filesystem::is_regular_file(chosen.soundFont, error)) {
        platform::MessageBox(
            this,
            QStringLiteral("サウンドフォント %1 が見つかりません").arg(PathText(chosen.soundFont)));
        return;
    }
    m_settings = chosen;
    QDialog::accept();
}
