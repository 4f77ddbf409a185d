#pragma once
// The view of a pattern window (form 101): the pattern's id, its name box, the PLAY, CLEAR and
// SAVE buttons, the division choice and the step grid, whose rows are the drum set's
// instruments and whose columns are the steps of the pattern's division. Clicks on the grid, and
// Enter and Delete on its focus step, edit the registered pattern through the song model; the
// window shows what the model announces of its pattern and of the drum set, and closes when
// its pattern is no longer registered. User-interface thread only.

#include "editors/PatternGrid.h"
#include "grid/GridListener.h"
#include "platform/ui/View.h"
#include "songdata/StepLayout.h"

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

class Pattern;
class PatternDocument;
class SongModel;
class ImageList;
class QComboBox;
class QKeyEvent;
class QWheelEvent;
class QLabel;
class QLineEdit;
class QPushButton;

class PatternEditor : public platform::View, public GridListener {
    Q_OBJECT
public:
    // Form and control ids; each control's object name is its id in decimal.
    static constexpr int IDD = 101;
    static constexpr int IDC_GRID = 1001;
    static constexpr int IDC_PLAY = 1002;
    static constexpr int IDC_CLEAR = 1003;
    static constexpr int IDC_SAVE = 1004;
    static constexpr int IDC_NAME = 1007;
    static constexpr int IDC_ID = 1012;
    static constexpr int IDC_DIVISION = 1028;

    // Pictures of the step cells in the picture list of bitmap 130.
    static constexpr int kPictureNone = 0;
    static constexpr int kPictureWeak = 1;
    static constexpr int kPictureStrong = 2;

    explicit PatternEditor(SongModel& model);
    ~PatternEditor() override;

    PatternDocument* GetDocument() const;
    PatternGrid& GetGrid() const { return *grid_; }

    // Fills the controls and the grid from the pattern, sets the frame's height to fit the
    // drum set and starts following the model.
    void OnInitialUpdate() override;
    // Activation selects the pattern in the pattern list.
    void OnActivateView(bool activate, View* activatedView, View* deactivatedView) override;

    // Once per view: picture list, grid switches, sizes, then LayoutGrid and ShowPatternCells.
    void InitGrid();
    // Rows and columns from the current drum set and division: beat numbers on the eighth
    // notes, the two greens, instrument names and pictures.
    void LayoutGrid();
    // The hit pictures of every step cell.
    void ShowPatternCells();
    // The pattern's division and cells again: the layout of a new division, else the cells.
    void ShowPattern();
    // The pattern's name in the title and the name box.
    void ShowName();
    // The slot (0..47) shown in grid column `column` for the pattern's division.
    int SlotOfColumn(int column) const;
    // The grid column marked as sounding (the model's playhead, while it is in this window's
    // pattern); 0 for none.
    int PlayingColumn() const { return playingColumn_; }

    // Left press or Enter: none -> strong -> weak -> none. Right press or Delete: clears a hit.
    void OnCellClick(int row, int col) override;
    void OnCellRClick(int row, int col) override;

    // The song's feel in this window. Keys on the focus row: M mutes or unmutes its
    // instrument, S solos it or ends the solo; Alt+Up and Alt+Down (and the mouse wheel over
    // a hit) move the focus hit's velocity a step, which the status bar shows.
    static constexpr int kMuteKey = Qt::Key_M;
    static constexpr int kSoloKey = Qt::Key_S;
    // The row headings show which instruments sound: a muted one (or, while any is soloed,
    // one that is not) dimmed, a soloed one highlighted.
    void ShowRowHeadings();
    // The picture of a hit with a velocity of its own: the level's picture, smaller for a
    // softer velocity.
    int VelocityPicture(std::int32_t level, std::int32_t velocity);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The combo index of `division`, -1 for none of the three, and the division of an index.
    static int DivisionIndex(std::int32_t division);
    static std::int32_t DivisionOfIndex(int index);
    // Moves id_ and divisionIndex_ into the controls, or (saveAndValidate) back.
    void UpdateData(bool saveAndValidate);
    // Follows the model's announcements of the pattern, the registry and the drum set.
    void FollowModel();
    // Closes the window when its pattern is not the one registered under its id any more.
    void CloseWhenGone();
    const Pattern& ShownPattern() const;
    // The steps of the pattern's division among its slots.
    StepLayout Layout() const;
    void OnNameChanged();
    // When `text` typed a character the song file cannot hold: puts the pattern's name back
    // into the name box, tells the user and returns true.
    bool RefuseUnsavableName(const QString& text);
    void OnDivisionChanged();
    // Beyond 16 steps: widens the window to show the whole measure in 30-pixel columns as far
    // as the screen allows, and narrows the columns to fit the rest, never below the width
    // that shows their pictures whole.
    void FitWindowToMeasure();
    // The frame height that shows every row of the drum set.
    static int FrameHeightForRows(const platform::ChildFrame& frame);
    // After rows were added to the drum set: the frame grows to show them, as far as the main
    // window's client area allows.
    void GrowToShowRows();
    // Lays the grid out for a new division of the pattern: full-width steps, then the fit.
    void ShowDivision();
    void OnSave();
    // The feel's keys and the wheel on the grid; true when they did something.
    bool HandleFeelKey(const QKeyEvent& key);
    bool HandleWheel(const QWheelEvent& wheel);
    // Steps the velocity of the hit in cell (row, col), if it holds one, and shows it.
    void StepVelocity(int row, int col, int steps);
    // The right-click menu of row heading `row`: mute and solo.
    void ShowRowMenu(const QPoint& position);
    void SendCommand(int id);
    // The note of grid row `row` (1-based instrument row).
    int NoteOfRow(int row) const;
    void RepaintNow();
    // Marks the column that holds the playhead's step as the one sounding, or none while the
    // playhead is elsewhere.
    void ShowPlayhead();
    // Gives step column `column` the playhead's colours, or back its own.
    void TintColumn(int column, bool playing);

    SongModel& model_;
    QLabel* labelId_ = nullptr;
    QLineEdit* editName_ = nullptr;
    QComboBox* comboDivision_ = nullptr;
    PatternGrid* grid_ = nullptr;
    std::unique_ptr<ImageList> imageList_;
    QString id_;
    int divisionIndex_ = -1;
    int stepWidth_; // width of a step column
    int playingColumn_ = 0;
    // The pictures of VelocityPicture by level and velocity, added to the list when first used.
    std::map<std::pair<std::int32_t, std::int32_t>, int> velocityPictures_;
    int wheelAngle_ = 0; // the wheel's turn not yet a whole step
};
