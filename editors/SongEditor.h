#pragma once
// The view of the song window (form 131): the three transport buttons and the song table, one
// line per song row (bar number, pattern id, pattern name, comment) plus an empty line at the
// bottom for appending. The user types ids and comments into the table and clicks a bar
// number to bring up that pattern's window. The typed changes go to the song model; the table
// shows what the model announces of the rows and of the patterns they name. User-interface
// thread only.

#include "editors/ColumnWidthCache.h"
#include "grid/GridControl.h"
#include "grid/GridListener.h"
#include "platform/ui/View.h"
#include "songdata/Song.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class SongDocument;
class SongModel;
class Pattern;

class SongEditor : public platform::View, public GridListener {
    Q_OBJECT
public:
    // Form and control ids; each control's object name is its id in decimal.
    static constexpr int IDD = 131;
    static constexpr int IDC_GRID = 1004;
    static constexpr int ID_PLAY_FROM_START = 1013;
    static constexpr int ID_PLAY_FROM_SELECTION = 1016;
    static constexpr int ID_STOP = 32783;

    // Grid columns.
    static constexpr int kBarColumn = 0;
    static constexpr int kIdColumn = 1;
    static constexpr int kNameColumn = 2;
    static constexpr int kCommentColumn = 3;

    explicit SongEditor(SongModel& model);
    ~SongEditor() override;

    SongDocument* GetDocument() const;
    GridControl& GetGrid() const { return *grid_; }

    // Button icons, grid switches, the headings and the song's rows; then the table follows
    // the model.
    void OnInitialUpdate() override;
    // An id or comment still being typed is taken (or refused) as if the user had left it.
    void EndPendingEdit() override;

    // Rebuilds every row from the song and the registry.
    void RefreshFromSong();
    // Grid row `row` shows its song row as the model has it, and the name and comment columns
    // fit it.
    void ShowRow(int row);
    // The rows naming one of the patterns `ids` show them as the model has them: the current
    // name and the comment, or nothing when the pattern is gone.
    void ShowPatternRows(const std::vector<std::int32_t>& ids);
    // The song row of the focus cell (0-based; the appending row is the number of rows), or -1.
    int FocusEntry() const;
    // The song entry whose bar is marked as sounding (the model's playhead, while the song
    // plays); -1 for none.
    int PlayingBar() const { return playingBar_; }

    // A press on the bar number of a song row shows its pattern's window behind the song.
    void OnCellClick(int row, int col) override;
    // A typed id or comment changes (or appends) the song row.
    void OnCellEdited(int row, int col, QString text) override;
    // A right press moves the focus to the row pressed, for the context menu.
    void OnCellRClick(int row, int col) override;

    // Inserting a bar above the focus row and deleting the focus bar.
    bool OnCommand(int id) override;
    std::optional<bool> IsCommandEnabled(int id) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // What a song row shows of its pattern: its id and name, or nothing when it is missing.
    struct PatternTexts {
        bool shown = false;
        QString id;
        QString name;
    };
    static PatternTexts TextsOf(const Pattern* pattern);

    void SendCommand(int id);
    // Follows the model's announcements of the rows, the patterns, the whole song and the
    // playhead.
    void FollowModel();
    // The playhead: marks the bar sounding and, following the play, moves the focus to each bar
    // (of each pass) as it begins to be heard, scrolling it into view.
    void ShowPlayhead();
    // Marks the bar number of song entry `entry` as the bar sounding, or (-1) no bar.
    void MarkPlayingBar(int entry);
    // The `removed` song rows from `index` on became `inserted` rows: the rows of the same
    // count show again, rows added at the end are appended, anything else shows the song anew.
    void ShowRowsChanged(std::size_t index, std::size_t removed, std::size_t inserted);
    // The text of grid row `row`'s id cell: its song row's id while a pattern is registered
    // under it, else nothing.
    QString ShownIdText(int row) const;
    void ShowContextMenu(const QPoint& position);
    // When the comment `text` typed into grid row `row` holds a character the song file cannot
    // hold: shows the row's comment again, tells the user and returns true.
    bool RefuseUnsavableComment(int row, const QString& text);
    // The comment grid row `row` shows of the song: its entry's comment when the entry's
    // pattern exists, else nothing.
    QString ShownComment(int row) const;
    void FillSongRow(int row, const PatternTexts& pattern, const QString& comment);
    void SetNameReadOnly(int row);
    // The cached widths of the name and comment columns.
    ColumnWidthCache& WidthsOf(int col);
    int MeasureWidth(int row, int col) const;
    // Measures every cell of `col` again.
    void MeasureColumn(int col);
    void RemeasureCell(int row, int col);
    // Fits `col` to its widest cell, as auto-sizing the column does.
    void FitColumn(int col);
    void OnGridNotify(GridControl::Notice notice, int row, int col);

    SongModel& model_;
    GridControl* grid_ = nullptr;
    std::array<ColumnWidthCache, 2> widths_; // name and comment columns
    bool pasting_ = false;
    // A paste tells of unknown pattern ids once, however many rows it fills.
    bool unknownIdTold_ = false;
    int playingBar_ = -1;
    // The bar and pass the focus last followed; -1 while the song does not play.
    std::int32_t followedBar_ = -1;
    std::int32_t followedPass_ = 0;
};
