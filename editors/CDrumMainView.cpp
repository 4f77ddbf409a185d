/*
 * Shows the song in a grid and turns edits made there into changes of the song data. Row 0 holds
 * the headings, song entry i sits on grid row i + 1, and the empty row after the last entry
 * appends. Typed text arrives in OnCellEdited, is checked against the pattern registry, written to
 * the song, shown again and then recorded as an undo step; inserting and deleting bars do the same
 * but rebuild the whole grid. The name and comment columns keep one cached width per grid row, so
 * a single changed cell can be measured alone. A change of the row count must therefore bring the
 * caches along.
 */
#include "editors/CDrumMainView.h"

#include "dialogs/LeadingDecimal.h"
#include "editors/CDrumMainDoc.h"
#include "editors/EditorHost.h"
#include "editors/PlayheadColours.h"
#include "editors/SongHistory.h"
#include "editors/TextAdvanceCache.h"
#include "editors/TypedText.h"
#include "grid/CGridCtrl.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessageBox.h"
#include "res/CommandIds.h"
#include "res/Resources.h"
#include "songdata/Melody.h"
#include "songdata/PatternFactory.h"

#include <QColor>
#include <QMenu>
#include <QPushButton>
#include <charconv>
#include <iterator>
#include <new>
#include <unordered_map>

namespace {

// In pixels, while the constructor places its controls in dialog units; resizeEvent replaces the
// grid's first placement with one that starts here.
constexpr int kBandAboveGrid = 50; // the buttons' band above the grid, in pixels
constexpr unsigned kCentredFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr unsigned kIdFormat = DT_RIGHT | DT_VCENTER | DT_SINGLELINE;
constexpr unsigned kTextFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;

// The widths the grid gives the cells of one column below its headings, each distinct text
// measured once. It measures as the grid does (the text's advance in the cell's font, plus the
// margins), which holds because every such cell has the grid font and no picture; `row` is
// one of them.
class BodyTextMeter {
public:
    // The margins are what remains of the sample cell's width without its text: a cell measured at
    // 46 whose text advances 40 leaves 6, which Width then adds to each text.
    BodyTextMeter(const CGridCtrl& grid, int row, int col)
        : m_advances(grid.GetItemFont(row, col), grid.viewport()),
          m_extra(grid.MeasureCell(row, col).width() -
                  m_advances.Advance(grid.GetItemText(row, col))) {}

    int Width(const QString& text) { return m_advances.Advance(text) + m_extra; }

private:
    // Must stay declared before m_extra: members are initialised in declaration order, and the
    // value of m_extra is computed with this cache.
    TextAdvanceCache m_advances;
    int m_extra;
};

// The same text as QString::number(value), without its locale machinery: the song fills a bar
// number into every row.
QString DecimalText(int value) {
    // Room for every 32-bit int, the longest being -2147483648 with 11 characters. to_chars writes
    // no terminator, so the length comes from the end pointer it returns.
    char digits[16];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    return QString::fromLatin1(digits, end - digits);
}

// What the id cell of grid row `row` shows of the song: the id of its bar while a pattern is
// registered under it; nothing for the appending row.
QString ShownId(int row) {
    const std::vector<MelodyEntry>& entries = GetMelody().entries;
    // With 3 entries, rows 1 to 3 stand for entries 0 to 2; row 4 is the appending row and has no
    // entry to look up.
    if (row < 1 || row > static_cast<int>(entries.size())) {
        return QString();
    }
    const std::int32_t id = entries[static_cast<std::size_t>(row - 1)].patternId;
    return GetPatternFactory().FindPattern(id) ? QString::number(id) : QString();
}

void SetText(CGridCtrl& grid, int row, int col, const QString& text, unsigned format) {
    GridItem item;
    item.row = row;
    item.col = col;
    item.mask = GIM_TEXT | GIM_FORMAT;
    item.format = format;
    item.text = text;
    grid.SetItem(item);
}

} // namespace

// Makes the controls only. The grid has no rows or columns until OnInitialUpdate gives it some.
CDrumMainView::CDrumMainView() {
    const platform::DialogUnits units;
    units.SetUpForm(this, 187, 213);
    SetFormSize(size());

    // Each button is 14 units wide, so 7, 21 and 35 set them side by side without a gap.
    const struct {
        int id;
        int x;
    } buttons[] = {{ID_PLAY_FROM_START, 7}, {ID_PLAY_FROM_SELECTION, 21}, {ID_STOP, 35}};
    for (const auto& entry : buttons) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::number(entry.id));
        units.Place(button, entry.x, 7, 14, 14);
        // Copied for the lambda, because the click comes long after the local array has gone.
        const int id = entry.id;
        connect(button, &QPushButton::clicked, this, [this, id] { SendCommand(id); });
    }

    m_grid = new CGridCtrl(0, 0, 0, 0, this);
    m_grid->setObjectName(QString::number(IDC_GRID));
    units.Place(m_grid, 7, 28, 173, 178);
    // The grid reports in two ways: clicks and finished edits come as GridListener calls, while
    // focus changes, pastes and changed cell texts come as codes to OnGridNotify.
    m_grid->SetListener(this);
    connect(m_grid, &CGridCtrl::GridNotify, this, &CDrumMainView::OnGridNotify);
    // The scroll area takes its viewport's context menu events; the position is the viewport's.
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, &CDrumMainView::ShowContextMenu);
}

// Defined here because destroying m_pasteStep needs the full QUndoCommand type, which the header
// only declares.
CDrumMainView::~CDrumMainView() = default;

// The cast gives nullptr for no document as well as for one of another class, so callers have to
// test the result.
CDrumMainDoc* CDrumMainView::GetDocument() const {
    return qobject_cast<CDrumMainDoc*>(platform::View::GetDocument());
}

void CDrumMainView::OnInitialUpdate() {
    platform::View::OnInitialUpdate();
    const struct {
        int id;
        int icon;
    } icons[] = {{ID_PLAY_FROM_START, 132}, {ID_PLAY_FROM_SELECTION, 148}, {ID_STOP, 147}};
    for (const auto& entry : icons) {
        if (auto* button = findChild<QPushButton*>(QString::number(entry.id))) {
            button->setIcon(LoadIconResource(entry.icon));
            // Leaves 3 pixels free on each side: a 28 by 28 button gets a 22 by 22 icon.
            button->setIconSize(button->size() - QSize(6, 6));
        }
    }
    ResizeParentToFit(true);

    m_grid->SetEditable(true);
    m_grid->SetFullRowSelect(false);
    m_grid->SetDragAndDropEnabled(false);
    m_grid->SetRowResizeAllowed(false);
    m_grid->SetColumnResizeAllowed(false);
    m_grid->SetTitleTipsEnabled(false);
    m_grid->SetSelectionEnabled(false);
    try {
        // The headings and the appending row, which is what an empty song shows; RefreshFromSong
        // asks for the same two rows when its count is 0.
        m_grid->SetRowCount(2);
        m_grid->SetColumnCount(4);
        m_grid->SetFixedRowCount(1);
        m_grid->SetFixedColumnCount(1);
    } catch (const std::bad_alloc&) {
        platform::MessageBox(this, "メモリが不足しています。", platform::MessageButtons::Ok,
                             platform::MessageIcon::Error);
        return;
    }
    SetText(*m_grid, 0, kBarColumn, "小節", kCentredFormat);
    SetText(*m_grid, 1, kBarColumn, "1", kCentredFormat);
    SetText(*m_grid, 0, kIdColumn, "パターンID", kCentredFormat);
    SetText(*m_grid, 0, kNameColumn, "パターン名", kCentredFormat);
    SetText(*m_grid, 0, kCommentColumn, "コメント", kCentredFormat);
    SetText(*m_grid, 1, kIdColumn, QString(), kIdFormat);
    SetText(*m_grid, 1, kNameColumn, QString(), kTextFormat);
    SetText(*m_grid, 1, kCommentColumn, QString(), kTextFormat);
    SetNameReadOnly(1);
    m_grid->AutoSize();
    // Measured once the texts are in place. This gives the caches their first full set of widths,
    // which later changes of single cells update.
    MeasureColumn(kNameColumn);
    MeasureColumn(kCommentColumn);
}

void CDrumMainView::EndPendingEdit() {
    m_grid->EndEditing();
}

void CDrumMainView::RefreshFromSong() {
    const std::vector<MelodyEntry>& entries = GetMelody().entries;
    const int count = static_cast<int>(entries.size());
    const int appending = count + 1;
    // Headings, one row per entry and the appending row: 3 entries make 5 rows, with row 4 for
    // appending.
    m_grid->SetRowCount(count + 2);
    FillSongRow(appending, PatternTexts{}, QString());
    SetNameReadOnly(appending);

    // The name and comment cells are measured as they are filled, each distinct text once.
    BodyTextMeter nameMeter(*m_grid, appending, kNameColumn);
    // The appending row is the sample for both meters since it exists even when the song is empty.
    BodyTextMeter commentMeter(*m_grid, appending, kCommentColumn);
    // Indexed by grid row, headings included, so the finished vector can go into the cache as it
    // is.
    std::vector<int> nameWidths(static_cast<std::size_t>(count + 2));
    std::vector<int> commentWidths(nameWidths.size());
    // The meters hold only for cells below the headings, so the grid itself measures row 0.
    nameWidths[0] = MeasureWidth(0, kNameColumn);
    commentWidths[0] = MeasureWidth(0, kCommentColumn);
    nameWidths[appending] = nameMeter.Width(QString());
    commentWidths[appending] = commentMeter.Width(QString());

    // Each pattern's texts are made and measured once, however many rows name it.
    struct ShownPattern {
        PatternTexts texts;
        int nameWidth = 0;
    };
    std::unordered_map<std::int32_t, ShownPattern> patterns;
    const PatternFactory& factory = GetPatternFactory();
    for (int i = 0; i < count; ++i) {
        // Adds an entry only for an id not met before. For the ids 5, 5, 7 the registry is asked
        // twice, not three times; an id without a pattern is remembered too, with empty texts.
        const auto [known, added] = patterns.try_emplace(entries[i].patternId);
        if (added) {
            known->second.texts = TextsOf(factory.FindPattern(entries[i].patternId).get());
            known->second.nameWidth = nameMeter.Width(known->second.texts.name);
        }
        const PatternTexts& texts = known->second.texts;
        // A comment is hidden while its pattern is missing, yet stays in the song, so it shows
        // again when the row is next filled with the pattern registered.
        const bool commented = texts.shown && !entries[i].comment.empty();
        const QString comment = commented ? QString::fromStdString(entries[i].comment) : QString();
        FillSongRow(i + 1, texts, comment);
        SetNameReadOnly(i + 1);
        nameWidths[i + 1] = known->second.nameWidth;
        commentWidths[i + 1] = commented ? commentMeter.Width(comment) : commentWidths[appending];
    }
    // Replacing all widths at once brings the caches back to one width per row; the columns are
    // then fitted once instead of once per row.
    WidthsOf(kNameColumn).Assign(std::move(nameWidths));
    WidthsOf(kCommentColumn).Assign(std::move(commentWidths));
    FitColumn(kNameColumn);
    FitColumn(kCommentColumn);
    m_grid->viewport()->update();
}

// Updates a single row that already exists. The cells are measured after they are filled and
// before the column is fitted, as the fit reads only the cached widths.
void CDrumMainView::ShowSongRow(int row, const Measure* pattern, const QString& comment) {
    const PatternTexts texts = TextsOf(pattern);
    FillSongRow(row, texts, texts.shown ? comment : QString());
    for (int col : {kNameColumn, kCommentColumn}) {
        RemeasureCell(row, col);
        FitColumn(col);
    }
}

void CDrumMainView::ShowPatternRows(std::int32_t id) {
    const std::vector<MelodyEntry>& entries = GetMelody().entries;
    const PatternTexts texts = TextsOf(GetPatternFactory().FindPattern(id).get());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Compares the ids in the song, not the texts in the grid: a row whose pattern was missing
        // has an empty id cell and would not be found by its text.
        if (entries[i].patternId != id) {
            continue;
        }
        const int row = static_cast<int>(i) + 1;
        FillSongRow(row, texts, texts.shown ? QString::fromStdString(entries[i].comment) : "");
        RemeasureCell(row, kNameColumn);
        RemeasureCell(row, kCommentColumn);
    }
    FitColumn(kNameColumn);
    FitColumn(kCommentColumn);
    m_grid->viewport()->update();
}

// Moving the focus also moves the target of the bar commands, since FocusEntry reads the focus
// cell.
void CDrumMainView::ShowPlayPosition(int entry) {
    m_grid->SetFocusCell(entry + 1, kIdColumn);
    m_grid->EnsureVisible(entry + 1, kIdColumn);
}

void CDrumMainView::ShowPlayingBar(int entry) {
    if (entry == m_playingBar) {
        return;
    }
    const auto paintBar = [this](int shownEntry, const QColor& color) {
        const int row = shownEntry + 1;
        // Entry -1 gives row 0 and is skipped, so the headings are never coloured. The upper bound
        // covers a marked bar whose row has gone since, as after a deletion.
        if (row > 0 && row < m_grid->GetRowCount()) {
            m_grid->SetItemBkColor(row, kBarColumn, color);
            m_grid->InvalidateCell(row, kBarColumn);
        }
    };
    // The default QColor is an invalid colour and stands for no mark. The old and the new bar
    // differ here, because an equal one has returned above.
    paintBar(m_playingBar, QColor());
    paintBar(entry, kPlayingHeading);
    m_playingBar = entry;
}

void CDrumMainView::OnCellClick(int row, int col) {
    if (row == 0 || col != kBarColumn) {
        return;
    }
    // The id cell is empty on the appending row and on rows whose pattern was missing when they
    // were filled, so a click there opens nothing.
    const QString idText = m_grid->GetItemText(row, kIdColumn);
    if (idText.isEmpty()) {
        return;
    }
    if (const MeasurePtr pattern = GetPatternFactory().FindPattern(LeadingDecimal(idText))) {
        EditorHost::Get().ShowPatternWindowBehindSong(*pattern);
    }
}

// The cell not edited supplies the other half of the entry: a typed id goes with the comment
// shown, a typed comment with the id shown. The song is written only after the character check and
// the pattern lookup have passed.
void CDrumMainView::OnCellEdited(int row, int col, QString text) {
    if (text.isEmpty() || (col != kIdColumn && col != kCommentColumn)) {
        return;
    }
    Melody& song = GetMelody();
    const int count = static_cast<int>(song.entries.size());
    // Row count + 1 is the appending row: with 3 entries, rows 1 to 4 are taken.
    if (row < 1 || row > count + 1) {
        return;
    }
    if (col == kCommentColumn && RefuseUnsavableComment(row, text)) {
        return;
    }
    const bool idEdited = col == kIdColumn;
    const std::int32_t id = LeadingDecimal(idEdited ? text : m_grid->GetItemText(row, kIdColumn));
    const QString comment = idEdited ? m_grid->GetItemText(row, kCommentColumn) : text;
    const MeasurePtr pattern = GetPatternFactory().FindPattern(id);
    if (!pattern) {
        if (!m_unknownIdTold) {
            platform::MessageBox(this, "指定IDのパターンは登録されてません");
            // Set only while a paste is in progress. Outside one it stays false, so every unknown
            // id typed by hand is told.
            m_unknownIdTold = m_pasteStep != nullptr;
        }
        // The song has not been touched, so the cell goes back to the id it holds for this row.
        m_grid->SetItemText(row, kIdColumn, ShownId(row));
        m_grid->InvalidateCell(row, kIdColumn);
        return;
    }
    const auto index = static_cast<std::size_t>(row - 1);
    const MelodyEntry entry{id, comment.toStdString()};
    std::vector<MelodyEntry> before;
    if (index < song.entries.size()) {
        // An equal entry records no step. The modified flag follows the history, so retyping the
        // same value leaves the song unmodified.
        if (song.entries[index] == entry) {
            ShowSongRow(row, pattern.get(), comment); // "01" typed over 1 shows 1 again
            return;
        }
        // Stays empty for the appending row, where index equals the number of entries; the
        // recorded step then has one row after and none before.
        before.push_back(song.entries[index]);
    }
    song.SetEntry(index, entry);
    ShowSongRow(row, pattern.get(), comment);

    // The appending row has just become a bar, so a new one is needed below it. In a grid of 5
    // rows, typing into row 4 adds a row numbered 5 and puts the focus on its id cell.
    if (row == m_grid->GetRowCount() - 1) {
        const int added = m_grid->InsertRow(QString::number(row + 1));
        m_grid->SetFocusCell(added, kIdColumn);
        SetNameReadOnly(added);
        for (int sized : {kNameColumn, kCommentColumn}) {
            // Keeps the caches at one width per grid row now that the grid has grown.
            WidthsOf(sized).Append(MeasureWidth(added, sized));
        }
    }
    RecordRows(idEdited ? QStringLiteral("パターンIDの変更") : QStringLiteral("コメントの変更"),
               index, std::move(before), {entry});
    // Paints at once, where update() would wait for the event loop.
    m_grid->viewport()->repaint();
}

void CDrumMainView::OnCellRClick(int row, int col) {
    if (row > 0) {
        // A press on the bar number selects the id cell of the same row instead, as the bar column
        // is a fixed one.
        m_grid->SetFocusCell(row, col == kBarColumn ? kIdColumn : col);
    }
}

bool CDrumMainView::OnCommand(int id) {
    // An id or comment still being typed is taken first, into the row it was typed in.
    switch (id) {
    case cmd::InsertBar:
        EndPendingEdit();
        InsertBar();
        return true;
    case cmd::DeleteBar:
        EndPendingEdit();
        DeleteBar();
        return true;
    default:
        return platform::View::OnCommand(id);
    }
}

std::optional<bool> CDrumMainView::IsCommandEnabled(int id) const {
    const int entry = FocusEntry();
    const int count = static_cast<int>(GetMelody().entries.size());
    switch (id) {
    case cmd::InsertBar:
        // The appending row counts as a place to insert, but an empty song has no bar to copy a
        // pattern from. With 3 entries, entry 3 allows inserting but not deleting.
        return entry >= 0 && count > 0;
    case cmd::DeleteBar:
        return entry >= 0 && entry < count;
    default:
        return platform::View::IsCommandEnabled(id);
    }
}

int CDrumMainView::FocusEntry() const {
    const int row = m_grid->GetFocusCell().row;
    const int count = static_cast<int>(GetMelody().entries.size());
    return row >= 1 && row <= count + 1 ? row - 1 : -1;
}

void CDrumMainView::InsertBar() {
    const std::vector<MelodyEntry>& entries = GetMelody().entries;
    const int entry = FocusEntry();
    if (entry < 0 || entries.empty()) {
        return;
    }
    const auto index = static_cast<std::size_t>(entry);
    // On the appending row of a 3-bar song, min(3, 2) picks the last bar's pattern, while the new
    // bar itself goes in at index 3. It starts without a comment.
    const MelodyEntry bar{entries[std::min(index, entries.size() - 1)].patternId, {}};
    GetMelody().ReplaceEntries(index, 0, {bar});
    RefreshFromSong();
    RecordRows(QStringLiteral("小節の挿入"), index, {}, {bar});
}

void CDrumMainView::DeleteBar() {
    const std::vector<MelodyEntry>& entries = GetMelody().entries;
    const int entry = FocusEntry();
    if (entry < 0 || entry >= static_cast<int>(entries.size())) {
        return;
    }
    const auto index = static_cast<std::size_t>(entry);
    // A copy, since entries refers to the live song and the bar is gone from it after the next
    // call, while the undo step still needs it.
    const MelodyEntry bar = entries[index];
    GetMelody().ReplaceEntries(index, 1, {});
    RefreshFromSong();
    RecordRows(QStringLiteral("小節の削除"), index, {bar}, {});
}

void CDrumMainView::RecordRows(const QString& text, std::size_t index,
                               std::vector<MelodyEntry> before, std::vector<MelodyEntry> after) {
    if (m_pasteStep) {
        // Not leaked: a QUndoCommand made with a parent belongs to that parent, which redoes its
        // children in order and undoes them in reverse.
        new RowsChange(text, index, std::move(before), std::move(after), m_pasteStep.get());
        return;
    }
    EditorHost::Get().RecordSongChange(
        std::make_unique<RowsChange>(text, index, std::move(before), std::move(after)));
}

void CDrumMainView::ShowContextMenu(const QPoint& position) {
    QMenu menu(this);
    EditorHost& host = EditorHost::Get();
    for (int id : {cmd::InsertBar, cmd::DeleteBar}) {
        if (QAction* action = host.CommandAction(id)) {
            // Set just before the menu opens, because the answer depends on the focus row, which
            // OnCellRClick moves. The menu does not own these actions; they come from the host and
            // outlive it.
            action->setEnabled(IsCommandEnabled(id).value_or(true));
            menu.addAction(action);
        }
    }
    menu.exec(m_grid->viewport()->mapToGlobal(position));
}

bool CDrumMainView::RefuseUnsavableComment(int row, const QString& text) {
    const QString shown = SongComment(row);
    const TypedPart typed = TypedPartOf(shown, text);
    // Tests the part that TypedPartOf takes from the old and new texts, not the whole comment.
    const std::optional<QString> refused = UnsavableCharacter(typed.text);
    if (!refused) {
        return false;
    }
    // The old comment is back in the cell before the user is told, and the caller then returns
    // without changing the song.
    m_grid->SetItemText(row, kCommentColumn, shown);
    m_grid->InvalidateCell(row, kCommentColumn);
    WarnUnsavableCharacter(this, *refused);
    return true;
}

QString CDrumMainView::SongComment(int row) const {
    const std::vector<MelodyEntry>& entries = GetMelody().entries;
    if (row < 1 || row > static_cast<int>(entries.size())) {
        return QString();
    }
    const MelodyEntry& entry = entries[static_cast<std::size_t>(row - 1)];
    // Follows the same rule as filling a row, so the result matches what the cell showed before
    // the edit.
    const bool shown = GetPatternFactory().FindPattern(entry.patternId) != nullptr;
    return shown ? QString::fromStdString(entry.comment) : QString();
}

void CDrumMainView::resizeEvent(QResizeEvent* event) {
    platform::View::resizeEvent(event);
    // Null until the constructor makes the grid, which happens after the form has been given its
    // size.
    if (m_grid) {
        m_grid->setGeometry(0, kBandAboveGrid, width(), height() - kBandAboveGrid);
        m_grid->update();
    }
}

void CDrumMainView::SendCommand(int id) {
    CDrumMainDoc* document = GetDocument();
    // The document is asked first; the host gets a command only when there is no document or it
    // does not handle it.
    if (document == nullptr || !document->OnCommand(id)) {
        EditorHost::Get().OnCommand(id);
    }
}

CDrumMainView::PatternTexts CDrumMainView::TextsOf(const Measure* pattern) {
    if (pattern == nullptr) {
        return {};
    }
    // The leading true tells an existing pattern with an empty name from a missing one, for which
    // the default-made texts have shown set to false.
    return {true, QString::number(pattern->id), QString::fromStdString(pattern->GetName())};
}

// Leaves the cached widths alone; callers must measure the name and comment cells afterwards or
// assign new widths.
void CDrumMainView::FillSongRow(int row, const PatternTexts& pattern, const QString& comment) {
    m_grid->SetItemText(row, kBarColumn, DecimalText(row));
    m_grid->SetItemText(row, kIdColumn, pattern.id);
    m_grid->SetItemText(row, kNameColumn, pattern.name);
    m_grid->SetItemText(row, kCommentColumn, comment);
}

void CDrumMainView::SetNameReadOnly(int row) {
    // The name belongs to the pattern and is not edited here. The flag is added to the state read
    // back, so other state bits survive.
    m_grid->SetItemState(row, kNameColumn, m_grid->GetItemState(row, kNameColumn) | GCS_READONLY);
}

ColumnWidthCache& CDrumMainView::WidthsOf(int col) {
    // Every column but the name column gets the comment cache, so call it with these two columns
    // only.
    return m_widths[col == kNameColumn ? 0 : 1];
}

int CDrumMainView::MeasureWidth(int row, int col) const {
    return m_grid->MeasureCell(row, col).width();
}

void CDrumMainView::MeasureColumn(int col) {
    std::vector<int> widths;
    // Starts at row 0 so that the heading also counts towards the column's width.
    for (int row = 0; row < m_grid->GetRowCount(); ++row) {
        widths.push_back(MeasureWidth(row, col));
    }
    WidthsOf(col).Assign(std::move(widths));
}

void CDrumMainView::RemeasureCell(int row, int col) {
    ColumnWidthCache& widths = WidthsOf(col);
    // A row the cache does not hold yet is skipped; its width comes in through Append or Assign.
    if (row >= 0 && row < widths.RowCount()) {
        widths.Set(row, MeasureWidth(row, col));
    }
}

void CDrumMainView::FitColumn(int col) {
    // Uses cached widths alone, so a stale one would give a wrong column width. The scroll bars
    // follow because the total width may have changed.
    m_grid->SetColumnWidth(col, WidthsOf(col).Widest());
    m_grid->UpdateScrollBars();
}

void CDrumMainView::OnGridNotify(int code, int row, int col) {
    // The bar commands follow the focus row, also for their keys.
    if (code == CGridCtrl::GN_FOCUSCHANGED) {
        platform::Application::Instance()->Commands().RequestUpdate();
    }
    // The user changed a cell's text (an edit, the Delete key, a paste): its width changed.
    if (code == CGridCtrl::GN_ENDLABELEDIT && (col == kNameColumn || col == kCommentColumn)) {
        // Only the cached width changes here; the column takes it into account at the next
        // FitColumn.
        RemeasureCell(row, col);
    }
    // An emptied id cell (the Delete key, an edit, a paste) still plays its bar's pattern, so
    // it shows the id again; removing a bar is the song window's own command.
    if (code == CGridCtrl::GN_ENDLABELEDIT && col == kIdColumn &&
        m_grid->GetItemText(row, col).isEmpty()) {
        m_grid->SetItemText(row, col, ShownId(row));
        m_grid->InvalidateCell(row, col);
    }
    if (code == CGridCtrl::GN_BEGINPASTE || code == CGridCtrl::GN_ENDPASTE) {
        // Reset at both ends: a paste with ten unknown ids tells the user once, and the next paste
        // tells again.
        m_unknownIdTold = false;
    }
    if (code == CGridCtrl::GN_BEGINPASTE) {
        // While this step exists, RecordRows adds row changes to it as children instead of
        // recording each one.
        m_pasteStep = std::make_unique<QUndoCommand>(QStringLiteral("貼り付け"));
    }
    if (code == CGridCtrl::GN_ENDPASTE && m_pasteStep) {
        // Moved out first, so m_pasteStep is already empty when the host is called and later
        // changes are recorded singly again.
        std::unique_ptr<QUndoCommand> step = std::move(m_pasteStep);
        // A paste that changed no row is dropped; recording it would add an undo step without
        // effect and mark the song modified.
        if (step->childCount() > 0) {
            EditorHost::Get().RecordSongChange(std::move(step));
        }
    }
}
