/*
 * Runs the main window around a QMdiArea and keeps its own record of the active child frame and
 * the order in which frames were last used. Activations from the area, the window list and
 * Ctrl+Tab end in SetActiveFrame, which reorders that record, tells the old and new views and
 * refreshes the caption. ForgetFrame takes a frame out again, both when it starts closing and when
 * it is destroyed, because the record holds plain pointers.
 */
#include "platform/ui/MdiFrame.h"

#include "platform/ui/Application.h"
#include "platform/ui/ChildFrame.h"
#include "platform/ui/Document.h"
#include "platform/ui/View.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <utility>

namespace platform {
namespace {

const QString kPlacementSection = QStringLiteral("WINDOW");
const QString kLeftKey = QStringLiteral("LEFT");
const QString kTopKey = QStringLiteral("TOP");
const QString kWidthKey = QStringLiteral("WIDTH");
const QString kHeightKey = QStringLiteral("HEIGHT");
const QString kMaximizedKey = QStringLiteral("MAXIMIZED");

// The smallest stored size taken back: anything smaller is no window to work in.
constexpr QSize kSmallestPlacement(320, 240);

// A menu text that shows `title` as it is: a "&" in it is no mnemonic.
QString PlainMenuText(QString title) {
    return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

MdiFrame::MdiFrame(QWidget* parent) : QMainWindow(parent), mdiArea_(new QMdiArea(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setCentralWidget(mdiArea_);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &MdiFrame::OnSubWindowActivated);
    mdiArea_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // Ctrl+Tab is ours: the area's own one depends on how quickly the keys follow each other.
    qApp->installEventFilter(this);
}

// Installed on the application, this sees the events of all objects, so it passes on whatever is
// not a key event of a widget in this window; a dialog is its own window and keeps its Ctrl+Tab.
bool MdiFrame::eventFilter(QObject* watched, QEvent* event) {
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!key || widget == nullptr || widget->window() != this) {
        return QMainWindow::eventFilter(watched, event);
    }
    const auto* press = static_cast<QKeyEvent*>(event);
    const bool forward = press->key() == Qt::Key_Tab;
    if (!(press->modifiers() & Qt::ControlModifier) ||
        (!forward && press->key() != Qt::Key_Backtab)) {
        return QMainWindow::eventFilter(watched, event);
    }
    // ShortcutOverride comes ahead of the KeyPress for the same stroke and is only accepted;
    // switching on both would move two windows on.
    if (event->type() == QEvent::KeyPress) {
        ActivateNextFrame(forward);
    }
    event->accept();
    return true;
}

// With the order A, B, C a forward step activates B and leaves B, C, A. A backward step from there
// activates A and gives A, B, C again. With fewer than two frames nothing happens.
void MdiFrame::ActivateNextFrame(bool forward) {
    std::vector<ChildFrame*> frames = FramesByActivation();
    if (frames.size() < 2) {
        return;
    }
    if (!forward) {
        MDIActivate(frames.back());
        return;
    }
    // The active window goes below all the others, so that repeated presses reach each one.
    stackBottom_ = frames.front();
    // stackBottom_ has to be set by now, because SetActiveFrame, reached from here, moves that
    // frame to the end of the order.
    MDIActivate(frames[1]);
}

MdiFrame::~MdiFrame() {
    // The children go after this object: they must not call back into it.
    // Closing frames waiting for deletion are no longer listed by the area, but are children.
    for (ChildFrame* frame : mdiArea_->findChildren<ChildFrame*>()) {
        disconnect(frame, nullptr, this, nullptr);
    }
    disconnect(mdiArea_, nullptr, this, nullptr);
    activeFrame_ = nullptr;
}

ChildFrame* MdiFrame::GetActiveFrame() const {
    return activeFrame_;
}

View* MdiFrame::GetActiveView() const {
    ChildFrame* frame = GetActiveFrame();
    return frame == nullptr ? nullptr : frame->GetActiveView();
}

std::vector<ChildFrame*> MdiFrame::ChildFrames() const {
    std::vector<ChildFrame*> frames;
    for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
        auto* frame = qobject_cast<ChildFrame*>(window);
        if (frame != nullptr && !frame->closing_) {
            frames.push_back(frame);
        }
    }
    return frames;
}

void MdiFrame::MDIActivate(ChildFrame* frame) {
    if (frame == nullptr) {
        return;
    }
    if (!frame->isVisible()) {
        frame->show();
    }
    mdiArea_->setActiveSubWindow(frame);
    // The area does not report an activation while the main window is inactive.
    SetActiveFrame(frame);
}

QRect MdiFrame::NextChildGeometry() {
    // A hidden window lays its children out only when shown; the area's size is needed now.
    if (!isVisible()) {
        layout()->setGeometry(rect());
    }
    const QSize area = mdiArea_->contentsRect().size();
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight) +
                     style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const QSize size(area.width() * 3 / 4, area.height() * 3 / 4);
    // The number of cascade places that keep the whole window inside the area. With an area of 800
    // by 600 and a step of 30, the window is 600 by 450 and 150 / 30 + 1 gives 6 places, at
    // offsets 0 to 150; the seventh frame starts at the corner again. The inner max avoids a
    // division by zero.
    const int fitting =
        std::max(1, std::min(area.width() - size.width(), area.height() - size.height()) /
                            std::max(1, step) +
                        1);
    const int index = cascadeIndex_++ % fitting;
    return {QPoint(index * step, index * step), size};
}

// A new frame joins at the end of the order and moves to the front once activated. When destroyed
// is emitted the ChildFrame part is already gone, so ForgetFrame may use the pointer only for
// comparing.
void MdiFrame::AddChildFrame(ChildFrame* frame) {
    mdiArea_->addSubWindow(frame);
    activation_.push_back(frame);
    connect(frame, &QObject::destroyed, this, [this, frame] { ForgetFrame(frame); });
}

void MdiFrame::FrameClosing(ChildFrame* frame) {
    frame->closing_ = true;
    ForgetFrame(frame);
}

void MdiFrame::UpdateFrameTitle() {
    const QString title = QCoreApplication::applicationName();
    const ChildFrame* frame = GetActiveFrame();
    const Document* document = frame == nullptr ? nullptr : frame->GetActiveDocument();
    setWindowTitle(document == nullptr ? title
                                       : title + QStringLiteral(" - ") + document->DisplayTitle());
}

void MdiFrame::Cascade() {
    const QSize area = mdiArea_->viewport()->size();
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight) +
                     style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    std::vector<ChildFrame*> stack = FramesByActivation();
    std::ranges::reverse(stack); // the bottom first, so that the active window ends on top
    int index = 0;
    for (ChildFrame* frame : stack) {
        if (frame->isMinimized() || frame->isHidden()) {
            continue;
        }
        // Back to normal before size() is read below; otherwise the maximized size would be taken
        // as the window's own.
        if (frame->isMaximized()) {
            frame->showNormal();
        }
        const QSize own = frame->size().boundedTo(area);
        // A window keeps at least half its size; where the stack leaves less, it starts again
        // at the top-left corner.
        QPoint place(index * step, index * step);
        QSize size = own.boundedTo(QSize(area.width() - place.x(), area.height() - place.y()));
        // For a window of 600 by 400 in an area of 800 by 600 with a step of 30, index 13 leaves a
        // height of 210 and is accepted; index 14 leaves 180, less than half of 400, so that
        // window goes to the corner at full size.
        if (size.width() < own.width() / 2 || size.height() < own.height() / 2) {
            index = 0;
            place = QPoint(0, 0);
            size = own;
        }
        frame->setGeometry(QRect(place, size));
        frame->raise();
        ++index;
    }
}

void MdiFrame::Tile() {
    mdiArea_->tileSubWindows();
}

void MdiFrame::ArrangeIcons() {
    // Minimised windows in a row along the bottom edge of the area.
    int x = 0;
    for (ChildFrame* frame : ChildFrames()) {
        if (frame->isMinimized()) {
            frame->move(x, mdiArea_->viewport()->height() - frame->height());
            x += frame->width();
        }
    }
}

// The separator marks where the list begins: a refill removes every action behind it, so the
// menu's fixed items must be added before this call.
void MdiFrame::AttachWindowList(QMenu* menu) {
    QAction* separator = menu->addSeparator();
    connect(menu, &QMenu::aboutToShow, this,
            [this, menu, separator] { FillWindowList(menu, separator); });
    FillWindowList(menu, separator);
}

void MdiFrame::FillWindowList(QMenu* menu, QAction* separator) {
    const QList<QAction*> items = menu->actions();
    for (qsizetype i = items.indexOf(separator) + 1; i < items.size(); ++i) {
        menu->removeAction(items[i]);
        items[i]->deleteLater();
    }
    const std::vector<ChildFrame*> frames = ChildFrames();
    separator->setVisible(!frames.empty());
    int number = 1;
    for (ChildFrame* frame : frames) {
        const QString title = PlainMenuText(frame->windowTitle());
        // The number is filled in before the title, so a "%1" inside a title stays as it is. From
        // the tenth frame on the title stands without a digit mnemonic.
        QAction* item =
            menu->addAction(number <= 9 ? QStringLiteral("&%1 %2").arg(number).arg(title) : title);
        item->setCheckable(true);
        item->setChecked(frame == activeFrame_);
        // The frame may be deleted between filling the menu and the choice; the QPointer is null
        // then, and closing_ covers a frame still waiting for deletion.
        const QPointer<ChildFrame> target(frame);
        connect(item, &QAction::triggered, this, [this, target] {
            if (target && !target->closing_) {
                MDIActivate(target);
            }
        });
        ++number;
    }
}

std::vector<ChildFrame*> MdiFrame::FramesByActivation() const {
    std::vector<ChildFrame*> frames;
    for (ChildFrame* frame : activation_) {
        if (!frame->closing_) {
            frames.push_back(frame);
        }
    }
    return frames;
}

void MdiFrame::SavePlacement() const {
    Application* app = Application::Instance();
    if (app == nullptr) {
        return;
    }
    // While maximized or full screen, geometry() is the screen-filling one, so the normal one is
    // stored for the window to return to after a restart.
    const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    const struct {
        const QString& key;
        int value;
    } values[] = {{kLeftKey, normal.x()},
                  {kTopKey, normal.y()},
                  {kWidthKey, normal.width()},
                  {kHeightKey, normal.height()},
                  {kMaximizedKey, isMaximized() ? 1 : 0}};
    for (const auto& entry : values) {
        app->SetProfileString(kPlacementSection, entry.key, QString::number(entry.value));
    }
}

void MdiFrame::RestorePlacement() {
    const Application* app = Application::Instance();
    if (app == nullptr) {
        return;
    }
    // A value that is no whole number clears its flag, and one cleared flag among the four of the
    // rectangle leaves the window as it is.
    const auto stored = [app](const QString& key, bool& ok) {
        return app->GetProfileString(kPlacementSection, key, QString()).trimmed().toInt(&ok);
    };
    bool ok[4] = {};
    const QRect normal(stored(kLeftKey, ok[0]), stored(kTopKey, ok[1]), stored(kWidthKey, ok[2]),
                       stored(kHeightKey, ok[3]));
    const bool complete = std::ranges::all_of(ok, [](bool read) { return read; });
    if (!complete || normal.width() < kSmallestPlacement.width() ||
        normal.height() < kSmallestPlacement.height()) {
        return;
    }
    // The screen the stored place lies on; a place on no screen (one that is gone) is not taken.
    const QScreen* screen = QGuiApplication::screenAt(normal.center());
    if (screen == nullptr) {
        return;
    }
    setGeometry(
        QRect(normal.topLeft(), normal.size().boundedTo(screen->availableGeometry().size())));
    bool maximizedRead = false;
    if (stored(kMaximizedKey, maximizedRead) == 1 && maximizedRead) {
        // Set after the geometry, so that the restored rectangle remains the normal one to return
        // to from maximized.
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void MdiFrame::closeEvent(QCloseEvent* event) {
    Application* app = Application::Instance();
    if (app != nullptr) {
        // Asked before anything is closed, so a refusal leaves the documents open and the main
        // window in place.
        if (!app->SaveAllModified()) {
            event->ignore();
            return;
        }
        app->CloseAllDocuments();
        SavePlacement();
    }
    event->accept();
    QCoreApplication::quit();
}

// The area passes a null window when none is active any more. That clears the active frame only if
// the frame is itself closing; a late signal for a closing frame is dropped.
void MdiFrame::OnSubWindowActivated(QMdiSubWindow* window) {
    auto* frame = qobject_cast<ChildFrame*>(window);
    if (frame == nullptr) {
        // Another top-level window took the focus: the child frame stays active unless it went.
        if (activeFrame_ != nullptr && !activeFrame_->closing_) {
            return;
        }
    } else if (frame->closing_) {
        return;
    }
    SetActiveFrame(frame);
}

// The record is brought up to date before any view is called, so a view asking for the active
// frame from OnActivateView gets the new one. The old view is told first, then the new one.
void MdiFrame::SetActiveFrame(ChildFrame* frame) {
    if (frame == activeFrame_) {
        return;
    }
    View* oldView = activeFrame_ == nullptr ? nullptr : activeFrame_->GetActiveView();
    activeFrame_ = frame;
    if (frame != nullptr) {
        std::erase(activation_, frame);
        activation_.insert(activation_.begin(), frame);
    }
    // Taken and cleared in one step, so it applies to a single change. With A, B, C and A to go
    // last, B has just moved to the front, giving B, A, C, and moving A gives B, C, A.
    if (ChildFrame* bottom = std::exchange(stackBottom_, nullptr); bottom != nullptr) {
        std::erase(activation_, bottom);
        activation_.push_back(bottom);
    }
    View* newView = frame == nullptr ? nullptr : frame->GetActiveView();
    if (oldView != nullptr) {
        oldView->OnActivateView(false, newView, oldView);
    }
    if (newView != nullptr) {
        newView->OnActivateView(true, newView, oldView);
    }
    UpdateFrameTitle();
    if (Application* app = Application::Instance()) {
        app->Commands().RequestUpdate();
    }
}

void MdiFrame::ForgetFrame(ChildFrame* frame) {
    std::erase(activation_, frame);
    // Without this reset the next activation would put the pointer of a departed frame back into
    // activation_.
    if (stackBottom_ == frame) {
        stackBottom_ = nullptr;
    }
    if (activeFrame_ != frame) {
        return;
    }
    // The next frame the area activates takes over; until then there is none.
    activeFrame_ = nullptr;
    // activeFrame_ is already null here, so SetActiveFrame does not ask the departing frame, which
    // may be half destroyed, for its view. Only a successor the area has already made current is
    // taken.
    for (ChildFrame* other : ChildFrames()) {
        if (other != frame && mdiArea_->currentSubWindow() == other) {
            SetActiveFrame(other);
            return;
        }
    }
    UpdateFrameTitle();
    if (Application* app = Application::Instance()) {
        app->Commands().RequestUpdate();
    }
}

} // namespace platform
