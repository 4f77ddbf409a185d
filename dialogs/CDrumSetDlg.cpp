/*
 * Edits the drum set as a list of rows and touches the shared song data only on OK. The
 * constructor fills the left list from the whole instrument table and the right one from the
 * current drum set. The buttons then add, remove and reorder rows on the right, so a cancelled
 * dialog changes nothing. Each row carries its instrument's note number, which is looked up again
 * whenever the instrument is needed, and accept turns the rows back into instrument pointers in
 * their displayed order.
 */
#include "dialogs/CDrumSetDlg.h"

#include "platform/ui/DialogControls.h"
#include "platform/ui/MessageBox.h"
#include "playback/MidiPlayer.h"
#include "res/Resources.h"
#include "songdata/DrumSet.h"
#include "songdata/SongData.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <mutex>
#include <utility>

namespace {

// Item data slot holding the note number, the key that leads from a row back to its instrument.
constexpr int kNoteRole = Qt::UserRole;

// The row of the list's selected item (single selection), or -1.
int SelectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
}

const DrumInstrument* InstrumentOf(const QListWidgetItem* item) {
    return FindDrumInstrument(item->data(kNoteRole).toInt());
}

void AddGroup(QDialog* dialog, const platform::DialogUnits& units, const QString& title, int x,
              int width) {
    auto* group = new QGroupBox(title, dialog);
    dialogs::PlaceControl(units, group, 0, x, 7, width, 144);
}

QListWidget* AddList(QDialog* dialog, const platform::DialogUnits& units, int id, int x, int y) {
    auto* list = new QListWidget(dialog);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setIconSize(QSize(20, 20));
    list->setUniformItemSizes(true);
    dialogs::PlaceControl(units, list, id, x, y, 100, 108);
    return list;
}

// An item showing `instrument` with its picture from `pictures`.
QListWidgetItem* MakeItem(const DrumInstrument& instrument, const std::vector<QPixmap>& pictures) {
    auto* item = new QListWidgetItem(QString::fromStdString(instrument.name));
    // A picture index outside the vector leaves the item without an icon instead of reading past
    // the end.
    if (instrument.iconIndex >= 0 &&
        static_cast<std::size_t>(instrument.iconIndex) < pictures.size()) {
        item->setIcon(QIcon(pictures[instrument.iconIndex]));
    }
    item->setData(kNoteRole, instrument.note);
    return item;
}

} // namespace

CDrumSetDlg::CDrumSetDlg(std::vector<QPixmap> pictures, QWidget* parent)
    : QDialog(parent), m_pictures(std::move(pictures)) {
    const platform::DialogUnits units =
        dialogs::SetUpDialog(this, QStringLiteral("ドラムセット定義"), 256, 180);
    AddGroup(this, units, QStringLiteral("全パーカッション"), 7, 112);
    AddGroup(this, units, QStringLiteral("表示するパーカッション"), 139, 110);
    m_pAllList = AddList(this, units, 1022, 14, 21);
    // Rows stand in text order, not in the map's order, so a row number says nothing about the
    // note; read it from the item.
    m_pAllList->setSortingEnabled(true);
    // Left unsorted, because the row order here is the order accept stores.
    m_pShownList = AddList(this, units, 1023, 144, 20);

    const auto button = [&](int id, const QString& text, int x, int y) {
        return dialogs::AddButton(this, units, id, text, x, y, 14, 14);
    };
    const QIcon playIcon = LoadIconResource(132);
    const auto playButton = [&](int id, int x) {
        return dialogs::AddIconButton(this, units, id, QStringLiteral("PLAY"), playIcon, x, 132, 14,
                                      14);
    };
    connect(button(1024, QStringLiteral("→"), 122, 44), &QPushButton::clicked, this,
            &CDrumSetDlg::OnAdd);
    connect(button(1025, QStringLiteral("←"), 122, 73), &QPushButton::clicked, this,
            &CDrumSetDlg::OnRemove);
    connect(button(1026, QStringLiteral("↑"), 144, 132), &QPushButton::clicked, this,
            &CDrumSetDlg::OnMoveUp);
    connect(button(1027, QStringLiteral("↓"), 166, 132), &QPushButton::clicked, this,
            &CDrumSetDlg::OnMoveDown);
    connect(playButton(1002, 100), &QPushButton::clicked, this,
            [this] { PlaySelection(m_pAllList); });
    connect(playButton(1003, 230), &QPushButton::clicked, this,
            [this] { PlaySelection(m_pShownList); });
    dialogs::AddOkCancel(this, units, 70, 136, 159);

    FillLists();
}

CDrumSetDlg::~CDrumSetDlg() = default;

void CDrumSetDlg::FillLists() {
    for (const auto& [note, instrument] : GetDrumInstrumentMap()) {
        m_pAllList->addItem(MakeItem(instrument, m_pictures));
    }
    for (const DrumInstrument* instrument : GetDrumSet().instruments) {
        // Empty entries get no row, so OK drops them: a set of A, null, B shows two rows and is
        // stored as A, B.
        if (instrument != nullptr) {
            m_pShownList->addItem(MakeItem(*instrument, m_pictures));
        }
    }
}

void CDrumSetDlg::OnAdd() {
    const int row = SelectedRow(m_pAllList);
    if (row < 0) {
        return;
    }
    const DrumInstrument* instrument = InstrumentOf(m_pAllList->item(row));
    for (int i = 0; i < m_pShownList->count(); ++i) {
        // An instrument may appear only once; adding one already shown leaves the list and its
        // selection as they were.
        if (InstrumentOf(m_pShownList->item(i))->note == instrument->note) {
            return;
        }
    }
    QListWidgetItem* item = MakeItem(*instrument, m_pictures);
    m_pShownList->addItem(item);
    m_pShownList->scrollToItem(item);
    m_pShownList->setCurrentItem(item);
}

void CDrumSetDlg::OnRemove() {
    const int row = SelectedRow(m_pShownList);
    if (row < 0) {
        return;
    }
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete m_pShownList->takeItem(row);
    // Qt can move the selection to a neighbouring row; clearing it keeps a repeated click from
    // removing that one too.
    m_pShownList->clearSelection();
}

void CDrumSetDlg::OnMoveUp() {
    const int row = SelectedRow(m_pShownList);
    // Rules out both the top row and the -1 of an empty selection.
    if (row > 0) {
        Move(row, row - 1);
    }
}

void CDrumSetDlg::OnMoveDown() {
    const int row = SelectedRow(m_pShownList);
    // With three rows, row 2 fails the test 2 < 2 and stays last.
    if (row >= 0 && row < m_pShownList->count() - 1) {
        Move(row, row + 1);
    }
}

void CDrumSetDlg::Move(int from, int to) {
    // The list stays where the user scrolled it, even when the moved item is out of sight.
    QScrollBar* scrollBar = m_pShownList->verticalScrollBar();
    const int scrolled = scrollBar->value();
    QListWidgetItem* item = m_pShownList->takeItem(from);
    // The index counts rows after the removal: moving row 1 of three down takes it out, leaving
    // two, and inserts at 2, the end.
    m_pShownList->insertItem(to, item);
    m_pShownList->setCurrentItem(item);
    // Must come last, since setCurrentItem may scroll the moved item into view.
    scrollBar->setValue(scrolled);
}

void CDrumSetDlg::PlaySelection(const QListWidget* list) {
    const int row = SelectedRow(list);
    if (row < 0) {
        return;
    }
    MidiPlayer player;
    try {
        player.Open();
    } catch (const Exception& error) {
        platform::MessageBox(this, QString::fromStdString(error.message),
                             platform::MessageButtons::Ok);
        return;
    }
    player.PlayNote(InstrumentOf(list->item(row))->note);
    player.Close();
}

void CDrumSetDlg::accept() {
    {
        // Held from the clear to the last push_back, so a thread that takes the same mutex never
        // sees a half-filled set; the block releases it before the dialog closes.
        std::lock_guard lock(SongDataMutex());
        std::vector<const DrumInstrument*>& instruments = GetDrumSet().instruments;
        instruments.clear();
        for (int i = 0; i < m_pShownList->count(); ++i) {
            instruments.push_back(InstrumentOf(m_pShownList->item(i)));
        }
    }
    QDialog::accept();
}
