// Paint and scroll cost of the grid on the offscreen platform: a four-column table of 100 rows
// against one of 100,000 rows (only the visible cells may cost anything), and a pattern-sized
// grid of 48 rows and 49 columns with a picture in every cell.

#include "grid/GridControl.h"
#include "grid/ImageList.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A shown grid of `rows` x 4 text cells, scrolled to the middle. The texts repeat every 100
// rows, so both sizes show texts of the same length.
std::unique_ptr<GridControl> MakeTable(int rows) {
    auto grid = std::make_unique<GridControl>(rows, 4, 1, 1);
    for (int row = 1; row < rows; ++row) {
        grid->SetItemText(row, 0, QString::number(100 + row % 100));
        grid->SetItemText(row, 1, QString::number(row % 97));
        grid->SetItemText(row, 2, QStringLiteral("Drum Pattern"));
        grid->SetItemText(row, 3, QStringLiteral("コメント %1").arg(row % 100));
    }
    grid->resize(420, 600);
    grid->show();
    grid->UpdateScrollBars();
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    return grid;
}

QImage PictureStrip() {
    QImage strip(12 * 20, 20, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter painter(&strip);
    for (int i = 1; i < 12; ++i) {
        painter.setBrush(QColor::fromHsv(i * 30, 255, 200));
        painter.drawEllipse(i * 20 + 2, 2, 16, 16);
    }
    return strip;
}

void PaintOnce(GridControl& grid, QImage& target) {
    grid.viewport()->render(&target, QPoint(), QRegion(), QWidget::RenderFlags());
}

void BM_PaintTable(benchmark::State& state) {
    const auto grid = MakeTable(static_cast<int>(state.range(0)));
    QImage target(grid->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        PaintOnce(*grid, target);
    }
}
BENCHMARK(BM_PaintTable)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One line down or up, with the repaint of the uncovered strip.
void BM_ScrollTable(benchmark::State& state) {
    const auto grid = MakeTable(static_cast<int>(state.range(0)));
    bool down = true;
    for (auto _ : state) {
        grid->OnVScroll(down ? GridControl::ScrollStep::LineForward
                             : GridControl::ScrollStep::LineBack);
        // Repaints the uncovered strip and puts the window on the screen.
        QCoreApplication::sendPostedEvents(grid.get(), QEvent::UpdateRequest);
        down = !down;
    }
}
BENCHMARK(BM_ScrollTable)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A shown pattern-sized grid, every cell visible and holding a picture.
std::unique_ptr<GridControl> MakePatternGrid(const ImageList& pictures) {
    auto grid = std::make_unique<GridControl>(48, 49, 1, 1);
    grid->SetImageList(&pictures);
    grid->SetFont(QFont(QStringLiteral("IPAPGothic"), 9));
    for (int col = 1; col < 49; ++col) {
        grid->SetItemText(0, col, col % 6 == 1 ? QString::number(col / 6 + 1) : QString());
        grid->SetColumnWidth(col, 30);
    }
    for (int row = 1; row < 48; ++row) {
        grid->SetItemText(row, 0, QStringLiteral("Acoustic Snare"));
        grid->SetRowHeight(row, 30);
        grid->SetItemImage(row, 0, 3 + row % 9);
        for (int col = 1; col < 49; ++col) {
            grid->SetItemImage(row, col, (row + col) % 3);
            grid->SetItemBkColor(row, col,
                                 col % 6 == 1 ? QColor(230, 255, 230) : QColor(Qt::white));
        }
    }
    grid->AutoSizeColumn(0);
    grid->resize(grid->GetTotalWidth() + 2, grid->GetTotalHeight() + 2);
    grid->SetFocusCell(5, 7);
    grid->show();
    QApplication::processEvents();
    return grid;
}

void BM_PaintPatternGrid(benchmark::State& state) {
    const ImageList pictures(PictureStrip(), QSize(20, 20));
    const auto grid = MakePatternGrid(pictures);
    QImage target(grid->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        PaintOnce(*grid, target);
    }
    state.counters["pixels"] = target.width() * target.height();
}
BENCHMARK(BM_PaintPatternGrid)->Unit(benchmark::kMicrosecond);

// The floor on this machine: one plain fill of the pattern grid's area.
void BM_FillPatternGridArea(benchmark::State& state) {
    const ImageList pictures(PictureStrip(), QSize(20, 20));
    QImage target(MakePatternGrid(pictures)->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.fillRect(target.rect(), QColor(230, 255, 230));
    }
}
BENCHMARK(BM_FillPatternGridArea)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
