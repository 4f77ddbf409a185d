/*
 * Lets the user build a drum set by moving instruments from a sorted list of the whole table into
 * an ordered list of their own. The right list widget is itself the edited state: the buttons
 * change its rows, and Instruments() reads them back when asked. Rows carry just a note number,
 * which is looked up in the instrument table whenever the instrument is needed. The handlers start
 * from SelectedRow and do nothing when it gives -1.
 */
#include "dialogs/DrumSetDialog.h"

#include "platform/ui/DialogControls.h"
#include "platform/ui/MessageBox.h"
#include "playback/MidiPlayer.h"
#include "res/Resources.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <utility>

namespace {

// Where an item keeps its instrument's note, the key InstrumentOf searches by.
constexpr int kNoteRole = Qt::UserRole;

// The row of the list's selected item (single selection), or -1.
int SelectedRow(const QTreeWidget* list) {
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.front());
}

// OnAdd and PlaySelection use the result without a null test, so an item's note must be one the
// table knows.
const DrumInstrument* InstrumentOf(const QTreeWidgetItem* item) {
    return FindDrumInstrument(item->data(0, kNoteRole).toInt());
}

// Both boxes share top 7 and height 144, so the caller gives just the horizontal place.
void AddGroup(QDialog* dialog, const platform::DialogUnits& units, const QString& title, int x,
              int width) {
    auto* group = new QGroupBox(title, dialog);
    platform::PlaceControl(units, group, 0, x, 7, width, 144);
}

// A list of one column titled "楽器名", left-aligned, as wide as the list's client area minus a
// vertical scroll bar; the list has no header, so the title is not seen.
QTreeWidget* AddList(QDialog* dialog, const platform::DialogUnits& units, int id, int x, int y) {
    auto* list = new QTreeWidget(dialog);
    list->setColumnCount(1);
    list->setHeaderLabel(QStringLiteral("楽器名"));
    list->headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setIconSize(QSize(20, 20));
    list->setUniformRowHeights(true);
    platform::PlaceControl(units, list, id, x, y, 100, 108);
    // With stretching left on, the header would widen the column to the full width and override
    // the width set next.
    list->header()->setStretchLastSection(false);
    // Measured after PlaceControl, because the contents rectangle depends on the list's final
    // size. Leaving room for the scroll bar keeps a horizontal one from appearing once the rows
    // overflow.
    list->setColumnWidth(0,
                         list->contentsRect().width() -
                             list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list));
    return list;
}

// An item showing `instrument` with its picture from `pictures`.
QTreeWidgetItem* MakeItem(const DrumInstrument& instrument, const ImageList& pictures) {
    // The item starts without a list; the caller adds it to one, which then owns it.
    auto* item = new QTreeWidgetItem(QStringList(QString::fromStdString(instrument.name)));
    // An instrument whose index has no picture is listed by name alone.
    if (pictures.HasImage(instrument.iconIndex)) {
        item->setIcon(0, QIcon(pictures.Picture(instrument.iconIndex)));
    }
    item->setData(0, kNoteRole, instrument.note);
    return item;
}

} // namespace

// The lists must exist before FillLists runs at the end. Items take their icons from the member
// pictures_, since the parameter has been moved from.
DrumSetDialog::DrumSetDialog(ImageList pictures,
                             const std::vector<const DrumInstrument*>& instruments, QWidget* parent)
    : QDialog(parent), pictures_(std::move(pictures)) {
    const platform::DialogUnits units =
        platform::SetUpDialog(this, QStringLiteral("ドラムセット定義"), 256, 180);
    AddGroup(this, units, QStringLiteral("全パーカッション"), 7, 112);
    AddGroup(this, units, QStringLiteral("表示するパーカッション"), 139, 110);
    allList_ = AddList(this, units, 1022, 14, 21);
    shownList_ = AddList(this, units, 1023, 144, 20);

    const auto button = [&](int id, const QString& text, int x, int y) {
        return platform::AddButton(this, units, id, text, x, y, 14, 14);
    };
    const QIcon playIcon = LoadIconResource(132);
    const auto playButton = [&](int id, int x) {
        return platform::AddIconButton(this, units, id, QStringLiteral("PLAY"), playIcon, x, 132,
                                       14, 14);
    };
    connect(button(1024, QStringLiteral("→"), 122, 44), &QPushButton::clicked, this,
            &DrumSetDialog::OnAdd);
    connect(button(1025, QStringLiteral("←"), 122, 73), &QPushButton::clicked, this,
            &DrumSetDialog::OnRemove);
    connect(button(1026, QStringLiteral("↑"), 144, 132), &QPushButton::clicked, this,
            &DrumSetDialog::OnMoveUp);
    connect(button(1027, QStringLiteral("↓"), 166, 132), &QPushButton::clicked, this,
            &DrumSetDialog::OnMoveDown);
    // Both play buttons share one handler and differ in the list they pass.
    connect(playButton(1002, 100), &QPushButton::clicked, this,
            [this] { PlaySelection(allList_); });
    connect(playButton(1003, 230), &QPushButton::clicked, this,
            [this] { PlaySelection(shownList_); });
    platform::AddOkCancel(this, units, 70, 136, 159);

    FillLists(instruments);
}

DrumSetDialog::~DrumSetDialog() = default;

// The left list is sorted by its shown text, while the right one keeps the order given, because
// that order is part of the drum set.
void DrumSetDialog::FillLists(const std::vector<const DrumInstrument*>& instruments) {
    for (const auto& [note, instrument] : GetDrumInstrumentMap()) {
        allList_->addTopLevelItem(MakeItem(instrument, pictures_));
    }
    allList_->sortItems(0, Qt::AscendingOrder);
    for (const DrumInstrument* instrument : instruments) {
        // Null entries are dropped, so Instruments() can return fewer entries than were passed in.
        if (instrument != nullptr) {
            shownList_->addTopLevelItem(MakeItem(*instrument, pictures_));
        }
    }
}

// Rows are read from top to bottom, so moves made with the arrows show in the result. The pointers
// come from the table lookup and are not the caller's to delete.
std::vector<const DrumInstrument*> DrumSetDialog::Instruments() const {
    std::vector<const DrumInstrument*> instruments;
    for (int i = 0; i < shownList_->topLevelItemCount(); ++i) {
        instruments.push_back(InstrumentOf(shownList_->topLevelItem(i)));
    }
    return instruments;
}

void DrumSetDialog::OnAdd() {
    const int row = SelectedRow(allList_);
    if (row < 0) {
        return;
    }
    const DrumInstrument* instrument = InstrumentOf(allList_->topLevelItem(row));
    // A note may appear once in the set. Adding one that is already shown changes nothing, not
    // even the selection.
    for (int i = 0; i < shownList_->topLevelItemCount(); ++i) {
        if (InstrumentOf(shownList_->topLevelItem(i))->note == instrument->note) {
            return;
        }
    }
    // An item can belong to one list at a time, so the right list gets a new one and the left list
    // keeps its own.
    QTreeWidgetItem* item = MakeItem(*instrument, pictures_);
    shownList_->addTopLevelItem(item);
    shownList_->scrollToItem(item);
    shownList_->setCurrentItem(item);
}

void DrumSetDialog::OnRemove() {
    const int row = SelectedRow(shownList_);
    if (row < 0) {
        return;
    }
    // Taking an item out hands its ownership to the caller, so it has to be deleted here.
    delete shownList_->takeTopLevelItem(row);
    // The view may select a neighbour when the row goes. Clearing that makes a second press do
    // nothing until the user picks a row.
    shownList_->clearSelection();
}

void DrumSetDialog::OnMoveUp() {
    const int row = SelectedRow(shownList_);
    // Rules out both no selection (-1) and the top row (0).
    if (row > 0) {
        Move(row, row - 1);
    }
}

void DrumSetDialog::OnMoveDown() {
    const int row = SelectedRow(shownList_);
    // With three rows the last is row 2, and 2 < 2 fails, so it stays where it is.
    if (row >= 0 && row < shownList_->topLevelItemCount() - 1) {
        Move(row, row + 1);
    }
}

// `to` is the row the item ends up in, counted after it has been taken out. Moving B down in A, B,
// C is Move(1, 2): taking it leaves A, C, and inserting at 2 gives A, C, B.
void DrumSetDialog::Move(int from, int to) {
    // The list stays where the user scrolled it, even when the moved item is out of sight.
    QScrollBar* scrollBar = shownList_->verticalScrollBar();
    const int scrolled = scrollBar->value();
    QTreeWidgetItem* item = shownList_->takeTopLevelItem(from);
    shownList_->insertTopLevelItem(to, item);
    // Selects the moved item again, so that repeated presses keep moving the same one. This can
    // scroll the list, which is why the position is put back afterwards.
    shownList_->setCurrentItem(item);
    scrollBar->setValue(scrolled);
}

// The player lives for one press: it is opened, sounds one note and is closed again.
void DrumSetDialog::PlaySelection(const QTreeWidget* list) {
    const int row = SelectedRow(list);
    if (row < 0) {
        return;
    }
    MidiPlayer player;
    try {
        // A failed Open throws; the user sees the message and no note is sent.
        player.Open();
    } catch (const Exception& error) {
        platform::MessageBox(this, QString::fromStdString(error.message),
                             platform::MessageButtons::Ok);
        return;
    }
    player.PlayNote(InstrumentOf(list->topLevelItem(row))->note);
    player.Close();
}
