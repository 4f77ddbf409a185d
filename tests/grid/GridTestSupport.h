#pragma once
// A grid in a shown, active window, driven through the window as a user works it, with a
// listener that records what it hears.

#include "grid/GridControl.h"
#include "grid/GridListener.h"
#include "grid/ImageList.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

struct ListenerCall {
    std::string kind; // "click", "rclick" or "edited"
    int row;
    int col;
    QString text;

    friend bool operator==(const ListenerCall&, const ListenerCall&) = default;
    friend std::ostream& operator<<(std::ostream& out, const ListenerCall& call) {
        return out << call.kind << "(" << call.row << ", " << call.col << ", \""
                   << call.text.toStdString() << "\")";
    }
};

class RecordingListener : public GridListener {
public:
    void OnCellRClick(int row, int col) override { calls.push_back({"rclick", row, col, {}}); }
    void OnCellClick(int row, int col) override { calls.push_back({"click", row, col, {}}); }
    void OnCellEdited(int row, int col, QString text) override {
        calls.push_back({"edited", row, col, text});
    }

    std::vector<ListenerCall> calls;
};

// Twelve 20 x 20 pictures: 0 all white (so fully transparent), the others solid colours.
inline QImage PictureStrip() {
    QImage strip(12 * 20, 20, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    for (int i = 1; i < 12; ++i) {
        painter.fillRect(i * 20, 0, 20, 20, QColor::fromHsv(i * 30, 255, 200));
    }
    return strip;
}

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(440, 340);
        otherWidget = new QLineEdit(&window);
        otherWidget->setGeometry(0, 0, 100, 24);
        grid = new GridControl(0, 0, 0, 0, &window);
        grid->setGeometry(0, 30, 400, 300);
        grid->SetListener(&listener);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // rows x cols cells of 30 x 30 pixels, with one fixed row and column.
    void MakeGrid(int rows, int cols, int fixedRows = 1, int fixedCols = 1) {
        grid->SetRowCount(rows);
        grid->SetColumnCount(cols);
        grid->SetFixedRowCount(fixedRows);
        grid->SetFixedColumnCount(fixedCols);
        for (int row = 0; row < rows; ++row) {
            grid->SetRowHeight(row, 30);
        }
        for (int col = 0; col < cols; ++col) {
            grid->SetColumnWidth(col, 30);
        }
        grid->UpdateScrollBars();
        QApplication::processEvents();
    }

    // The viewport point in window coordinates.
    QPoint InWindow(QPoint viewportPoint) const {
        return grid->viewport()->mapTo(&window, viewportPoint);
    }
    QPoint CellCentre(int row, int col) const {
        QRect rect;
        EXPECT_TRUE(grid->GetCellRect(row, col, &rect)) << row << ", " << col;
        return rect.center();
    }
    void Click(int row, int col, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(window.windowHandle(), button, modifiers, InWindow(CellCentre(row, col)));
    }
    void ClickAt(QPoint viewportPoint) {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, InWindow(viewportPoint));
    }
    void DoubleClick(int row, int col) {
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {},
                           InWindow(CellCentre(row, col)));
    }
    // Keys go where the keyboard focus is, as they would for a user.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    void Type(const QString& text) {
        for (const QChar c : text) {
            QTest::keyClicks(QApplication::focusWidget(), QString(c));
        }
    }
    // The open in-place edit, or null.
    QLineEdit* Editor() const {
        for (QLineEdit* edit : grid->viewport()->findChildren<QLineEdit*>()) {
            if (edit->isVisible()) {
                return edit;
            }
        }
        return nullptr;
    }
    // What the screen shows of the viewport, after the pending repaints.
    QImage Screen() const {
        QApplication::processEvents();
        const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
        return shown.copy(QRect(InWindow(QPoint(0, 0)), grid->viewport()->size()));
    }
    void FocusElsewhere() {
        otherWidget->setFocus();
        QApplication::processEvents();
    }
    int Margin() const { return QFontMetrics(grid->GetFont()).horizontalAdvance(QLatin1Char(' ')); }

    QWidget window;
    QLineEdit* otherWidget = nullptr;
    GridControl* grid = nullptr;
    RecordingListener listener;
};
