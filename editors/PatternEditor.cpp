/*
 * Shows one registered pattern as a grid of instruments by steps and turns the user's clicks,
 * keys, wheel turns and box entries into calls on the song model. The edit handlers do not set the
 * hit pictures themselves: the model's signals, connected in FollowModel, lead to the functions
 * that refill the grid, so edits made elsewhere take the same path. Grid row 0 and column 0 are
 * headings; NoteOfRow translates the other rows into notes and SlotOfColumn the other columns into
 * slots. LayoutGrid has to run for the current division and drum set before ShowPatternCells fills
 * in the hits. The width in stepWidth_ and the mark in playingColumn_ outlive a single layout, so
 * the layout functions reset or reapply them in a fixed order.
 */
#include "editors/PatternEditor.h"

#include "dialogs/PresetQuestions.h"
#include "editors/EditorGrid.h"
#include "editors/EditorHost.h"
#include "editors/PatternDocument.h"
#include "editors/PatternGrid.h"
#include "editors/PlayheadColours.h"
#include "editors/TypedText.h"
#include "grid/GridControl.h"
#include "grid/ImageList.h"
#include "model/SongModel.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessageBox.h"
#include "res/Resources.h"
#include "songdata/DrumSet.h"
#include "songdata/PresetLibrary.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"
#include "songdata/StepLayout.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusTipEvent>
#include <QStyle>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <mutex>

namespace {

constexpr int kStepSize = 30;          // width of a step column, height of an instrument row
// resizeEvent places the grid below this band and FitWindowToMeasure subtracts it when it works
// out the grid's height, so both depend on the same value.
constexpr int kBandAboveGrid = 50;     // the controls' band above the grid, in pixels
constexpr int kFrameExtraHeight = 110; // frame height beyond the caption and the rows
const QColor kHalfMeasureGreen(190, 220, 190);
const QColor kEighthGreen(230, 255, 230);
const QColor kSixteenthBlue(222, 236, 255);
const QColor kTripletOrange(255, 234, 210);
const QColor kSilentHeadingText(160, 160, 160); // an instrument another's solo silences
const QColor kMutedHeadingText(130, 130, 130);  // a muted instrument
const QColor kSoloHeading(255, 215, 90);        // a soloed instrument

constexpr TextFormats kHeadingFormat =
    TextFormat::Centre | TextFormat::Middle | TextFormat::SingleLine;
constexpr TextFormats kInstrumentFormat =
    TextFormat::Left | TextFormat::Middle | TextFormat::SingleLine;

// An id of 0 leaves the label without an object name, which suits captions that are not looked up.
// The form becomes the Qt parent and deletes the label.
QLabel* AddLabel(QWidget* form, const QString& text, int id) {
    auto* label = new QLabel(text, form);
    label->setAlignment(Qt::AlignCenter);
    if (id != 0) {
        label->setObjectName(QString::number(id));
    }
    return label;
}

// The button starts without an icon. SetButtonIcon finds it later by the object name given here.
QPushButton* AddIconButton(QWidget* form, int id) {
    auto* button = new QPushButton(form);
    button->setObjectName(QString::number(id));
    return button;
}

// The icon is made 6 pixels smaller than the button's present size each way, so the button must
// have been placed before. An id without a button is passed over silently.
void SetButtonIcon(QWidget* form, int id, int icon) {
    if (auto* button = form->findChild<QPushButton*>(QString::number(id))) {
        button->setIcon(LoadIconResource(icon));
        button->setIconSize(button->size() - QSize(6, 6));
    }
}

// Level 0 and any value that is neither strong nor weak give the empty picture.
int PictureOfLevel(std::int32_t level) {
    switch (level) {
    case ACCENT_STRONG:
        return PatternEditor::kPictureStrong;
    case ACCENT_WEAK:
        return PatternEditor::kPictureWeak;
    default:
        return PatternEditor::kPictureNone;
    }
}

// The background of the step cells of column `b + 1`: the first step of each half measure is
// darker green, each eighth note light green. In the combined division (twelve steps a beat)
// the other sixteenth notes are light blue and the other triplet notes light orange, so the two
// grids can be told apart; the rest is white.
QColor StepBackground(int b, int division) {
    // The tests run from the coarsest grid to the finest, and the first match wins. With 48 steps,
    // half is 24 and eighth is 6: steps 0 and 24 are darker green, 6 and 12 light green, 3 and 9
    // blue, 4 and 8 orange, 1 and 2 white. Step 24 would pass the later tests too, so their order
    // matters. The checks for more than 0 prevent a remainder by zero in very small divisions.
    const int eighth = division / 8;
    const int half = division / 2;
    if (half > 0 && b % half == 0) {
        return kHalfMeasureGreen;
    }
    if (eighth > 0 && b % eighth == 0) {
        return kEighthGreen;
    }
    // Only the combined division may go on: with 16 steps a beat has 4, so beat / 4 and beat / 3
    // would both be 1 and every remaining step would turn blue.
    if (division == kSlotCount) {
        const int beat = division / 4;
        if (b % (beat / 4) == 0) {
            return kSixteenthBlue;
        }
        if (b % (beat / 3) == 0) {
            return kTripletOrange;
        }
    }
    return Qt::white;
}

} // namespace

// Only creates and places the controls. Nothing here reads the document; OnInitialUpdate fills in
// the pattern's values.
PatternEditor::PatternEditor(SongModel& model) : model_(model), stepWidth_(kStepSize) {
    const platform::DialogUnits units;
    units.SetUpForm(this, 347, 230);
    SetFormSize(size());

    units.Place(AddLabel(this, "パターンID", 0), 7, 7, 35, 14);
    labelId_ = AddLabel(this, "1", IDC_ID);
    // Wide enough for the five digits of the highest id; "Name" takes the room it leaves.
    units.Place(labelId_, 45, 7, 22, 14);
    units.Place(AddLabel(this, "Name", 0), 67, 7, 19, 14);

    editName_ = new QLineEdit(this);
    editName_->setObjectName(QString::number(IDC_NAME));
    units.Place(editName_, 86, 7, 105, 14);
    // Lets eventFilter see the box lose the focus and claim its undo and redo keys.
    editName_->installEventFilter(this);
    // Only the user's edits: filling the box when the window opens changes nothing.
    connect(editName_, &QLineEdit::textEdited, this, &PatternEditor::OnNameChanged);

    QPushButton* play = AddIconButton(this, IDC_PLAY);
    play->setToolTip(QStringLiteral("パターンを演奏します"));
    play->setAccessibleName(QStringLiteral("演奏"));
    units.Place(play, 196, 7, 14, 14);
    connect(play, &QPushButton::clicked, this, [this] { SendCommand(PatternDocument::ID_PLAY); });
    QPushButton* clear = AddIconButton(this, IDC_CLEAR);
    clear->setToolTip(QStringLiteral("パターンのヒットをすべて消します"));
    clear->setAccessibleName(QStringLiteral("クリア"));
    units.Place(clear, 214, 7, 14, 14);
    connect(clear, &QPushButton::clicked, this, [this] { SendCommand(PatternDocument::ID_CLEAR); });

    comboDivision_ = new QComboBox(this);
    comboDivision_->setObjectName(QString::number(IDC_DIVISION));
    // The order must match kDivisions, because the index of the chosen entry is the index into
    // that array: 16, 24 and 48 steps.
    comboDivision_->addItems({"16分音符", "3連符", "3連符／16分音符"});
    comboDivision_->setCurrentIndex(-1);
    units.Place(comboDivision_, 238, 8, 77, 14);
    // The activated signal comes only from a choice by the user, so setting the index in
    // UpdateData does not start another change of division.
    connect(comboDivision_, &QComboBox::activated, this, &PatternEditor::OnDivisionChanged);

    QPushButton* save = AddIconButton(this, IDC_SAVE);
    save->setToolTip(QStringLiteral("パターンをプリセットとして保存します"));
    save->setAccessibleName(QStringLiteral("プリセットとして保存"));
    units.Place(save, 322, 7, 18, 14);
    connect(save, &QPushButton::clicked, this, &PatternEditor::OnSave);

    grid_ = new PatternGrid(this);
    grid_->setObjectName(QString::number(IDC_GRID));
    units.Place(grid_, 7, 27, 333, 196);
    grid_->SetListener(this);
    // Key presses arrive at the grid and wheel turns at its viewport, so the filter has to watch
    // both.
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    connect(grid_, &PatternGrid::ToggleClicked, this, [this](int row, PatternGrid::Toggle which) {
        if (const int note = NoteOfRow(row); note >= 0 && GetDocument() != nullptr) {
            which == PatternGrid::Toggle::Mute ? model_.ToggleMute(note) : model_.ToggleSolo(note);
        }
    });
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, &PatternEditor::ShowRowMenu);
}

// imageList_ is a member and is destroyed right after this body, while the grid lives until the
// QWidget base deletes its children. Clearing the pointer first keeps the grid from holding a list
// that is gone.
PatternEditor::~PatternEditor() {
    // The picture list goes before the grid, a child widget.
    grid_->SetImageList(nullptr);
}

// Null when no document is attached, or when the attached one is of another class.
PatternDocument* PatternEditor::GetDocument() const {
    return qobject_cast<PatternDocument*>(platform::View::GetDocument());
}

// Needs a document with a pattern, since InitGrid and the steps below dereference both without a
// test. FollowModel comes last, so no announcement reaches the view before its grid is laid out.
void PatternEditor::OnInitialUpdate() {
    platform::View::OnInitialUpdate();
    UpdateData(false);
    InitGrid();
    SetButtonIcon(this, IDC_PLAY, 132);
    SetButtonIcon(this, IDC_CLEAR, 133);
    SetButtonIcon(this, IDC_SAVE, 149);

    const Pattern& pattern = *GetDocument()->GetPattern();
    const QString name = QString::fromStdString(pattern.GetName());
    GetDocument()->SetTitle(name);
    editName_->setText(name);

    id_ = QString::number(pattern.id);
    // A pattern whose division is none of the three offered leaves the index at -1, and the box
    // shows no choice.
    if (const int index = DivisionIndex(pattern.division); index >= 0) {
        divisionIndex_ = index;
    }
    UpdateData(false);

    // The height is set before FitWindowToMeasure, which reads it to decide whether a vertical
    // scroll bar takes up width.
    if (platform::ChildFrame* frame = GetParentFrame()) {
        frame->resize(frame->width(), FrameHeightForRows(*frame));
    }
    FitWindowToMeasure();
    FollowModel();
}

// Call it once per view, as a second call would connect every handler again. This view is the
// context object of each connection, so Qt ends them when the view is destroyed.
void PatternEditor::FollowModel() {
    // A closed window waits for its deletion without a document: it follows nothing more.
    const std::int32_t id = ShownPattern().id;
    // The id is copied when the connections are made, so a handler can compare it without going
    // through a document that may be gone.
    const auto shows = [this, id](std::int32_t changed) {
        return changed == id && GetDocument() != nullptr;
    };
    connect(&model_, &SongModel::PatternChanged, this, [this, shows](std::int32_t changed) {
        if (shows(changed)) {
            ShowPattern();
        }
    });
    connect(&model_, &SongModel::PatternRenamed, this, [this, shows](std::int32_t changed) {
        if (shows(changed)) {
            ShowName();
        }
    });
    connect(&model_, &SongModel::RegistryChanged, this,
            [this, shows](const std::vector<std::int32_t>& changed) {
                if (std::ranges::any_of(changed, shows)) {
                    CloseWhenGone();
                }
            });
    connect(&model_, &SongModel::SongReplaced, this, [this, shows, id] {
        if (shows(id)) {
            CloseWhenGone();
        }
    });
    connect(&model_, &SongModel::FeelChanged, this, [this, shows, id] {
        if (shows(id)) {
            ShowRowHeadings();
        }
    });
    // New rows shift the instruments, so the hits have to be filled in again after the layout. The
    // window grows last.
    connect(&model_, &SongModel::DrumSetChanged, this, [this, shows, id] {
        if (shows(id)) {
            LayoutGrid();
            ShowPatternCells();
            GrowToShowRows();
        }
    });
    connect(&model_, &SongModel::PlayheadMoved, this, [this, shows, id] {
        if (shows(id)) {
            ShowPlayhead();
        }
    });
}

// Rows keep the height kStepSize even where FitWindowToMeasure has narrowed the columns. Ten
// instruments need the caption plus 300 plus 110 pixels.
int PatternEditor::FrameHeightForRows(const platform::ChildFrame& frame) {
    const int rows = static_cast<int>(GetDrumSet().instruments.size());
    return frame.CaptionHeight() + kStepSize * rows + kFrameExtraHeight;
}

void PatternEditor::GrowToShowRows() {
    platform::ChildFrame* frame = GetParentFrame();
    if (frame == nullptr) {
        return;
    }
    // Down to the bottom of the main window's client area at the most; a window the user made
    // taller keeps its height.
    int wanted = FrameHeightForRows(*frame);
    // The room is counted from the frame's top edge: in an area 600 pixels high, a frame that
    // starts at 200 can grow to 400 at the most.
    if (const QWidget* area = frame->parentWidget()) {
        wanted = std::min(wanted, area->height() - frame->y());
    }
    if (wanted > frame->height()) {
        frame->resize(frame->width(), wanted);
    }
}

// Compares the pattern pointers and not just the ids, so a different pattern registered under the
// same id, as after the song was replaced, also closes the window. The document and the frame are
// used without a test; the handlers in FollowModel check the document first.
void PatternEditor::CloseWhenGone() {
    const PatternPtr& shown = GetDocument()->GetPattern();
    if (GetPatternRegistry().FindPattern(shown->id) != shown) {
        GetParentFrame()->close();
    }
}

// Dereferences the document and its pattern without a test, so code that can run in a window
// already without a document must check GetDocument first.
const Pattern& PatternEditor::ShownPattern() const {
    return *GetDocument()->GetPattern();
}

void PatternEditor::OnActivateView(bool activate, View* activatedView, View* deactivatedView) {
    platform::View::OnActivateView(activate, activatedView, deactivatedView);
    if (activate && GetDocument() != nullptr) {
        EditorHost::Get().PatternWindowActivated(ShownPattern().id);
    }
}

// The picture list must exist before ShowPatternCells, because VelocityPicture reads names from it
// and adds copies to it. The indices kept in velocityPictures_ belong to this one list, so
// replacing the list would require emptying that map.
void PatternEditor::InitGrid() {
    ResizeParentToFit(true);
    imageList_ = std::make_unique<ImageList>(InstrumentPictures());
    grid_->SetImageList(imageList_.get());

    const int rows = static_cast<int>(GetDrumSet().instruments.size());
    if (!SetUpEditorGrid(*grid_, this, false, rows + 1, ShownPattern().division + 1)) {
        return;
    }
    LayoutGrid();
    ShowPatternCells();
}

void PatternEditor::LayoutGrid() {
    const auto& instruments = GetDrumSet().instruments;
    const int rows = static_cast<int>(instruments.size());
    const int division = GetDocument()->GetPattern()->division;
    // The old mark goes before the row and column counts change. Setting playingColumn_ to 0 makes
    // the ShowPlayhead call below tint the column afresh even if its number is the same, since the
    // loop in between gives the step cells their plain backgrounds.
    TintColumn(playingColumn_, false);
    playingColumn_ = 0;
    grid_->SetRowCount(rows + 1);
    grid_->SetColumnCount(division + 1);

    const int eighth = division / 8;
    // Counts eighth notes, not quarter notes: with 16 steps the numbers 1 to 8 stand over columns
    // 1, 3, 5 and so on up to 15, and the headings between them are empty.
    int beat = 1;
    for (int b = 0; b < division; ++b) {
        const bool onEighth = eighth > 0 && b % eighth == 0;
        GridItem heading;
        heading.row = 0;
        heading.col = b + 1;
        heading.mask = ItemField::Text | ItemField::Format;
        heading.format = kHeadingFormat;
        heading.text = onEighth ? QString::number(beat++) : QString();
        grid_->SetItem(heading);
        grid_->SetColumnWidth(b + 1, stepWidth_);
        const QColor background = StepBackground(b, division);
        for (int r = 1; r <= rows; ++r) {
            grid_->SetItemBkColor(r, b + 1, background);
        }
    }
    for (int i = 0; i < rows; ++i) {
        GridItem name;
        name.row = i + 1;
        name.col = 0;
        name.mask = ItemField::Text | ItemField::Format;
        name.format = kInstrumentFormat;
        name.text = QString::fromStdString(instruments[i]->name);
        grid_->SetItem(name);
        grid_->SetRowHeight(i + 1, kStepSize);
        grid_->SetItemImage(i + 1, 0, instruments[i]->iconIndex);
    }
    ShowPlayhead(); // a play under way marks its step in the new layout at once
    ShowRowHeadings();
    // Sized once the names and pictures of column 0 are in. FitWindowToMeasure later reads this
    // width to see how much is left for the steps.
    grid_->AutoSizeColumn(0);
    grid_->viewport()->update();
}

// Text colour follows mute and silence, and the background follows solo, independently of each
// other: an instrument that is both muted and soloed has dimmed text on the solo colour.
void PatternEditor::ShowRowHeadings() {
    const Song& song = GetSong();
    const NoteSet& soloed = song.soloed;
    for (int row = 1; row < grid_->GetRowCount(); ++row) {
        const int note = NoteOfRow(row);
        const bool solo = note >= 0 && soloed.test(static_cast<std::size_t>(note));
        const bool mute = note >= 0 && song.muted.Get().test(static_cast<std::size_t>(note));
        GridItem heading;
        heading.row = row;
        heading.col = 0;
        heading.mask = ItemField::TextColour | ItemField::Background;
        // A muted instrument is dimmed more than one that only another's solo silences, so
        // the colours differ with both toggles.
        heading.fgColor =
            mute ? kMutedHeadingText : (song.Sounds(note) ? QColor() : kSilentHeadingText);
        heading.bkColor = solo ? kSoloHeading : QColor();
        grid_->SetItem(heading);
        grid_->SetToggles(row, mute, solo);
    }
}

// Each pair of level and velocity is added to the picture list once and found in the map
// afterwards, so repeated redraws do not make the list grow. Needs the list that InitGrid creates.
int PatternEditor::VelocityPicture(std::int32_t level, std::int32_t velocity) {
    const auto key = std::pair(level, velocity);
    if (const auto found = velocityPictures_.find(key); found != velocityPictures_.end()) {
        return found->second;
    }
    // A soft hit shrinks to two fifths of the picture, so its shape still tells its level.
    const qreal scale = 0.4 + 0.6 * velocity / kMaxVelocity;
    // The name is the level picture's own name followed by the velocity, so each shrunk copy can
    // be told from the others.
    const QString name = QStringLiteral("%1 音量 %2")
                             .arg(imageList_->GetImageName(PictureOfLevel(level)))
                             .arg(velocity);
    const int picture = imageList_->AddShrunkCopy(PictureOfLevel(level), scale, name);
    velocityPictures_.emplace(key, picture);
    return picture;
}

void PatternEditor::ShowPatternCells() {
    const Pattern& pattern = *GetDocument()->GetPattern();
    const auto& instruments = GetDrumSet().instruments;
    const int rows = static_cast<int>(instruments.size());
    // Only slots that are a step of the present division are read below; a hit on any other slot
    // is not drawn.
    const StepLayout layout(pattern.division);
    for (int r = 1; r < grid_->GetRowCount(); ++r) {
        for (int c = 1; c < grid_->GetColumnCount(); ++c) {
            grid_->SetItemImage(r, c, kPictureNone);
        }
    }
    for (int step = 0; step < layout.Steps(); ++step) {
        const int slot = layout.SlotOfStep(step);
        for (int r = 1; r <= rows; ++r) {
            const auto note = static_cast<std::uint16_t>(instruments[r - 1]->note);
            const std::int32_t level = pattern.GetAccent(slot, note);
            const std::int32_t velocity = pattern.GetVelocity(slot, note);
            // A velocity of 0 means that the hit has none of its own, so it gets the full-size
            // picture of its level.
            grid_->SetItemImage(r, step + 1,
                                velocity != 0 ? VelocityPicture(level, velocity)
                                              : PictureOfLevel(level));
        }
    }
    grid_->viewport()->update();
}

void PatternEditor::ShowPattern() {
    const Pattern& pattern = ShownPattern();
    // The grid's column count tells which division was laid out last. A change from 16 to 24 steps
    // finds 17 columns where 25 are needed and lays the grid out anew; otherwise refilling the
    // cells is enough.
    const bool divisionChanged = grid_->GetColumnCount() != pattern.division + 1;
    divisionIndex_ = DivisionIndex(pattern.division);
    UpdateData(false);
    if (divisionChanged) {
        ShowDivision();
    } else {
        ShowPatternCells();
    }
}

void PatternEditor::ShowName() {
    const QString name = QString::fromStdString(ShownPattern().GetName());
    GetDocument()->SetTitle(name);
    // While the user types, the box already holds the new name. Setting the same text again would
    // move the cursor to the end in the middle of an edit.
    if (editName_->text() != name) {
        editName_->setText(name);
    }
}

namespace {

// The divisions in the order of the division box.
constexpr std::array<std::int32_t, 3> kDivisions = {16, 24, 48};

} // namespace

int PatternEditor::DivisionIndex(std::int32_t division) {
    const auto found = std::ranges::find(kDivisions, division);
    return found == kDivisions.end() ? -1 : static_cast<int>(found - kDivisions.begin());
}

// Index 0, the -1 of an empty choice and any index past the end all give 16; index 1 gives 24 and
// index 2 gives 48.
std::int32_t PatternEditor::DivisionOfIndex(int index) {
    return index >= 1 && index < static_cast<int>(kDivisions.size())
               ? kDivisions[static_cast<std::size_t>(index)]
               : kDivisions[0];
}

// Column 1 is step 0, because column 0 holds the instrument names. Callers must rule out column 0
// first.
int PatternEditor::SlotOfColumn(int column) const {
    return Layout().SlotOfStep(column - 1);
}

StepLayout PatternEditor::Layout() const {
    return StepLayout(ShownPattern().division);
}

void PatternEditor::ShowPlayhead() {
    const PlayPosition& playhead = model_.Playhead();
    const bool here = playhead.IsPlaying() && playhead.patternId == ShownPattern().id;
    // Column 0 stands for no mark, which is why the step is moved up by one. The mark is also
    // taken away when playing stops or moves on to another pattern.
    const int column = here ? Layout().StepOfSlot(playhead.Slot()) + 1 : 0;
    if (column == playingColumn_) {
        return;
    }
    TintColumn(playingColumn_, false);
    // A column beyond the grid's present layout counts as none, so playingColumn_ is either 0 or a
    // column that existed when it was set.
    playingColumn_ = column < grid_->GetColumnCount() ? column : 0;
    TintColumn(playingColumn_, true);
}

// Does nothing for column 0 or one outside the grid, so callers can pass playingColumn_ without
// checking whether a step is marked. Removing the mark works the step's own colour out again, as
// the old one is not stored.
void PatternEditor::TintColumn(int column, bool playing) {
    if (column <= 0 || column >= grid_->GetColumnCount()) {
        return;
    }
    const int division = GetDocument()->GetPattern()->division;
    grid_->SetItemBkColor(0, column, playing ? kPlayingHeading : QColor());
    grid_->InvalidateCell(0, column);
    for (int r = 1; r < grid_->GetRowCount(); ++r) {
        grid_->SetItemBkColor(r, column,
                              playing ? kPlayingStep : StepBackground(column - 1, division));
        grid_->InvalidateCell(r, column);
    }
}

void PatternEditor::OnCellClick(int row, int col) {
    const int note = NoteOfRow(row);
    // Headings and rows without an instrument hold no hit and are ignored.
    if (row == 0 || col == 0 || note < 0) {
        return;
    }
    const Pattern& pattern = ShownPattern();
    const int slot = SlotOfColumn(col);
    const auto key = static_cast<std::uint16_t>(note);
    // The pattern is only read here and the model makes the change, so that the edit is announced
    // to whatever shows the pattern.
    switch (pattern.GetAccent(slot, key)) {
    case 0:
        model_.SetHit(pattern, slot, key, ACCENT_STRONG);
        break;
    case ACCENT_STRONG:
        model_.SetHit(pattern, slot, key, ACCENT_WEAK);
        break;
    // Takes the weak level and any other value that is neither 0 nor strong, so the next click on
    // such a hit removes it.
    default:
        model_.ClearHit(pattern, slot, key);
        break;
    }
    RepaintNow();
}

void PatternEditor::OnCellRClick(int row, int col) {
    const int note = NoteOfRow(row);
    if (row == 0 || col == 0 || note < 0) {
        return;
    }
    model_.ClearHit(ShownPattern(), SlotOfColumn(col), static_cast<std::uint16_t>(note));
    RepaintNow();
}

// The width goes back to 30 pixels before LayoutGrid applies it; otherwise columns narrowed for 48
// steps would stay narrow with 16. The fit comes last, because it measures the finished layout.
void PatternEditor::ShowDivision() {
    stepWidth_ = kStepSize;
    LayoutGrid();
    ShowPatternCells();
    FitWindowToMeasure();
}

// With 16 steps or fewer it changes nothing, so a window widened for a longer division keeps its
// width on the way back.
void PatternEditor::FitWindowToMeasure() {
    const int division = GetDocument()->GetPattern()->division;
    platform::ChildFrame* frame = GetParentFrame();
    if (division <= 16 || frame == nullptr) {
        return;
    }
    // The grid's frame, a vertical scroll bar when the rows do not fit, and the instruments'
    // column stand beside the steps.
    const int gridSides = 2 * grid_->frameWidth();
    // Works out from the frame the height that resizeEvent gives the grid: the inside of the frame
    // less the band of controls.
    const int gridHeight = frame->height() - frame->DecorationSize().height() - kBandAboveGrid;
    const int scrollBar =
        grid_->GetTotalHeight() + gridSides > gridHeight
            ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid_->verticalScrollBar())
            : 0;
    const int besideSteps = gridSides + scrollBar + grid_->GetColumnWidth(0);
    const int wanted = besideSteps + division * kStepSize;
    const int reached = frame->WidenViewTo(wanted);
    if (reached >= wanted) {
        return;
    }
    // If 100 pixels stand beside 48 steps, 1540 are wanted; when only 1300 are reached, each
    // column gets 1200 / 48 = 25. The result is stored in stepWidth_, so a later LayoutGrid after
    // a change of the drum set keeps the narrowed columns.
    stepWidth_ = std::max(grid_->PictureColumnWidth(), (reached - besideSteps) / division);
    for (int col = 1; col <= division; ++col) {
        grid_->SetColumnWidth(col, stepWidth_);
    }
    grid_->UpdateScrollBars();
    grid_->viewport()->update();
}

void PatternEditor::resizeEvent(QResizeEvent* event) {
    platform::View::resizeEvent(event);
    // grid_ is null until the constructor has created it. From the first resize on, the grid fills
    // the view below the band, and its place from the constructor no longer counts.
    if (grid_) {
        grid_->setGeometry(0, kBandAboveGrid, width(), height() - kBandAboveGrid);
        grid_->update();
    }
}

// Returning true keeps the event from the watched widget. Keys and wheel turns that the handlers
// decline go on to the grid.
bool PatternEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress && GetDocument() != nullptr &&
        HandleFeelKey(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    if (watched == grid_->viewport() && event->type() == QEvent::Wheel &&
        GetDocument() != nullptr && HandleWheel(*static_cast<QWheelEvent*>(event))) {
        return true;
    }
    // Tells the model that the renaming is over, then falls through so that the box still handles
    // the loss of focus itself.
    if (watched == editName_ && event->type() == QEvent::FocusOut && GetDocument() != nullptr) {
        model_.EndRenaming(ShownPattern());
    }
    // Undo and redo keys in the name box work the song's history, not the box's own: the box
    // holds the pattern's name, which the history takes back.
    if (watched == editName_ && event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A line edit accepts this event for keys it wants to keep. Stopping it here leaves the
        // key free for the application's shortcuts.
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            return true;
        }
    }
    return platform::View::eventFilter(watched, event);
}

void PatternEditor::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        id_ = labelId_->text();
        divisionIndex_ = comboDivision_->currentIndex();
    } else {
        labelId_->setText(id_);
        comboDivision_->setCurrentIndex(divisionIndex_);
    }
}

void PatternEditor::OnNameChanged() {
    PatternDocument* document = GetDocument();
    if (document == nullptr || !document->GetPattern()) {
        return;
    }
    const QString text = editName_->text();
    // Runs on every edit the user makes in the box. The check comes first, so a refused text never
    // reaches the model.
    if (!RefuseUnsavableName(text)) {
        model_.RenamePattern(ShownPattern(), text.toStdString());
    }
}

bool PatternEditor::RefuseUnsavableName(const QString& text) {
    // Accepted edits go straight to the model, so the pattern's name is the text as it was before
    // this edit and can be put back.
    const QString name = QString::fromStdString(GetDocument()->GetPattern()->GetName());
    const TypedPart typed = TypedPartOf(name, text);
    const std::optional<QString> refused = UnsavableCharacter(typed.text);
    if (!refused) {
        return false;
    }
    {
        // Putting the name back must not look like another change to anything connected to the
        // box. The cursor returns to where the typed part began.
        const QSignalBlocker blocker(editName_);
        editName_->setText(name);
        editName_->setCursorPosition(static_cast<int>(typed.start));
    }
    // Shown only after the box holds the pattern's name again, so the refused text is gone by the
    // time the message appears.
    WarnUnsavableCharacter(this, *refused);
    return true;
}

void PatternEditor::OnDivisionChanged() {
    UpdateData(true);
    const Pattern& pattern = ShownPattern();
    const CellId focus = grid_->GetFocusCell();
    // The slot has to be worked out before SetDivision, because SlotOfColumn uses the pattern's
    // present division. A focus on a heading gives -1 and is left alone.
    const int focusSlot = focus.row > 0 && focus.col > 0 ? SlotOfColumn(focus.col) : -1;
    const std::int32_t before = pattern.division;
    model_.SetDivision(pattern, DivisionOfIndex(divisionIndex_));
    // The focus stays on its slot, or on the step of the new division that holds it.
    if (focusSlot >= 0 && pattern.division != before) {
        grid_->SetFocusCell(focus.row, Layout().StepOfSlot(focusSlot) + 1);
    }
}

void PatternEditor::OnSave() {
    using platform::MessageButtons;
    using platform::MessageIcon;
    using platform::MessageResult;
    const platform::FileLocations& files = EditorHost::Get().Files();
    if (platform::MessageBox(this, "このパターンをプリセットパターンとして保存しますか？",
                             MessageButtons::OkCancel,
                             MessageIcon::Question) == MessageResult::Ok) {
        const Pattern& pattern = *GetDocument()->GetPattern();
        const std::string name = pattern.GetName();
        // Asked only when there are velocities to lose; declining ends the save before anything is
        // written.
        if (!pattern.OwnVelocities().empty() &&
            platform::MessageBox(this,
                                 "個別の音量はプリセットに保存されず、強弱だけが保存されます。"
                                 "よろしいですか？",
                                 MessageButtons::OkCancel,
                                 MessageIcon::Question) != MessageResult::Ok) {
            return;
        }
        if (!ConfirmPresetSave(this, files.presetFolders, name)) {
            return;
        }
        const std::filesystem::path folder = files.UserPresetFolder();
        const std::optional<std::filesystem::path> path = PresetFilePath(folder, name);
        if (!path) {
            platform::MessageBox(this, "保存に失敗しますた\nファイル名に使えない名前です。");
            return;
        }
        // The same result carries both steps: the file is written only if the folder could be
        // prepared, and the message gives the reason of whichever step failed.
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
    // Reads the preset folders again so that a file just written is taken in. A cancelled first
    // question also arrives here, while the later refusals and failures return earlier.
    GetPatternRegistry().LoadPresets(files.presetFolders);
}

// False hands the key on to the grid, as on the heading row, where no instrument has the focus.
bool PatternEditor::HandleFeelKey(const QKeyEvent& key) {
    const CellId focus = grid_->GetFocusCell();
    const int note = NoteOfRow(focus.row);
    if (note < 0) {
        return false;
    }
    // Arrow keys carry the keypad modifier on some platforms, which would otherwise make the
    // comparison with Alt alone fail.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::AltModifier && (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down)) {
        StepVelocity(focus.row, focus.col, key.key() == Qt::Key_Up ? 1 : -1);
        return true;
    }
    // Combinations such as Ctrl+S must pass on and not be taken for a solo.
    if (modifiers != Qt::NoModifier) {
        return false;
    }
    if (key.key() == kMuteKey) {
        model_.ToggleMute(note);
        return true;
    }
    if (key.key() == kSoloKey) {
        model_.ToggleSolo(note);
        return true;
    }
    return false;
}

bool PatternEditor::HandleWheel(const QWheelEvent& wheel) {
    const CellId cell = grid_->HitTestCell(wheel.position().toPoint(), false);
    const int note = NoteOfRow(cell.row);
    // A wheel with a modifier (Shift scrolls sideways) and one off the hits scroll as ever.
    if (wheel.modifiers() != Qt::NoModifier || note < 0 || cell.col < 1 ||
        cell.col >= grid_->GetColumnCount() ||
        ShownPattern().GetAccent(SlotOfColumn(cell.col), static_cast<std::uint16_t>(note)) == 0) {
        // Drops the part of a turn gathered so far, so that it does not count towards a hit the
        // pointer reaches later.
        wheelAngle_ = 0;
        return false;
    }
    // One step a notch (120 eighths of a degree); a fine wheel adds its turns up.
    constexpr int kNotch = 120;
    // Three turns of 50 add up to 150: one step is taken and 30 remain. Integer division rounds
    // towards zero, so -150 likewise gives -1 and leaves -30.
    wheelAngle_ += wheel.angleDelta().y();
    const int steps = wheelAngle_ / kNotch;
    wheelAngle_ -= steps * kNotch;
    if (steps != 0) {
        StepVelocity(cell.row, cell.col, steps);
    }
    // Also true while the turn is still less than a notch; otherwise the grid would scroll under
    // the pointer between two steps.
    return true;
}

void PatternEditor::StepVelocity(int row, int col, int steps) {
    const int note = NoteOfRow(row);
    // Alt+Up and Alt+Down pass the focus cell as it is, which may lie in the heading column.
    if (note < 0 || col < 1 || col >= grid_->GetColumnCount()) {
        return;
    }
    const std::int32_t velocity = model_.StepHitVelocity(ShownPattern(), SlotOfColumn(col),
                                                         static_cast<std::uint16_t>(note), steps);
    // A result of 0 means there is no velocity to report, so neither the status bar nor the grid
    // is touched.
    if (velocity == 0) {
        return;
    }
    // Qt passes a status tip up through the parent widgets, so sending it to this view lets the
    // main window's status bar show it.
    QStatusTipEvent tip(QStringLiteral("音量 %1").arg(velocity));
    QCoreApplication::sendEvent(this, &tip);
    RepaintNow();
}

void PatternEditor::ShowRowMenu(const QPoint& position) {
    const CellId cell = grid_->HitTestCell(position);
    const int note = NoteOfRow(cell.row);
    // The menu belongs to the instrument headings only; a right click on a step cell is left to
    // OnCellRClick.
    if (cell.col != 0 || note < 0 || GetDocument() == nullptr) {
        return;
    }
    const Song& song = GetSong();
    QMenu menu(this);
    // The text after the tab is only displayed as a key hint. The key itself is handled by
    // HandleFeelKey.
    QAction* mute = menu.addAction(QStringLiteral("ﾐｭｰﾄ(&M)\tM"));
    mute->setCheckable(true);
    mute->setChecked(song.muted.Get().test(static_cast<std::size_t>(note)));
    QAction* solo = menu.addAction(QStringLiteral("ｿﾛ(&S)\tS"));
    solo->setCheckable(true);
    solo->setChecked(song.soloed.Get().test(static_cast<std::size_t>(note)));
    connect(mute, &QAction::triggered, this, [this, note] { model_.ToggleMute(note); });
    connect(solo, &QAction::triggered, this, [this, note] { model_.ToggleSolo(note); });
    // The position is relative to the viewport, as in the hit test above, so it is mapped from
    // there and not from the grid's outer frame.
    menu.exec(grid_->viewport()->mapToGlobal(position));
}

void PatternEditor::SendCommand(int id) {
    if (PatternDocument* document = GetDocument()) {
        document->OnCommand(id);
    }
}

// Row 1 is instruments[0]. The heading row and rows past the drum set give -1, which callers treat
// as no instrument. The limit comes from the drum set itself, so a grid not yet laid out for a
// smaller set cannot lead to an index past its end.
int PatternEditor::NoteOfRow(int row) const {
    const auto& instruments = GetDrumSet().instruments;
    if (row < 1 || row > static_cast<int>(instruments.size())) {
        return -1;
    }
    return instruments[row - 1]->note;
}

// Paints at once, whereas update() would wait for the event loop, so the effect of a click or
// velocity step is visible without delay.
void PatternEditor::RepaintNow() {
    grid_->viewport()->repaint();
}
