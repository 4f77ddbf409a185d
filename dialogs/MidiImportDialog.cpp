/*
 * Asks how a MIDI file is to be imported and keeps the answer in choice_. The constructor fills
 * choice_ and the controls with the same starting values, so Choice() is usable before OK. Only
 * accept() copies the controls back, so a cancelled dialog still reports the starting values.
 */
#include "dialogs/MidiImportDialog.h"

#include "platform/ui/DialogControls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>

namespace {

// Zero is left out because MIDI treats a note-on with velocity 0 as a note-off.
constexpr int kLowestVelocity = 1;
constexpr int kHighestVelocity = 127;

QLabel* AddLabel(QDialog* dialog, const platform::DialogUnits& units, const QString& text,
                 QWidget* buddy, int y) {
    auto* label = new QLabel(text, dialog);
    // The buddy gives the label's & shortcut a control to focus.
    label->setBuddy(buddy);
    platform::PlaceControl(units, label, 0, 7, y + 2, 78, 8);
    return label;
}

// A part described as "Drums" with 12 percussion notes reads "Drums（音12個）".
QString PartText(const DrumPart& part) {
    return QStringLiteral("%1（音%2個）")
        .arg(QString::fromStdString(part.description))
        .arg(part.percussionNotes);
}

} // namespace

MidiImportDialog::MidiImportDialog(const std::string& fileName, const std::vector<DrumPart>& parts,
                                   std::int32_t strongVelocity, std::int32_t weakVelocity,
                                   bool songOpen, QWidget* parent)
    : QDialog(parent) {
    // Set before the spin box is made, which takes its first value from here.
    choice_.strongSplit = DefaultStrongSplit(strongVelocity, weakVelocity);
    const platform::DialogUnits units =
        platform::SetUpDialog(this, QStringLiteral("MIDIファイルの読み込み"), 240, 158);

    auto* file = new QLabel(QString::fromStdString(fileName), this);
    // A label otherwise guesses the format, and a file name that looks like markup would be
    // rendered as such.
    file->setTextFormat(Qt::PlainText);
    platform::PlaceControl(units, file, 1000, 7, 7, 226, 8);

    auto* mode = new QGroupBox(QStringLiteral("読み込み方"), this);
    platform::PlaceControl(units, mode, 0, 7, 19, 226, 38);
    // Both radio buttons are children of the dialog, not of the group box. Sharing that parent is
    // what makes them exclude each other.
    replace_ = new QRadioButton(QStringLiteral("曲を置き換える(&R)"), this);
    platform::PlaceControl(units, replace_, 1001, 13, 30, 214, 10);
    add_ = new QRadioButton(QStringLiteral("開いている曲にパターンと小節を追加する(&D)"), this);
    platform::PlaceControl(units, add_, 1002, 13, 42, 214, 10);
    replace_->setChecked(true);
    // While disabled it cannot be checked by the user, so accept() then yields ReplaceSong.
    add_->setEnabled(songOpen);

    part_ = new QComboBox(this);
    for (const DrumPart& part : parts) {
        part_->addItem(PartText(part));
    }
    part_->setEnabled(parts.size() > 1); // a choice only when there is one to make
    platform::PlaceControl(units, part_, 1003, 87, 63, 146, 14);
    AddLabel(this, units, QStringLiteral("ドラムのパート(&P):"), part_, 63);

    split_ = new QSpinBox(this);
    // The range comes before the value: a spin box starts with 0 to 99 and would cut a split of
    // 110 down to 99.
    split_->setRange(kLowestVelocity, kHighestVelocity);
    split_->setValue(choice_.strongSplit);
    platform::PlaceControl(units, split_, 1004, 87, 83, 40, 14);
    AddLabel(this, units, QStringLiteral("大きい丸にする強さ(&S):"), split_, 83);
    auto* hint = new QLabel(QStringLiteral("この値以上のベロシティは大きい丸、未満は小さい丸に"
                                           "なります。曲の音量（大きい丸%1、小さい丸%2）と違う"
                                           "ベロシティは、その音の音量として残ります。")
                                .arg(strongVelocity)
                                .arg(weakVelocity),
                            this);
    hint->setWordWrap(true);
    platform::PlaceControl(units, hint, 0, 7, 101, 226, 28);

    platform::AddOkCancel(this, units, 127, 183, 137);
}

MidiImportDialog::~MidiImportDialog() = default;

void MidiImportDialog::accept() {
    choice_.mode =
        add_->isChecked() ? MidiImportChoice::Mode::AddToSong : MidiImportChoice::Mode::ReplaceSong;
    // An empty combo box reports -1, which would become a huge index when cast to size_t.
    choice_.part = static_cast<std::size_t>(std::max(part_->currentIndex(), 0));
    // Takes in text still being typed, so that value() matches what the user sees.
    split_->interpretText();
    choice_.strongSplit = split_->value();
    QDialog::accept();
}
