/*
 * Shows one pattern as a grid of instrument rows and step columns, and turns clicks, typed names
 * and division choices into edits of it. Each edit copies the pattern, changes the registered one
 * in place and hands both states to the song's history. LayoutGrid sizes and colours the grid and
 * ShowPatternCells then fills in the hits, so they run in that order. Slots link pattern and grid:
 * a column is the slot divided by the slots per step, plus one, because column 0 holds the
 * instrument names. m_stepWidth keeps the fitted column width from one layout to the next.
 */
#include "editors/CVorrelView.h"

#include "editors/CDrumMainDoc.h"
#include "editors/CDrumMainView.h"
#include "editors/CPatternListDlg.h"
#include "editors/CVorrelDoc.h"
#include "editors/EditorHost.h"
#include "editors/PlayheadColours.h"
#include "editors/PresetFile.h"
#include "editors/TypedText.h"
#include "grid/CGridCtrl.h"
#include "grid/ImageList.h"
#include "platform/io/Paths.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessageBox.h"
#include "res/Resources.h"
#include "songdata/DrumSet.h"
#include "songdata/SongData.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <algorithm>
#include <array>
#include <mutex>
#include <new>

namespace {

constexpr int kStepSize = 30;          // width of a step column, height of an instrument row
constexpr int kBandAboveGrid = 50;     // the controls' band above the grid, in pixels
constexpr int kFrameExtraHeight = 110; // frame height beyond the caption and the rows
const QColor kHalfMeasureGreen(190, 220, 190);
const QColor kEighthGreen(230, 255, 230);

constexpr unsigned kHeadingFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
constexpr unsigned kInstrumentFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;

QLabel* AddLabel(QWidget* form, const QString& text, int id) {
    auto* label = new QLabel(text, form);
    label->setAlignment(Qt::AlignCenter);
    // Id 0 marks a plain caption that gets no object name, so it cannot be looked up by id.
    if (id != 0) {
        label->setObjectName(QString::number(id));
    }
    return label;
}

QPushButton* AddIconButton(QWidget* form, int id) {
    auto* button = new QPushButton(form);
    button->setObjectName(QString::number(id));
    return button;
}

// Finds the button by the object name AddIconButton gave it and does nothing when there is none.
// The icon is 6 pixels smaller than the button each way, so the button must already have its size.
void SetButtonIcon(QWidget* form, int id, int icon) {
    if (auto* button = form->findChild<QPushButton*>(QString::number(id))) {
        button->setIcon(LoadIconResource(icon));
        button->setIconSize(button->size() - QSize(6, 6));
    }
}

// Any level other than strong or weak, including 0 for no hit, gives the empty picture.
int PictureOfLevel(std::int32_t level) {
    switch (level) {
    case ACCENT_STRONG:
        return CVorrelView::kPictureStrong;
    case ACCENT_WEAK:
        return CVorrelView::kPictureWeak;
    default:
        return CVorrelView::kPictureNone;
    }
}

// The background of the step cells of column `b + 1`: the first step of each half measure is
// darker green, each eighth note light green, the rest white.
QColor StepBackground(int b, int division) {
    // `b` counts steps from 0. At division 16 an eighth is 2 steps and a half measure 8, so steps
    // 0 and 8 are darker green and 2, 4, 6, 10, 12 and 14 light green. The half measure is tested
    // first because its steps are eighths too. The > 0 tests keep a division below 8 from causing
    // a remainder by zero.
    const int eighth = division / 8;
    const int half = division / 2;
    if (half > 0 && b % half == 0) {
        return kHalfMeasureGreen;
    }
    return eighth > 0 && b % eighth == 0 ? kEighthGreen : Qt::white;
}

// True when a folder of the preset library already holds a preset file named `name`.
bool PresetExists(const platform::FileLocations& files, const std::string& name) {
    // A folder for which PresetFilePath gives no path counts as not holding the preset, and an
    // empty folder list gives false.
    return std::ranges::any_of(files.presetFolders, [&](const std::filesystem::path& folder) {
        const std::optional<std::filesystem::path> path = PresetFilePath(folder, name);
        return path && platform::PathExists(*path);
    });
}

} // namespace

CVorrelView::CVorrelView() : m_stepWidth(kStepSize) {
    const platform::DialogUnits units;
    units.SetUpForm(this, 347, 230);
    SetFormSize(size());

    units.Place(AddLabel(this, "パターンID", 0), 7, 7, 35, 14);
    m_labelId = AddLabel(this, "1", IDC_ID);
    // Wide enough for the five digits of the highest id; "Name" takes the room it leaves.
    units.Place(m_labelId, 45, 7, 22, 14);
    units.Place(AddLabel(this, "Name", 0), 67, 7, 19, 14);

    m_editName = new QLineEdit(this);
    m_editName->setObjectName(QString::number(IDC_NAME));
    units.Place(m_editName, 86, 7, 105, 14);
    m_editName->installEventFilter(this);
    // Only the user's edits: filling the box when the window opens changes nothing.
    connect(m_editName, &QLineEdit::textEdited, this, &CVorrelView::OnNameChanged);

    QPushButton* play = AddIconButton(this, IDC_PLAY);
    units.Place(play, 196, 7, 14, 14);
    connect(play, &QPushButton::clicked, this, [this] { SendCommand(CVorrelDoc::ID_PLAY); });
    QPushButton* clear = AddIconButton(this, IDC_CLEAR);
    units.Place(clear, 214, 7, 14, 14);
    connect(clear, &QPushButton::clicked, this, [this] { SendCommand(CVorrelDoc::ID_CLEAR); });

    m_comboDivision = new QComboBox(this);
    m_comboDivision->setObjectName(QString::number(IDC_DIVISION));
    m_comboDivision->addItems({"16分音符", "3連符", "3連符／16分音符"});
    // No division is chosen until UpdateData(false) sets one. The entries above must stay in the
    // order of kDivisions, since the index is what links the two.
    m_comboDivision->setCurrentIndex(-1);
    units.Place(m_comboDivision, 238, 8, 77, 14);
    // The activated signal comes only from the user's choice, so setCurrentIndex in UpdateData
    // does not run OnDivisionChanged.
    connect(m_comboDivision, &QComboBox::activated, this, &CVorrelView::OnDivisionChanged);

    QPushButton* save = AddIconButton(this, IDC_SAVE);
    units.Place(save, 322, 7, 18, 14);
    connect(save, &QPushButton::clicked, this, &CVorrelView::OnSave);

    m_grid = new CGridCtrl(0, 0, 0, 0, this);
    m_grid->setObjectName(QString::number(IDC_GRID));
    units.Place(m_grid, 7, 27, 333, 196);
    m_grid->SetListener(this);
}

CVorrelView::~CVorrelView() {
    // The picture list goes before the grid, a child widget.
    m_grid->SetImageList(nullptr);
}

// Gives nullptr when no document is attached or it is of another type. The grid methods use the
// result without a test, so they need the document in place first.
CVorrelDoc* CVorrelView::GetDocument() const {
    return qobject_cast<CVorrelDoc*>(platform::View::GetDocument());
}

// The grid is built before the controls are filled, and the frame gets its height before
// FitWindowToMeasure, which reads that height to decide whether a vertical scroll bar takes up
// width.
void CVorrelView::OnInitialUpdate() {
    platform::View::OnInitialUpdate();
    UpdateData(false);
    InitGrid();
    SetButtonIcon(this, IDC_PLAY, 132);
    SetButtonIcon(this, IDC_CLEAR, 133);
    SetButtonIcon(this, IDC_SAVE, 149);

    const Measure& pattern = *GetDocument()->GetMeasure();
    const QString name = QString::fromStdString(pattern.GetName());
    GetDocument()->SetTitle(name);
    m_editName->setText(name);

    m_strId = QString::number(pattern.id);
    // A division outside the three choices leaves the index as it was, -1 in a new view, so the
    // box shows no choice.
    if (const int index = DivisionIndex(pattern.division); index >= 0) {
        m_nDivisionIndex = index;
    }
    UpdateData(false);

    if (platform::ChildFrame* frame = GetParentFrame()) {
        const int rows = static_cast<int>(GetDrumSet().instruments.size());
        frame->resize(frame->width(),
                      frame->CaptionHeight() + kStepSize * rows + kFrameExtraHeight);
    }
    FitWindowToMeasure();
}

void CVorrelView::OnActivateView(bool activate, View* activatedView, View* deactivatedView) {
    platform::View::OnActivateView(activate, activatedView, deactivatedView);
    CPatternListDlg* list = EditorHost::Get().GetPatternList();
    if (activate && list != nullptr && GetDocument() != nullptr) {
        list->SelectPattern(GetDocument()->GetMeasure()->id);
    }
}

void CVorrelView::InitGrid() {
    ResizeParentToFit(true);
    m_imageList = std::make_unique<ImageList>(LoadBitmapResource(130).toImage(), QSize(20, 20),
                                              QColor(255, 255, 255));
    m_grid->SetImageList(m_imageList.get());

    m_grid->SetEditable(false);
    m_grid->SetFullRowSelect(false);
    m_grid->SetDragAndDropEnabled(false);
    m_grid->SetColumnResizeAllowed(false);
    m_grid->SetRowResizeAllowed(false);
    m_grid->SetTitleTipsEnabled(false);
    m_grid->SetSelectionEnabled(false);

    const int rows = static_cast<int>(GetDrumSet().instruments.size());
    // Both counts are one more than the data needs, for the heading row and the instrument column.
    // If memory runs out the user is told and the grid gets no layout or hits.
    try {
        m_grid->SetRowCount(rows + 1);
        m_grid->SetColumnCount(GetDocument()->GetMeasure()->division + 1);
        m_grid->SetFixedRowCount(1);
        m_grid->SetFixedColumnCount(1);
    } catch (const std::bad_alloc&) {
        platform::MessageBox(this, "メモリが不足しています。", platform::MessageButtons::Ok,
                             platform::MessageIcon::Error);
        return;
    }
    LayoutGrid();
    ShowPatternCells();
}

// Leaves the hit pictures alone, so callers follow it with ShowPatternCells. It takes the column
// width from m_stepWidth, which lets a relayout at the same division keep columns that
// FitWindowToMeasure has narrowed.
void CVorrelView::LayoutGrid() {
    const auto& instruments = GetDrumSet().instruments;
    const int rows = static_cast<int>(instruments.size());
    const int division = GetDocument()->GetMeasure()->division;
    // The next step played marks its column again in the new layout.
    TintColumn(m_playingColumn, false);
    m_playingColumn = 0;
    m_grid->SetRowCount(rows + 1);
    m_grid->SetColumnCount(division + 1);

    const int eighth = division / 8;
    int beat = 1;
    for (int b = 0; b < division; ++b) {
        const bool onEighth = eighth > 0 && b % eighth == 0;
        GridItem heading;
        heading.row = 0;
        heading.col = b + 1;
        heading.mask = GIM_TEXT | GIM_FORMAT;
        heading.format = kHeadingFormat;
        // Only eighths are numbered, so each of the three divisions shows 1 to 8. At division 24
        // the numbers stand on steps 0, 3, 6 and so on up to 21.
        heading.text = onEighth ? QString::number(beat++) : QString();
        m_grid->SetItem(heading);
        m_grid->SetColumnWidth(b + 1, m_stepWidth);
        const QColor background = StepBackground(b, division);
        for (int r = 1; r <= rows; ++r) {
            m_grid->SetItemBkColor(r, b + 1, background);
        }
    }
    for (int i = 0; i < rows; ++i) {
        GridItem name;
        name.row = i + 1;
        name.col = 0;
        name.mask = GIM_TEXT | GIM_FORMAT;
        name.format = kInstrumentFormat;
        name.text = QString::fromStdString(instruments[i]->name);
        m_grid->SetItem(name);
        m_grid->SetRowHeight(i + 1, kStepSize);
        m_grid->SetItemImage(i + 1, 0, instruments[i]->iconIndex);
    }
    // The width comes from the names and pictures, so this follows the loop above.
    // FitWindowToMeasure later reads the result.
    m_grid->AutoSizeColumn(0);
    m_grid->viewport()->update();
}

// Expects the grid to be laid out for the current drum set and division. Every step cell is
// emptied first, then each step's slot is read for each instrument. At division 16 a step spans 3
// slots and slots 0, 3, 6 and so on are read; a hit on slot 1 would get no picture.
void CVorrelView::ShowPatternCells() {
    const Measure& pattern = *GetDocument()->GetMeasure();
    const auto& instruments = GetDrumSet().instruments;
    const int rows = static_cast<int>(instruments.size());
    const int step = SlotStep(pattern.division);
    for (int r = 1; r < m_grid->GetRowCount(); ++r) {
        for (int c = 1; c < m_grid->GetColumnCount(); ++c) {
            m_grid->SetItemImage(r, c, kPictureNone);
        }
    }
    for (int s = 0; s < kSlotCount; s += step) {
        for (int r = 1; r <= rows; ++r) {
            const auto note = static_cast<std::uint16_t>(instruments[r - 1]->note);
            m_grid->SetItemImage(r, s / step + 1, PictureOfLevel(pattern.GetAccent(s, note)));
        }
    }
    m_grid->viewport()->update();
}

void CVorrelView::ShowPattern() {
    const Measure& pattern = *GetDocument()->GetMeasure();
    const QString name = QString::fromStdString(pattern.GetName());
    GetDocument()->SetTitle(name);
    // Setting the text would move the cursor to the end, so a box that already shows the name is
    // left alone.
    if (m_editName->text() != name) {
        m_editName->setText(name);
    }
    // The grid still has its old layout here, so its column count tells whether the division
    // changed. Only then do the column widths and the window need a new fit.
    const bool divisionChanged = m_grid->GetColumnCount() != pattern.division + 1;
    m_nDivisionIndex = DivisionIndex(pattern.division);
    UpdateData(false);
    if (divisionChanged) {
        ShowDivision();
    } else {
        LayoutGrid();
        ShowPatternCells();
    }
}

namespace {

// The divisions in the order of the division box.
constexpr std::array<std::int32_t, 3> kDivisions = {16, 24, 48};

} // namespace

// For example 24 gives 1 and 32 gives -1.
int CVorrelView::DivisionIndex(std::int32_t division) {
    const auto found = std::ranges::find(kDivisions, division);
    return found == kDivisions.end() ? -1 : static_cast<int>(found - kDivisions.begin());
}

// An index out of range, such as -1 for no choice, falls back to the first division, 16.
std::int32_t CVorrelView::DivisionOfIndex(int index) {
    return index >= 1 && index < static_cast<int>(kDivisions.size())
               ? kDivisions[static_cast<std::size_t>(index)]
               : kDivisions[0];
}

// Gives the first slot of the step. Column 5 is slot 12 at division 16, slot 8 at 24 and slot 4 at
// 48. Columns count from 1 here, as column 0 holds the names. A division other than these three
// gives 0.
int CVorrelView::SlotOfColumn(int column) const {
    switch (GetDocument()->GetMeasure()->division) {
    case 16:
        return (column - 1) * 3;
    case 24:
        return (column - 1) * 2;
    case 48:
        return column - 1;
    default:
        return 0;
    }
}

void CVorrelView::ShowPlayingSlot(int slot) {
    // The integer division maps all slots of a step to one column: at division 16, slots 12 to 14
    // give column 5. The test below then leaves the grid untouched until the playhead reaches
    // another step.
    const int column = slot < 0 ? 0 : slot / GetDocument()->GetMeasure()->SlotStep() + 1;
    if (column == m_playingColumn) {
        return;
    }
    TintColumn(m_playingColumn, false);
    // A column beyond the grid is stored as 0, which marks none.
    m_playingColumn = column < m_grid->GetColumnCount() ? column : 0;
    TintColumn(m_playingColumn, true);
}

// Column 0 and columns outside the grid are ignored, so callers can pass m_playingColumn without
// checking it. A step's own colour is not stored but worked out again from its position; the
// heading goes back to an unset colour. Only the cells of this column are invalidated.
void CVorrelView::TintColumn(int column, bool playing) {
    if (column <= 0 || column >= m_grid->GetColumnCount()) {
        return;
    }
    const int division = GetDocument()->GetMeasure()->division;
    m_grid->SetItemBkColor(0, column, playing ? kPlayingHeading : QColor());
    m_grid->InvalidateCell(0, column);
    for (int r = 1; r < m_grid->GetRowCount(); ++r) {
        m_grid->SetItemBkColor(r, column,
                               playing ? kPlayingStep : StepBackground(column - 1, division));
        m_grid->InvalidateCell(r, column);
    }
}

void CVorrelView::OnCellClick(int row, int col) {
    const int note = NoteOfRow(row);
    if (row == 0 || col == 0 || note < 0) {
        return;
    }
    Measure& pattern = *GetDocument()->GetMeasure();
    // A copy of the whole pattern, taken before the switch changes it, because RecordChange needs
    // the earlier state.
    const Measure before = pattern;
    const int slot = SlotOfColumn(col);
    const auto key = static_cast<std::uint16_t>(note);
    switch (pattern.GetAccent(slot, key)) {
    case 0:
        pattern.SetAccent(slot, key, ACCENT_STRONG);
        m_grid->SetItemImage(row, col, kPictureStrong);
        break;
    case ACCENT_STRONG:
        pattern.SetAccent(slot, key, ACCENT_WEAK);
        m_grid->SetItemImage(row, col, kPictureWeak);
        break;
    // A weak hit ends the cycle and is removed rather than set to level 0. The cell's picture is
    // changed along with the pattern in each case, so no full redraw is needed.
    default:
        pattern.RemoveHit(slot, key);
        m_grid->SetItemImage(row, col, kPictureNone);
        break;
    }
    RepaintNow();
    RecordChange(QStringLiteral("ヒットの変更"), before);
}

void CVorrelView::OnCellRClick(int row, int col) {
    const int note = NoteOfRow(row);
    if (row == 0 || col == 0 || note < 0) {
        return;
    }
    Measure& pattern = *GetDocument()->GetMeasure();
    const int slot = SlotOfColumn(col);
    const auto key = static_cast<std::uint16_t>(note);
    // An empty step changes nothing and so adds no step to the history.
    if (pattern.GetAccent(slot, key) != 0) {
        const Measure before = pattern;
        m_grid->SetItemImage(row, col, kPictureNone);
        pattern.RemoveHit(slot, key);
        RecordChange(QStringLiteral("ヒットの変更"), before);
    }
    RepaintNow();
}

void CVorrelView::ShowDivision() {
    // A width narrowed for the previous division must not carry over. The layout starts from full
    // width, and FitWindowToMeasure reduces it again if the screen requires it.
    m_stepWidth = kStepSize;
    LayoutGrid();
    ShowPatternCells();
    FitWindowToMeasure();
}

void CVorrelView::FitWindowToMeasure() {
    const int division = GetDocument()->GetMeasure()->division;
    platform::ChildFrame* frame = GetParentFrame();
    // Up to 16 steps the window and the column width stay as they are.
    if (division <= 16 || frame == nullptr) {
        return;
    }
    // The grid's frame, a vertical scroll bar when the rows do not fit, and the instruments'
    // column stand beside the steps.
    const int gridSides = 2 * m_grid->frameWidth();
    const int gridHeight = frame->height() - frame->DecorationSize().height() - kBandAboveGrid;
    const int scrollBar =
        m_grid->GetTotalHeight() + gridSides > gridHeight
            ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grid->verticalScrollBar())
            : 0;
    const int besideSteps = gridSides + scrollBar + m_grid->GetColumnWidth(0);
    // At division 48 the steps alone ask for 48 * 30 = 1440 pixels, at 24 for 720.
    const int wanted = besideSteps + division * kStepSize;
    const int reached = frame->WidenViewTo(wanted);
    if (reached >= wanted) {
        return;
    }
    // Shares out the width left beside the instrument column. With 1000 pixels reached, 136 of
    // them beside the steps, 48 steps get 864 / 48 = 18 each. If that is less than the pictures
    // need, their width wins and the steps extend past the visible area.
    m_stepWidth = std::max(m_grid->PictureColumnWidth(), (reached - besideSteps) / division);
    for (int col = 1; col <= division; ++col) {
        m_grid->SetColumnWidth(col, m_stepWidth);
    }
    m_grid->UpdateScrollBars();
    m_grid->viewport()->update();
}

void CVorrelView::resizeEvent(QResizeEvent* event) {
    platform::View::resizeEvent(event);
    // The grid is created last in the constructor, so a resize may come before it exists. From
    // then on it fills everything below the controls' band, replacing the place the constructor
    // gave it.
    if (m_grid) {
        m_grid->setGeometry(0, kBandAboveGrid, width(), height() - kBandAboveGrid);
        m_grid->update();
    }
}

// Leaving the box is only observed; the event still goes on to it.
bool CVorrelView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editName && event->type() == QEvent::FocusOut) {
        OnNameKillFocus();
    }
    // Undo and redo keys in the name box work the song's history, not the box's own: the box
    // holds the pattern's name, which the history takes back.
    if (watched == m_editName && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            // Stops the event before the line edit can accept it. An accepted override would make
            // Qt deliver the key to the box instead of letting the window's shortcut run.
            return true;
        }
    }
    return platform::View::eventFilter(watched, event);
}

void CVorrelView::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_strId = m_labelId->text();
        m_nDivisionIndex = m_comboDivision->currentIndex();
    } else {
        m_labelId->setText(m_strId);
        m_comboDivision->setCurrentIndex(m_nDivisionIndex);
    }
}

void CVorrelView::OnNameChanged() {
    CVorrelDoc* document = GetDocument();
    if (document == nullptr || !document->GetMeasure()) {
        return;
    }
    const QString text = m_editName->text();
    // Checked before anything changes, because the refusal restores the box from the pattern's
    // name, which must still be the old one.
    if (RefuseUnsavableName(text)) {
        return;
    }
    const Measure before = *document->GetMeasure();
    document->SetTitle(text);
    document->GetMeasure()->SetName(text.toStdString());
    // Runs on every edit of the text, so the record carries NameEdits, unlike the other changes
    // made in this view.
    RecordChange(QStringLiteral("パターン名の変更"), before, PatternChange::Merge::NameEdits);
    CDrumMainDoc* song = EditorHost::Get().GetSongDocument();
    if (CDrumMainView* songView = song == nullptr ? nullptr : song->GetSongView()) {
        songView->ShowPatternRows(before.id);
    }
}

// Takes the pattern's present state as the result, so it must be called after the edit, with a
// copy made before it.
void CVorrelView::RecordChange(const QString& text, const Measure& before,
                               PatternChange::Merge merge) {
    EditorHost::Get().RecordSongChange(
        std::make_unique<PatternChange>(text, before, *GetDocument()->GetMeasure(), merge));
}

bool CVorrelView::RefuseUnsavableName(const QString& text) {
    const QString name = QString::fromStdString(GetDocument()->GetMeasure()->GetName());
    // Only the part that differs from the pattern's name as typed text is examined. The cursor
    // goes back to where that part began.
    const TypedPart typed = TypedPartOf(name, text);
    const std::optional<QString> refused = UnsavableCharacter(typed.text);
    if (!refused) {
        return false;
    }
    {
        // Keeps the box from sending signals while the old name is put back.
        const QSignalBlocker blocker(m_editName);
        m_editName->setText(name);
        m_editName->setCursorPosition(static_cast<int>(typed.start));
    }
    WarnUnsavableCharacter(this, *refused);
    return true;
}

// The list is rebuilt once the name box loses focus, not at every keystroke.
void CVorrelView::OnNameKillFocus() {
    if (CPatternListDlg* list = EditorHost::Get().GetPatternList()) {
        list->RefreshList();
    }
}

void CVorrelView::OnDivisionChanged() {
    UpdateData(true);
    const std::int32_t division = DivisionOfIndex(m_nDivisionIndex);
    Measure& pattern = *GetDocument()->GetMeasure();
    // Choosing the division already in use leaves the layout and the history alone.
    if (pattern.division == division) {
        return;
    }
    const CellId focus = m_grid->GetFocusCell();
    // SlotOfColumn depends on the division, so the slot must be found before the division changes.
    // -1 stands for a focus on a heading or nowhere.
    const int focusSlot = focus.row > 0 && focus.col > 0 ? SlotOfColumn(focus.col) : -1;
    const Measure before = pattern;
    pattern.division.Set(SongDataLock(), division);
    ShowDivision();
    // The focus stays on its slot, or on the step of the new division that holds it.
    if (focusSlot >= 0) {
        // From division 16 to 24, column 4 is slot 9, and 9 / 2 + 1 gives column 5, which covers
        // slots 8 and 9.
        m_grid->SetFocusCell(focus.row, focusSlot / pattern.SlotStep() + 1);
    }
    RecordChange(QStringLiteral("分解能の変更"), before);
}

void CVorrelView::OnSave() {
    using platform::MessageButtons;
    using platform::MessageIcon;
    using platform::MessageResult;
    const platform::FileLocations& files = EditorHost::Get().Files();
    if (platform::MessageBox(this, "このパターンをプリセットパターンとして保存しますか？",
                             MessageButtons::OkCancel,
                             MessageIcon::Question) == MessageResult::Ok) {
        const Measure& pattern = *GetDocument()->GetMeasure();
        const std::string name = pattern.GetName();
        // The name must be free in all preset folders, although the file is written only to the
        // user's own.
        if (PresetExists(files, name)) {
            platform::MessageBox(
                this,
                QString::asprintf("すでに%sという名前でプリセットパターンが登録されています。\n"
                                  "別の名前を付けてから保存してください",
                                  name.c_str()));
            return;
        }
        const std::filesystem::path folder = files.UserPresetFolder();
        const std::optional<std::filesystem::path> path = PresetFilePath(folder, name);
        if (!path) {
            platform::MessageBox(this, "保存に失敗しますた\nファイル名に使えない名前です。");
            return;
        }
        // The folder is prepared first, and the pattern is written only if that worked. A failure
        // of either step reaches the same message with its reason.
        platform::SaveResult saved = files.PrepareFolder(folder);
        if (saved) {
            saved = pattern.SaveToFile(*path);
        }
        if (!saved) {
            platform::MessageBox(this,
                                 "保存に失敗しますた\n" + QString::fromStdString(saved.Reason()));
            return;
        }
    }
    // Reached after a successful save and also when the question is declined; a refused name or a
    // failed save returns earlier.
    GetPatternFactory().LoadPresets(files.presetFolders);
}

void CVorrelView::SendCommand(int id) {
    if (CVorrelDoc* document = GetDocument()) {
        document->OnCommand(id);
    }
}

// Row 0 is the heading, so row 1 is the first instrument. -1 for any row without an instrument
// tells the click handlers to do nothing.
int CVorrelView::NoteOfRow(int row) const {
    const auto& instruments = GetDrumSet().instruments;
    if (row < 1 || row > static_cast<int>(instruments.size())) {
        return -1;
    }
    return instruments[row - 1]->note;
}

void CVorrelView::RepaintNow() {
    // Paints at once, where update() would wait for the event loop.
    m_grid->viewport()->repaint();
}
