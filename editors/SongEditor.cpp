/*
 * Shows the song as a grid under the play and stop buttons: grid row 0 holds the headings, row r
 * the song entry r - 1, and one empty last row takes a new bar. User edits arrive in OnCellEdited
 * and go to the song model; the model's signals, connected in FollowModel, then bring the rows up
 * to date. The widths of the name and comment columns come from caches with one width for each
 * grid row, so code that adds rows or changes such a cell must update them too. A bar command ends
 * a pending edit before it reads the focus row.
 */
#include "editors/SongEditor.h"

#include "editors/EditorGrid.h"
#include "editors/EditorHost.h"
#include "editors/PlayheadColours.h"
#include "editors/SongDocument.h"
#include "editors/TextAdvanceCache.h"
#include "editors/TypedText.h"
#include "grid/GridControl.h"
#include "model/SongModel.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/LeadingDecimal.h"
#include "platform/ui/MessageBox.h"
#include "res/CommandIds.h"
#include "res/Resources.h"
#include "res/StringTable.h"
#include "songdata/PatternRegistry.h"
#include "songdata/Song.h"

#include <QColor>
#include <QMenu>
#include <QPushButton>
#include <charconv>
#include <iterator>
#include <unordered_map>

namespace {

constexpr int kBandAboveGrid = 50; // the buttons' band above the grid, in pixels
constexpr TextFormats kCentredFormat =
    TextFormat::Centre | TextFormat::Middle | TextFormat::SingleLine;
constexpr TextFormats kIdFormat = TextFormat::Right | TextFormat::Middle | TextFormat::SingleLine;
constexpr TextFormats kTextFormat = TextFormat::Left | TextFormat::Middle | TextFormat::SingleLine;

// The widths the grid gives the cells of one column below its headings, each distinct text
// measured once. It measures as the grid does (the text's advance in the cell's font, plus the
// margins), which holds because every such cell has the grid font and no picture; `row` is
// one of them.
class BodyTextMeter {
public:
    // The margins are what remains of a measured cell once its text's advance is taken off: a cell
    // 46 wide with a text of 40 leaves 6, so a text of 25 gets 31. advances_ must stay declared
    // before extra_, whose initializer uses it.
    BodyTextMeter(const GridControl& grid, int row, int col)
        : advances_(grid.GetItemFont(row, col), grid.viewport()),
          extra_(grid.MeasureCell(row, col).width() -
                 advances_.Advance(grid.GetItemText(row, col))) {}

    int Width(const QString& text) { return advances_.Advance(text) + extra_; }

private:
    TextAdvanceCache advances_;
    int extra_;
};

// The same text as QString::number(value), without its locale machinery: the song fills a bar
// number into every row.
QString DecimalText(int value) {
    // The longest int, -2147483648, takes 11 characters, so to_chars cannot run out of room and
    // its error code needs no check. It writes no terminating NUL, hence the explicit length
    // below.
    char digits[16];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    return QString::fromLatin1(digits, end - digits);
}

void SetText(GridControl& grid, int row, int col, const QString& text, TextFormats format) {
    GridItem item;
    item.row = row;
    item.col = col;
    item.mask = ItemField::Text | ItemField::Format;
    item.format = format;
    item.text = text;
    grid.SetItem(item);
}

} // namespace

SongEditor::SongEditor(SongModel& model) : model_(model) {
    const platform::DialogUnits units;
    units.SetUpForm(this, 187, 213);
    SetFormSize(size());

    const struct {
        int id;
        int x;
        const char* name;
    } buttons[] = {{ID_PLAY_FROM_START, 7, "最初から演奏"},
                   {ID_PLAY_FROM_SELECTION, 21, "選択位置から演奏"},
                   {ID_STOP, 35, "停止"}};
    for (const auto& entry : buttons) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::number(entry.id));
        // The command's tooltip, as on the toolbar.
        button->setToolTip(LoadString(entry.id).section(QLatin1Char('\n'), 1));
        button->setAccessibleName(QString::fromUtf8(entry.name));
        units.Place(button, entry.x, 7, 14, 14);
        // The lambda outlives the loop and the local table, so it captures a copy of the id and
        // not the entry.
        const int id = entry.id;
        connect(button, &QPushButton::clicked, this, [this, id] { SendCommand(id); });
    }

    grid_ = new GridControl(0, 0, 0, 0, this);
    grid_->setObjectName(QString::number(IDC_GRID));
    units.Place(grid_, 7, 28, 173, 178);
    grid_->SetListener(this);
    connect(grid_, &GridControl::GridNotify, this, &SongEditor::OnGridNotify);
    // The scroll area takes its viewport's context menu events; the position is the viewport's.
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, &SongEditor::ShowContextMenu);
}

SongEditor::~SongEditor() = default;

SongDocument* SongEditor::GetDocument() const {
    return qobject_cast<SongDocument*>(platform::View::GetDocument());
}

void SongEditor::OnInitialUpdate() {
    platform::View::OnInitialUpdate();
    const struct {
        int id;
        int icon;
    } icons[] = {{ID_PLAY_FROM_START, 132}, {ID_PLAY_FROM_SELECTION, 148}, {ID_STOP, 147}};
    for (const auto& entry : icons) {
        if (auto* button = findChild<QPushButton*>(QString::number(entry.id))) {
            button->setIcon(LoadIconResource(entry.icon));
            button->setIconSize(button->size() - QSize(6, 6));
        }
    }
    ResizeParentToFit(true);

    // A failed setup leaves before FollowModel, so no model signal reaches a grid that has no song
    // rows.
    if (!SetUpEditorGrid(*grid_, this, true, 2, 4)) {
        return;
    }
    SetText(*grid_, 0, kBarColumn, "小節", kCentredFormat);
    SetText(*grid_, 1, kBarColumn, "1", kCentredFormat);
    SetText(*grid_, 0, kIdColumn, "パターンID", kCentredFormat);
    SetText(*grid_, 0, kNameColumn, "パターン名", kCentredFormat);
    SetText(*grid_, 0, kCommentColumn, "コメント", kCentredFormat);
    SetText(*grid_, 1, kIdColumn, QString(), kIdFormat);
    SetText(*grid_, 1, kNameColumn, QString(), kTextFormat);
    SetText(*grid_, 1, kCommentColumn, QString(), kTextFormat);
    SetNameReadOnly(1);
    grid_->AutoSize();
    MeasureColumn(kNameColumn);
    MeasureColumn(kCommentColumn);
    RefreshFromSong();
    // Connected last, when the rows and the width caches already match the song, since the slots
    // update both in place.
    FollowModel();
}

void SongEditor::FollowModel() {
    connect(&model_, &SongModel::RowsChanged, this, &SongEditor::ShowRowsChanged);
    connect(&model_, &SongModel::PatternRenamed, this,
            [this](std::int32_t id) { ShowPatternRows({id}); });
    connect(&model_, &SongModel::RegistryChanged, this, &SongEditor::ShowPatternRows);
    connect(&model_, &SongModel::SongReplaced, this, &SongEditor::RefreshFromSong);
    connect(&model_, &SongModel::PlayheadMoved, this, &SongEditor::ShowPlayhead);
}

// Replaced rows are filled again where they are, and rows added at the end extend the grid; any
// other change moves or drops rows and rebuilds them all. Two rows of the grid are no bars, the
// heading and the appending row: with 3 bars it has 5 rows, and a bar added at index 3 has first =
// 4 = shown + 1. Row 4, until then the appending row, takes the bar, and row 5 becomes the new
// appending row.
void SongEditor::ShowRowsChanged(std::size_t index, std::size_t removed, std::size_t inserted) {
    const int shown = grid_->GetRowCount() - 2; // song rows shown before the change
    const int first = static_cast<int>(index) + 1;
    const int count = static_cast<int>(inserted);
    if (removed == inserted) {
        for (int row = first; row < first + count; ++row) {
            ShowRow(row);
        }
    } else if (removed == 0 && first == shown + 1) {
        // The appending row takes the first new row; a new appending row follows each.
        for (int row = first; row < first + count; ++row) {
            ShowRow(row);
            const int added = grid_->InsertRow(DecimalText(row + 1));
            SetNameReadOnly(added);
            for (int sized : {kNameColumn, kCommentColumn}) {
                // The caches grow with the grid, or RemeasureCell would pass over the new row when
                // the next turn fills it.
                WidthsOf(sized).Append(MeasureWidth(added, sized));
            }
        }
    } else {
        RefreshFromSong();
    }
    MarkPlayingBar(playingBar_); // a row of the playing bar made anew has lost its mark
    grid_->viewport()->update();
}

void SongEditor::ShowRow(int row) {
    // `row` must be at least 1, or the index would wrap round to a huge value. A row without a
    // registered pattern gets empty id and name cells.
    const auto index = static_cast<std::size_t>(row - 1);
    const std::optional<std::int32_t> id = model_.ShownPatternId(index);
    const PatternPtr pattern = id ? GetPatternRegistry().FindPattern(*id) : nullptr;
    FillSongRow(row, TextsOf(pattern.get()), QString::fromStdString(model_.ShownComment(index)));
    for (int col : {kNameColumn, kCommentColumn}) {
        RemeasureCell(row, col);
        FitColumn(col);
    }
}

void SongEditor::EndPendingEdit() {
    grid_->EndEditing();
}

void SongEditor::RefreshFromSong() {
    const std::vector<SongEntry>& entries = GetSong().entries;
    const int count = static_cast<int>(entries.size());
    const int appending = count + 1;
    grid_->SetRowCount(count + 2);
    // This row may have shown a bar before, so its texts are cleared. That also comes before the
    // meters, which take their margins from its cells.
    FillSongRow(appending, PatternTexts{}, QString());
    SetNameReadOnly(appending);

    // The name and comment cells are measured as they are filled, each distinct text once.
    BodyTextMeter nameMeter(*grid_, appending, kNameColumn);
    BodyTextMeter commentMeter(*grid_, appending, kCommentColumn);
    std::vector<int> nameWidths(static_cast<std::size_t>(count + 2));
    std::vector<int> commentWidths(nameWidths.size());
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
    const PatternRegistry& factory = GetPatternRegistry();
    for (int i = 0; i < count; ++i) {
        const auto [known, added] = patterns.try_emplace(entries[i].patternId);
        if (added) {
            known->second.texts = TextsOf(factory.FindPattern(entries[i].patternId).get());
            known->second.nameWidth = nameMeter.Width(known->second.texts.name);
        }
        const PatternTexts& texts = known->second.texts;
        // The comment of a bar whose pattern is not registered stays in the song but is not shown;
        // its cell is as wide as the empty appending one.
        const bool commented = texts.shown && !entries[i].comment.empty();
        const QString comment = commented ? QString::fromStdString(entries[i].comment) : QString();
        FillSongRow(i + 1, texts, comment);
        SetNameReadOnly(i + 1);
        nameWidths[i + 1] = known->second.nameWidth;
        commentWidths[i + 1] = commented ? commentMeter.Width(comment) : commentWidths[appending];
    }
    WidthsOf(kNameColumn).Assign(std::move(nameWidths));
    WidthsOf(kCommentColumn).Assign(std::move(commentWidths));
    FitColumn(kNameColumn);
    FitColumn(kCommentColumn);
    MarkPlayingBar(playingBar_); // rows made anew have lost the mark
    grid_->viewport()->update();
}

void SongEditor::ShowPatternRows(const std::vector<std::int32_t>& ids) {
    const std::vector<SongEntry>& entries = GetSong().entries;
    const PatternRegistry& registry = GetPatternRegistry();
    // Texts are made once for each id, then a single pass over the song finds the rows that use
    // one. An id that has left the registry maps to empty texts, which blanks the id and name of
    // its rows.
    std::unordered_map<std::int32_t, PatternTexts> shown;
    for (const std::int32_t id : ids) {
        shown.emplace(id, TextsOf(registry.FindPattern(id).get()));
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto texts = shown.find(entries[i].patternId);
        if (texts == shown.end()) {
            continue;
        }
        const int row = static_cast<int>(i) + 1;
        FillSongRow(row, texts->second, QString::fromStdString(model_.ShownComment(i)));
        RemeasureCell(row, kNameColumn);
        RemeasureCell(row, kCommentColumn);
    }
    FitColumn(kNameColumn);
    FitColumn(kCommentColumn);
    grid_->viewport()->update();
}

void SongEditor::ShowPlayhead() {
    const PlayPosition& playhead = model_.Playhead();
    const std::int32_t entry = playhead.IsPlaying() ? playhead.songRow : -1;
    // The focus follows the playhead only when it enters another bar or starts another pass, so a
    // user who moves the focus within a bar is not pulled back by each signal. The pass matters
    // when one bar repeats: the entry stays the same but the pass changes. A stop sets
    // followedBar_ to -1, so playing the same bar again moves the focus again.
    if (entry >= 0 && (entry != followedBar_ || playhead.pass != followedPass_)) {
        grid_->SetFocusCell(entry + 1, kIdColumn);
        grid_->EnsureVisible(entry + 1, kIdColumn);
    }
    followedBar_ = entry;
    followedPass_ = playhead.pass;
    if (entry != playingBar_) {
        MarkPlayingBar(entry);
    }
}

// Takes the mark off the old bar before painting the new one, so calling it with the bar already
// marked paints the mark again; the callers that make rows anew rely on this.
void SongEditor::MarkPlayingBar(int entry) {
    const auto paintBar = [this](int shownEntry, const QColor& color) {
        const int row = shownEntry + 1;
        // An entry of -1, no bar playing, gives row 0 and is passed over, which leaves the
        // heading's colour alone. So is a bar whose row has since gone.
        if (row > 0 && row < grid_->GetRowCount()) {
            grid_->SetItemBkColor(row, kBarColumn, color);
            grid_->InvalidateCell(row, kBarColumn);
        }
    };
    paintBar(playingBar_, QColor());
    paintBar(entry, kPlayingHeading);
    playingBar_ = entry;
}

void SongEditor::OnCellClick(int row, int col) {
    if (row == 0 || col != kBarColumn) {
        return;
    }
    const std::optional<std::int32_t> id = model_.ShownPatternId(static_cast<std::size_t>(row - 1));
    if (const PatternPtr pattern = id ? GetPatternRegistry().FindPattern(*id) : nullptr) {
        EditorHost::Get().ShowPatternWindowBehindSong(*pattern);
    }
}

void SongEditor::OnCellEdited(int row, int col, QString text) {
    if (text.isEmpty() || (col != kIdColumn && col != kCommentColumn)) {
        return;
    }
    const int count = static_cast<int>(GetSong().entries.size());
    if (row < 1 || row > count + 1) {
        return;
    }
    if (col == kCommentColumn && RefuseUnsavableComment(row, text)) {
        return;
    }
    const auto index = static_cast<std::size_t>(row - 1);
    const bool idEdited = col == kIdColumn;
    // A comment edit goes through the same lookup with the id its row shows, or with 0 when it
    // shows none.
    const std::int32_t id =
        idEdited ? LeadingDecimal(text) : model_.ShownPatternId(index).value_or(0);
    if (!GetPatternRegistry().FindPattern(id)) {
        // Outside a paste unknownIdTold_ stays false, so each wrong id typed is reported. During a
        // paste it becomes true after the first box, so 20 cells with unknown ids bring up one
        // message.
        if (!unknownIdTold_) {
            platform::MessageBox(this, "指定IDのパターンは登録されてません");
            unknownIdTold_ = pasting_;
        }
        grid_->SetItemText(row, kIdColumn, ShownIdText(row));
        grid_->InvalidateCell(row, kIdColumn);
        return;
    }
    // Worked out before the model changes: a bar added there makes the grid grow through
    // ShowRowsChanged. With 3 bars, row 4 equals 5 - 1 here but no longer equals 6 - 1 afterwards.
    const bool appending = row == grid_->GetRowCount() - 1;
    const bool changed = idEdited ? model_.SetRowPattern(index, id)
                                  : model_.SetRowComment(index, text.toStdString());
    if (!changed) {
        ShowRow(row); // "01" typed over 1 shows 1 again
        return;
    }
    if (appending) {
        // On to the new appending row, so that ids can be typed one after another.
        grid_->SetFocusCell(grid_->GetRowCount() - 1, kIdColumn);
    }
    grid_->viewport()->repaint();
}

void SongEditor::OnCellRClick(int row, int col) {
    if (row > 0) {
        // The context menu's commands act on the focus row, so the clicked bar takes the focus. A
        // click on the bar number puts it in the id cell of that row.
        grid_->SetFocusCell(row, col == kBarColumn ? kIdColumn : col);
    }
}

bool SongEditor::OnCommand(int id) {
    // An id or comment still being typed is taken first, into the row it was typed in.
    switch (id) {
    case cmd::InsertBar:
        // A copy of the focus bar's pattern (the last bar's on the appending row) comes
        // before it.
        EndPendingEdit();
        // Read after the edit has ended: an id typed on the appending row adds a bar and moves the
        // focus down to the next row.
        if (const int entry = FocusEntry(); entry >= 0) {
            model_.InsertBar(static_cast<std::size_t>(entry));
        }
        return true;
    case cmd::DeleteBar:
        EndPendingEdit();
        if (const int entry = FocusEntry(); entry >= 0) {
            model_.DeleteBar(static_cast<std::size_t>(entry));
        }
        return true;
    default:
        return platform::View::OnCommand(id);
    }
}

std::optional<bool> SongEditor::IsCommandEnabled(int id) const {
    const int entry = FocusEntry();
    const int count = static_cast<int>(GetSong().entries.size());
    switch (id) {
    case cmd::InsertBar:
        // The appending row allows inserting but not deleting: with 3 bars its entry is 3, which
        // is not below the count. An empty song allows neither, as there is no bar to copy.
        return entry >= 0 && count > 0;
    case cmd::DeleteBar:
        return entry >= 0 && entry < count;
    default:
        return platform::View::IsCommandEnabled(id);
    }
}

int SongEditor::FocusEntry() const {
    const int row = grid_->GetFocusCell().row;
    const int count = static_cast<int>(GetSong().entries.size());
    return row >= 1 && row <= count + 1 ? row - 1 : -1;
}

void SongEditor::ShowContextMenu(const QPoint& position) {
    QMenu menu(this);
    EditorHost& host = EditorHost::Get();
    for (int id : {cmd::InsertBar, cmd::DeleteBar}) {
        if (QAction* action = host.CommandAction(id)) {
            // The host's action may still carry the state of an earlier focus, so it is set again
            // for the present one. The menu does not own the action and leaves it alive.
            action->setEnabled(IsCommandEnabled(id).value_or(true));
            menu.addAction(action);
        }
    }
    menu.exec(grid_->viewport()->mapToGlobal(position));
}

bool SongEditor::RefuseUnsavableComment(int row, const QString& text) {
    const QString shown = ShownComment(row);
    const TypedPart typed = TypedPartOf(shown, text);
    const std::optional<QString> refused = UnsavableCharacter(typed.text);
    if (!refused) {
        return false;
    }
    // The old comment is put back before the warning opens, so the cell does not show the refused
    // text behind the box.
    grid_->SetItemText(row, kCommentColumn, shown);
    grid_->InvalidateCell(row, kCommentColumn);
    WarnUnsavableCharacter(this, *refused);
    return true;
}

QString SongEditor::ShownComment(int row) const {
    return row < 1 ? QString()
                   : QString::fromStdString(model_.ShownComment(static_cast<std::size_t>(row - 1)));
}

QString SongEditor::ShownIdText(int row) const {
    const std::optional<std::int32_t> id =
        row < 1 ? std::nullopt : model_.ShownPatternId(static_cast<std::size_t>(row - 1));
    return id ? QString::number(*id) : QString();
}

void SongEditor::resizeEvent(QResizeEvent* event) {
    platform::View::resizeEvent(event);
    // A resize can come before the constructor has made the grid. Afterwards the grid fills
    // everything below the band: a view 300 high gives it 250 from y = 50.
    if (grid_) {
        grid_->setGeometry(0, kBandAboveGrid, width(), height() - kBandAboveGrid);
        grid_->update();
    }
}

void SongEditor::SendCommand(int id) {
    SongDocument* document = GetDocument();
    if (document == nullptr || !document->OnCommand(id)) {
        EditorHost::Get().OnCommand(id);
    }
}

SongEditor::PatternTexts SongEditor::TextsOf(const Pattern* pattern) {
    if (pattern == nullptr) {
        return {};
    }
    return {true, QString::number(pattern->id), QString::fromStdString(pattern->GetName())};
}

void SongEditor::FillSongRow(int row, const PatternTexts& pattern, const QString& comment) {
    grid_->SetItemText(row, kBarColumn, DecimalText(row));
    grid_->SetItemText(row, kIdColumn, pattern.id);
    grid_->SetItemText(row, kNameColumn, pattern.name);
    grid_->SetItemText(row, kCommentColumn, comment);
}

void SongEditor::SetNameReadOnly(int row) {
    grid_->SetItemState(row, kNameColumn,
                        grid_->GetItemState(row, kNameColumn) | CellState::ReadOnly);
}

ColumnWidthCache& SongEditor::WidthsOf(int col) {
    // Only two columns have a cache; any column but kNameColumn gets that of the comments, so
    // callers must pass one of the two.
    return widths_[col == kNameColumn ? 0 : 1];
}

int SongEditor::MeasureWidth(int row, int col) const {
    return grid_->MeasureCell(row, col).width();
}

void SongEditor::MeasureColumn(int col) {
    std::vector<int> widths;
    for (int row = 0; row < grid_->GetRowCount(); ++row) {
        widths.push_back(MeasureWidth(row, col));
    }
    WidthsOf(col).Assign(std::move(widths));
}

void SongEditor::RemeasureCell(int row, int col) {
    ColumnWidthCache& widths = WidthsOf(col);
    if (row >= 0 && row < widths.RowCount()) {
        widths.Set(row, MeasureWidth(row, col));
    }
}

void SongEditor::FitColumn(int col) {
    // The widest comes from the cache, so a changed cell needs only its own width measured anew,
    // and the column can shrink as well as grow.
    grid_->SetColumnWidth(col, WidthsOf(col).Widest());
    grid_->UpdateScrollBars();
}

void SongEditor::OnGridNotify(GridControl::Notice notice, int row, int col) {
    // The bar commands follow the focus row, also for their keys.
    if (notice == GridControl::Notice::FocusArrived) {
        platform::Application::Instance()->Commands().RequestUpdate();
    }
    // The user changed a cell's text (an edit, the Delete key, a paste): its width changed.
    if (notice == GridControl::Notice::EditEnded && (col == kNameColumn || col == kCommentColumn)) {
        RemeasureCell(row, col);
    }
    // An emptied id cell (the Delete key, an edit, a paste) still plays its bar's pattern, so
    // it shows the id again; removing a bar is the song window's own command.
    if (notice == GridControl::Notice::EditEnded && col == kIdColumn &&
        grid_->GetItemText(row, col).isEmpty()) {
        grid_->SetItemText(row, col, ShownIdText(row));
        grid_->InvalidateCell(row, col);
    }
    if (notice == GridControl::Notice::PasteStarting || notice == GridControl::Notice::PasteEnded) {
        // Cleared at both ends of a paste, so that each paste can report an unknown id once and
        // typing afterwards reports again.
        unknownIdTold_ = false;
    }
    if (notice == GridControl::Notice::PasteStarting) {
        pasting_ = true;
        model_.BeginPaste();
    }
    if (notice == GridControl::Notice::PasteEnded) {
        pasting_ = false;
        model_.EndPaste();
    }
}
