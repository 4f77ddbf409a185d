#pragma once
// The table control both editors are built on: a rectangular array of cells with text,
// pictures, state bits, formats, colours and fonts; fixed header rows at the top and fixed
// columns at the left that do not scroll; the other cells scroll in whole rows and columns.
// It draws itself, follows the mouse and the keyboard, edits cell texts in place, and reports
// presses and finished edits to its GridListener. User-interface thread only.
//
// Coordinates are pixels of the viewport (the area inside the frame and the scroll bars).
// Cell rectangles are QRects, whose right() and bottom() are the last pixel of the cell; the
// grid lines lie on that last pixel column and row.

#include "grid/CellId.h"
#include "grid/CellRange.h"
#include "grid/GridCell.h"
#include "grid/GridItem.h"
#include "grid/GridTextCache.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

class GridInPlaceEdit;
class GridListener;
class ImageList;
class QPainter;

class GridControl : public QAbstractScrollArea {
    Q_OBJECT

public:
    // What the GridNotify signal tells.
    enum class Notice : int {
        Clicked = 0,          // a left press on a cell was released (sent afterwards)
        FocusLeaving = -100,  // for the old focus cell, before the focus leaves it
        FocusArrived = -101,  // for the new focus cell, after the focus reached it
        EditStarting = -105,  // before the user changes a cell's text
        EditEnded = -106,     // after such a change
        PasteStarting = -120, // for the focus cell, before a paste changes any cell
        PasteEnded = -121,    // for the same cell, after the paste
    };
    Q_ENUM(Notice)

    // The steps of OnVScroll and OnHScroll: back is up or left, forward down or right.
    enum class ScrollStep { LineBack, LineForward, PageBack, PageForward, ToStart, ToEnd };

    // Which lines SetGridLines draws between the cells.
    enum class GridLines { None = 0, Horizontal = 1, Vertical = 2, Both = 3 };

    // The `firstKey` of BeginCellEdit for an edit started with the mouse; otherwise it is a
    // Qt::Key.
    static constexpr int kEditByMouse = 0;

    explicit GridControl(int rows = 0, int cols = 0, int fixedRows = 0, int fixedCols = 0,
                         QWidget* parent = nullptr);
    ~GridControl() override;

    // The listener is not owned; may be null. A listener destroyed first is reset to null.
    void SetListener(GridListener* listener);

    // The grid font. Setting it (also through QWidget::setFont or an inherited font) copies it
    // into every cell and sets the margin to the width of a space, the default row height to
    // the font height plus two margins and the default column width to two margins plus twelve
    // average characters; existing rows and columns keep their sizes.
    void SetFont(const QFont& font) { setFont(font); }
    QFont GetFont() const { return font_; }

    // Dimensions. Shrinking a count lowers the fixed count with it; raising a fixed count over
    // the count raises the count.
    bool SetRowCount(int rows);
    bool SetColumnCount(int cols);
    bool SetFixedRowCount(int fixedRows);
    bool SetFixedColumnCount(int fixedCols);
    int GetRowCount() const { return rowCount_; }
    int GetColumnCount() const { return colCount_; }
    int GetFixedRowCount() const { return fixedRowCount_; }
    int GetFixedColumnCount() const { return fixedColCount_; }
    // False for a bad index or a negative size. Neither redraws nor updates the scroll bars.
    bool SetRowHeight(int row, int height);
    bool SetColumnWidth(int col, int width);
    // -1 for a bad index.
    int GetRowHeight(int row) const;
    int GetColumnWidth(int col) const;
    int GetHeaderHeight() const;
    int GetHeaderWidth() const;
    int GetTotalHeight() const;
    int GetTotalWidth() const;
    // Widths and heights to fit the cells (MeasureCell), fixed cells included.
    bool AutoSizeColumn(int col);
    bool AutoSizeRow(int row);
    void AutoSize();
    // Inserts a row before `row` (appends for a negative row) with `heading` in column 0 and a
    // height fitting the heading; clears the selection and the focus cell. Returns the new
    // row's index, or -1 when `row` is past the end.
    int InsertRow(const QString& heading, int row = -1);
    bool DeleteAllItems();

    // Cells. Setters return false and getters the empty value for a bad index.
    bool SetItem(const GridItem& item);
    bool GetItem(GridItem& item) const;
    bool SetItemText(int row, int col, const QString& text);
    virtual QString GetItemText(int row, int col) const;
    bool SetItemImage(int row, int col, int image);
    int GetItemImage(int row, int col) const;
    // Keeps the selection set in step with CellState::Selected.
    bool SetItemState(int row, int col, CellStates state);
    CellStates GetItemState(int row, int col) const;
    TextFormats GetItemFormat(int row, int col) const;
    bool SetItemBkColor(int row, int col, const QColor& color);
    bool SetItemFont(int row, int col, const QFont& font);
    // The grid font for a bad index.
    QFont GetItemFont(int row, int col) const;
    // Pictures for the cells; not owned, the owner keeps the list alive.
    void SetImageList(const ImageList* imageList);
    const ImageList* GetImageList() const { return imageList_; }
    // With a cell (row > 0 and col > 0): true marks the cell and the grid modified, false
    // clears the cell's mark. Without: sets the grid's flag. A grid not modified clears every
    // cell's mark.
    void SetModified(bool modified = true, int row = -1, int col = -1);
    bool GetModified() const { return modified_; }

    // Switches; each only stores its value. Dragging, title tips and sorting are not built, so
    // their switches have no further effect.
    void SetEditable(bool editable) { editable_ = editable; }
    bool IsEditable() const { return editable_; }
    void SetFullRowSelect(bool fullRow) { fullRowSelect_ = fullRow; }
    void SetRowResizeAllowed(bool allowed) { rowResize_ = allowed; }
    void SetColumnResizeAllowed(bool allowed) { colResize_ = allowed; }
    // Clears the selection before and after switching.
    void SetSelectionEnabled(bool enabled);
    bool IsSelectionEnabled() const { return selectionEnabled_; }
    void SetGridLines(GridLines lines) { gridLines_ = lines; }
    GridLines GetGridLines() const { return gridLines_; }

    // Focus and selection. SetFocusCell returns the previous focus cell; it accepts fixed cells.
    CellId SetFocusCell(int row, int col);
    CellId SetFocusCell(CellId cell) { return SetFocusCell(cell.row, cell.col); }
    CellId GetFocusCell() const { return focusCell_; }
    // Scrolls line by line until the cell can be seen; nothing for a bad cell.
    void EnsureVisible(int row, int col);
    void EnsureVisible(CellId cell) { EnsureVisible(cell.row, cell.col); }
    // Selects the cells of the range (nothing for an invalid one) in place of the present
    // selection; does nothing while selection is switched off.
    void SelectRange(int minRow, int minCol, int maxRow, int maxCol);
    void ClearSelection();
    // Extent of a cell's text (semi-bold in fixed cells) and picture plus margins.
    virtual QSize MeasureCell(int row, int col) const;
    // Extent of a text in the grid font plus two margins each way.
    QSize MeasureText(const QString& text, bool semiBold) const;
    // The narrowest column that shows a picture of the list whole: the picture between two
    // margins.
    int PictureColumnWidth() const;

    // Geometry.
    bool IsValid(CellId cell) const { return cell.IsValid(rowCount_, colCount_); }
    bool IsValid(const CellRange& range) const { return range.IsValid(rowCount_, colCount_); }
    // The top-left non-fixed cell shown, derived from the scroll positions.
    CellId GetFirstScrolledCell() const;
    // From the top-left non-fixed cell to the last row and column that begin inside the
    // viewport; `reached` (if given) gets the right and bottom edges reached (one past the last
    // pixel), cut to the viewport.
    CellRange GetVisibleScrollRange(QPoint* reached = nullptr) const;
    // The same without a last row or column that is only partly visible.
    CellRange GetFullyVisibleScrollRange() const;
    bool GetCellPosition(int row, int col, QPoint* pos) const;
    bool GetCellRect(int row, int col, QRect* rect) const;
    // The cell rectangle without the margin and picture in front of the text.
    bool GetCellTextRect(int row, int col, QRect* rect) const;
    bool IsCellVisible(int row, int col) const;
    // The cell under a viewport point; -1 in a coordinate without one. Without `allowFixed`, a
    // point over the fixed rows or columns gives -1 in that coordinate.
    CellId HitTestCell(QPoint point, bool allowFixed = true) const;
    bool IsCellEditable(int row, int col) const;
    // Draws one cell at once; false when it is not visible.
    bool RepaintCell(int row, int col);
    void InvalidateCell(int row, int col);
    void UpdateScrollBars();

    // Scrolling by a step; takes the keyboard focus first, which ends an in-place edit.
    void OnVScroll(ScrollStep step);
    void OnHScroll(ScrollStep step);

    // In-place editing. `firstKey` is kEditByMouse or the Qt::Key that started the edit;
    // `typed` is the text that key typed (it replaces the cell's text).
    virtual void BeginCellEdit(int row, int col, int firstKey, const QString& typed = QString());
    // Applies an edited text: when it differs from the cell's, marks the cell modified, stores
    // the text, then calls OnCellEdited.
    virtual void FinishCellEdit(int row, int col, const QString& text);
    // Ends an open in-place edit now, as leaving the cell does (its text is applied); nothing
    // when none is open.
    void EndEditing();

signals:
    // The grid's notices with the cell they concern.
    void GridNotify(GridControl::Notice notice, int row, int col);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

    virtual void PaintAll(QPainter& painter, const QRect& clip);
    // Cells are drawn into a kept picture of the viewport, and a cell is drawn again only when
    // its look (its own fields and, for a heading, the focus it heads) or the layout changed;
    // so these draw from exactly those.
    virtual bool DrawHeaderCell(QPainter& painter, int row, int col, QRect rect);
    virtual bool DrawBodyCell(QPainter& painter, int row, int col, QRect rect);
    virtual void OnHeaderRowPress(CellId cell);
    virtual void OnHeaderColumnPress(CellId cell);
    virtual void CreateCellEditor(const QRect& rect, Qt::Alignment alignment, int row, int col,
                                  const QString& text, int firstKey, const QString& typed);

private:
    friend class GridInPlaceEdit;

    enum MouseMode : int {
        MOUSE_NOTHING = 0,
        MOUSE_SELECT_ALL = 1,
        MOUSE_SELECT_COL = 2,
        MOUSE_SELECT_ROW = 3,
        MOUSE_SELECT_CELLS = 4,
        MOUSE_OVER_ROW_DIVIDE = 6,
        MOUSE_SIZING_ROW = 7,
        MOUSE_OVER_COL_DIVIDE = 8,
        MOUSE_SIZING_COL = 9,
        MOUSE_PREPARE_EDIT = 10,
    };

    // What a body cell without text or marks looks like.
    struct TileKey {
        QSize size;
        qreal pixelRatio;
        int image;
        QPoint pictureOrigin;
        QRgb background;
        GridLines gridLines;
        friend bool operator==(const TileKey&, const TileKey&) = default;
    };
    struct TileKeyHash {
        std::size_t operator()(const TileKey& key) const noexcept;
    };

    // Everything a cell's picture depends on besides its place.
    struct CellLook {
        QString text;
        CellStates state;
        TextFormats format;
        int image = -1;
        QColor bkColor;
        QColor fgColor;
        QFont font;
        int focusMarks = 0; // of a fixed cell heading the focus row or column
        friend bool operator==(const CellLook&, const CellLook&) = default;
    };
    // What places and draws all cells alike: when it changes, every cell is drawn again.
    struct ShownLayout {
        QSize viewportSize;
        qreal pixelRatio = 0;
        std::vector<int> rows; // the fixed rows, then the scrolled rows shown
        std::vector<int> cols;
        std::vector<int> rowHeights;
        std::vector<int> colWidths;
        qint64 palette = 0;
        int colorGroup = 0; // active, inactive or disabled colours
        GridLines gridLines = GridLines::None;
        int margin = 0;
        const ImageList* imageList = nullptr;
        friend bool operator==(const ShownLayout&, const ShownLayout&) = default;
    };

    // The visible range with the right and bottom edges reached, not cut to the viewport.
    struct VisibleExtent {
        CellRange range;
        int right = 0;
        int bottom = 0;
    };

    // The colours of the grid lines and of the frames of the focus cell and a drop target, as
    // the palette the cells were last drawn in shows them.
    struct LineColours {
        qint64 palette = 0;
        int colorGroup = -1;
        QColor gridLine;
        QColor frame;
    };
    // Converts the line colours into the palette when it is another one than last time; the
    // tiles of plain cells, which hold grid lines, are composed again then.
    void FollowPalette();
    // `color`, given for a light palette, as it is drawn in the grid's palette: unchanged in a
    // light one; in a dark one (base darker than text) with its lightness mirrored between the
    // palette's base and text, hue and chroma kept, so that white becomes the base, black the
    // text, and tints keep their order and strength.
    QColor InPalette(const QColor& color) const;
    // A copy of `font` in the weight of the headings of the focus row and column.
    static QFont SemiBold(QFont font);
    GridCell* Cell(int row, int col);
    const GridCell* Cell(int row, int col) const;
    const QFont& CellFont(const GridCell& cell) const { return cellFonts_[cell.font]; }
    std::uint32_t FontIndex(const QFont& font);
    // Inserts the cells of `count` rows before row `row`, each taking the format of the cell
    // above it (format 0 in row 0).
    void InsertCells(int row, int count);
    // Drops the cells of rows [first, last) and columns [firstCol, lastCol) from the selection.
    void ForgetSelected(int firstRow, int lastRow, int firstCol, int lastCol);
    void FollowFocus(QWidget* focusWidget);
    void ApplyFont(const QFont& font);
    void Notify(Notice notice, int row, int col) { emit GridNotify(notice, row, col); }
    void RedrawFixedOf(int index, int otherIndex, bool column);
    const std::vector<int>& RowOffsets() const;
    const std::vector<int>& ColOffsets() const;
    VisibleExtent ComputeVisibleExtent() const;
    int PictureExtentWidth(int image) const;
    int PictureExtentHeight(int image) const;
    // `filled` is the area known to be painted in `background` alone.
    void DrawPicture(QPainter& painter, int image, QPoint topLeft, const QRect& filled,
                     const QColor& background) const;
    void DrawCellText(QPainter& painter, const GridCell& cell, const QRect& rect);
    void FillBackground(QPainter& painter, const QRect& clip, QPoint reached);
    void DrawCellGridLines(QPainter& painter, const QRect& rect) const;
    QPoint BodyPictureOrigin(const QRect& rect, int image) const;
    // Draws a body cell without text or marks from a composed copy; false when it cannot.
    bool DrawPlainCell(QPainter& painter, const GridCell& cell, const QRect& rect,
                       const QColor& background);
    void DrawTrackingLine(QPainter& painter) const;
    ShownLayout CurrentLayout(const CellRange& range) const;
    CellLook LookOf(int row, int col) const;
    // Draws the cells inside `clip` from the kept picture of the cells, drawing again only the
    // cells whose look changed since they were last drawn there.
    void DrawCells(QPainter& painter, const QRect& clip, const CellRange& range, QPoint reached);
    // The scroll position after one line step from `pos`.
    int LineScrolled(Qt::Orientation orientation, int pos, bool forward) const;
    // The scroll position a step leads to.
    int ScrolledPosition(Qt::Orientation orientation, ScrollStep step) const;
    // Offset of the first scrolled row or column shown at scroll position `pos`.
    int ScrolledOrigin(Qt::Orientation orientation, int pos) const;
    void TakeFocusForScroll();
    void OnScrollBarAction(Qt::Orientation orientation, int action);
    // Whether a double click does something of its own (an edit, fitting a divider); when not,
    // it counts as a press.
    bool DoubleClickActs() const;
    bool WantsKey(const QKeyEvent& event) const;
    // Moves the focus cell for a navigation key, or clears the cell for Delete (in a grid that
    // cannot be edited: tells the listener of a right press on it); true when the key was one
    // the grid handles.
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
    bool HandleClipboardKey(int key);
    // The selected cells as tab-separated lines; without a selection, the focus cell's text.
    void CopySelection() const;
    void CutSelection();
    void Paste();
    void ReplaceCellText(int row, int col, const QString& text);
    void ExtendSelection(CellId cell);
    bool IsOverRowDivider(QPoint point) const;
    bool IsOverColumnDivider(QPoint point) const;
    void BeginResize(QPoint point);
    int TrackedPosition(QPoint point) const;
    QRect TrackingLineRect(int pos) const;
    void UpdateTrackingLine(QPoint point);
    void EndResize(QPoint point);
    void StopAutoScroll();
    void AutoScroll();
    void OnEditEnded(GridInPlaceEdit* editor, int row, int col, const QString& text, int lastKey,
                     Qt::KeyboardModifiers lastModifiers);

    GridLines gridLines_ = GridLines::Both;
    bool editable_ = true;
    bool modified_ = false;
    bool fullRowSelect_ = false;
    bool selectionEnabled_ = true;
    int rowCount_ = 0;
    int fixedRowCount_ = 0;
    int colCount_ = 0;
    int fixedColCount_ = 0;
    std::vector<int> rowHeights_;
    std::vector<int> colWidths_;
    // Running sums of the sizes (entry i: sum of sizes before i), rebuilt when stale.
    mutable std::vector<int> rowOffsets_;
    mutable std::vector<int> colOffsets_;
    mutable bool rowOffsetsStale_ = true;
    mutable bool colOffsetsStale_ = true;
    int margin_ = 0;
    int defaultColWidth_ = 30;
    int defaultRowHeight_ = 10;
    int vScrollMax_ = 0;
    int hScrollMax_ = 0;
    QFont font_;
    const ImageList* imageList_ = nullptr;
    // Row by row, colCount_ cells each.
    std::vector<GridCell> cells_;
    // The fonts cells are drawn in; entry 0 is always the grid font.
    std::vector<QFont> cellFonts_{QFont()};
    int mouseMode_ = MOUSE_NOTHING;
    QPoint clickDownPoint_;
    CellId clickDownCell_;
    CellId selectionStartCell_;
    CellId focusCell_;
    QBasicTimer autoScrollTimer_;
    int timerInterval_ = 25;
    int resizeCaptureRange_ = 3;
    bool rowResize_ = true;
    bool colResize_ = true;
    int resizeOrigin_ = 0;  // left or top edge of the row or column being sized
    int trackingLine_ = -1; // position of the sizing line, -1 when none is shown
    int wheelLines_ = 3;
    // Follows the application focus; cut in the destructor, since ~QWidget still moves the
    // focus after this class is gone.
    QMetaObject::Connection focusConnection_;
    int wheelRemainder_ = 0; // wheel delta not yet turned into scrolling
    std::set<CellId> selectedCells_;
    std::set<CellId> prevSelectedCells_;
    GridTextCache textCache_;
    std::unordered_map<TileKey, QPixmap, TileKeyHash> tiles_;
    LineColours lineColours_;
    // The cells as last drawn, in viewport coordinates, with the layout they were drawn in and
    // the look of each cell shown in that layout (row by row; none: not drawn yet).
    QPixmap shown_;
    ShownLayout shownLayout_;
    std::vector<std::optional<CellLook>> shownLooks_;
    QPointer<GridInPlaceEdit> editor_;
    GridListener* listener_ = nullptr;
};
