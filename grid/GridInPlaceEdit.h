#pragma once
// The line edit laid over a cell while its text is edited in place. It ends the edit whenever
// it loses the keyboard focus, and then deletes itself; Enter, Tab, Escape and (when the edit
// was started from the keyboard) the arrow and page keys give the focus back to the grid.

#include <QLineEdit>
#include <QRect>
#include <QString>

class GridControl;

class GridInPlaceEdit : public QLineEdit {
    Q_OBJECT

public:
    // Opens over `rect` of the grid's viewport showing `text`, takes the keyboard focus and
    // applies `firstKey` (GridControl::kEditByMouse or a Qt::Key) with the text it typed.
    GridInPlaceEdit(GridControl* grid, const QRect& rect, Qt::Alignment alignment, int row, int col,
                    const QString& text, int firstKey, const QString& typed);

    // Forgets the grid: the end of the edit then reaches nobody.
    void Detach();
    // Ends the edit now, as leaving the cell does: the focus goes back to the grid, which gets
    // the text.
    void Leave();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyFirstKey(int firstKey, const QString& typed);
    void LeaveWithKey(int key, Qt::KeyboardModifiers modifiers);
    void EndEdit();
    void WidenToText();

    GridControl* grid_;
    int row_;
    int col_;
    QString initialText_;
    int lastKey_ = 0;
    Qt::KeyboardModifiers lastModifiers_;
    bool exitOnArrows_;
    bool ended_ = false;
};
