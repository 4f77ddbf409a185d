/*
 * Shows one title picture during start-up and takes it away after a delay, a played pattern or a
 * press. ShowTitleWindow creates the window and starts its timer; OnTimer plays the solo, if there
 * is one, and then hides the window. The static `instance` links the paths: it is set while a
 * window is up, FilterAppMessage acts only then, and HideTitleWindow clears it, so hiding twice
 * does no harm.
 */
#include "dialogs/TitleWindow.h"

#include "platform/ui/MessageBox.h"
#include "playback/MidiPlayer.h"
#include "res/Resources.h"
#include "songdata/Pattern.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <utility>

// Off at first, so ShowTitleWindow does nothing until SetTitleEnabled(true) has been called.
bool TitleWindow::titleEnabled = false;
TitleWindow* TitleWindow::instance = nullptr;

namespace {

constexpr int kTitleBitmap = 102;
constexpr int kHideDelayMs = 1500;
constexpr std::int32_t kSoloTempo = 120;
constexpr std::int32_t kSoloStrongVelocity = 127;
constexpr std::int32_t kSoloWeakVelocity = 80;
// How long the solo waits at most for the window system to show the start-up windows.
constexpr int kExposeWaitMs = 500;
constexpr int kExposePollMs = 10;

bool EveryShownWindowExposed() {
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        // A widget without a native window has nothing to expose and is not waited for.
        const QWindow* window = widget->windowHandle();
        if (widget->isVisible() && window != nullptr && !window->isExposed()) {
            return false;
        }
    }
    return true;
}

// Lets the windows shown at start-up (the pattern list among them) take their first paint
// before the solo holds the user-interface thread for its length. User input waits.
void PaintShownWindows() {
    QElapsedTimer waited;
    waited.start();
    // Each round runs a short event loop that a 10 ms timer ends. The 500 ms limit matters because
    // a window may stay unexposed, for example while it is minimized or fully covered.
    while (!EveryShownWindowExposed() && waited.elapsed() < kExposeWaitMs) {
        QEventLoop loop;
        QTimer::singleShot(kExposePollMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // One more pass handles events still queued once the wait is over, paints among them.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The second press of a double click arrives as its own event type, and a press on a window's
// frame as a non-client one, so each needs its own case.
bool IsPress(const QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

} // namespace

TitleWindow::TitleWindow(QWidget* parent, QPixmap picture,
                         std::optional<std::filesystem::path> solo)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), bitmap(std::move(picture)),
      solo_(std::move(solo)) {
    // paintEvent covers the whole window, so Qt need not clear the background first. This holds
    // only while the window has exactly the picture's size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The size is in device-independent units: a picture 800 pixels wide with a pixel ratio of 2
    // makes a window 400 wide.
    setFixedSize(bitmap.deviceIndependentSize().toSize());
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        // The window's own rectangle starts at 0, so the difference is its top left corner: a
        // screen centre at x 960 and a width of 400 (centre 199) give 761.
        move(screen->availableGeometry().center() - rect().center());
    }
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &TitleWindow::OnTimer);
}

TitleWindow::~TitleWindow() {
    // Covers a window deleted without HideTitleWindow, for instance along with its parent. After
    // HideTitleWindow, `instance` no longer names this window and is left alone.
    if (instance == this) {
        instance = nullptr;
    }
}

void TitleWindow::SetTitleEnabled(bool enabled) {
    titleEnabled = enabled;
}

void TitleWindow::ShowTitleWindow(QWidget* parent, std::optional<std::filesystem::path> solo) {
    if (!titleEnabled || instance != nullptr) {
        return;
    }
    QPixmap picture = LoadBitmapResource(kTitleBitmap);
    if (picture.isNull()) {
        return;
    }
    auto* window = new TitleWindow(parent, std::move(picture), std::move(solo));
    // Set before show(), because FilterAppMessage ignores presses while `instance` is null.
    instance = window;
    // Showing a splash window runs the event loop once; a press in it may dismiss the window.
    window->show();
    // Only the pointer is compared here, since a window that was dismissed is already due for
    // deletion.
    if (instance != window) {
        return;
    }
    window->repaint();
    // Even an interval of 0 fires from the event loop, so this call returns before the solo blocks
    // the thread.
    window->timer_->start(window->solo_ ? 0 : kHideDelayMs);
}

void TitleWindow::HideTitleWindow() {
    if (instance == nullptr) {
        return;
    }
    // Clearing `instance` first makes a nested call return at the top. deleteLater is needed
    // because the call can come from the window's own OnTimer or PlaySolo, which are still
    // running; it also keeps the window valid for parentWidget() below.
    TitleWindow* window = std::exchange(instance, nullptr);
    window->hide();
    window->deleteLater();
    if (QWidget* mainWindow = window->parentWidget()) {
        mainWindow->repaint();
    }
}

bool TitleWindow::FilterAppMessage(QEvent* event) {
    if (instance == nullptr) {
        return false;
    }
    if (event->type() == QEvent::ShortcutOverride) {
        // A key that some shortcut wants comes first as this event; accepting it keeps the
        // shortcut from acting, so the key arrives below as a plain press.
        event->accept();
        return true;
    }
    if (!IsPress(event)) {
        return false;
    }
    HideTitleWindow();
    return true;
}

void TitleWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, bitmap);
}

void TitleWindow::OnTimer() {
    if (solo_) {
        PlaySolo(*solo_);
    }
    // Does nothing if PlaySolo or a press has already hidden the window.
    HideTitleWindow();
}

void TitleWindow::PlaySolo(const std::filesystem::path& file) {
    Pattern solo;
    // A pattern that cannot be loaded is passed over without a message; OnTimer then hides the
    // window.
    if (!solo.LoadFromFile(file)) {
        return;
    }
    PaintShownWindows();
    MidiPlayer player;
    player.tempo = kSoloTempo;
    player.weakVelocity = kSoloWeakVelocity;
    player.strongVelocity = kSoloStrongVelocity;
    try {
        player.Open();
    } catch (const Exception& error) {
        // The title window goes before the message appears, so it cannot cover it, and the message
        // belongs to the main window instead of the one about to be deleted.
        QWidget* owner = parentWidget();
        HideTitleWindow();
        platform::MessageBox(owner, QString::fromStdString(error.message),
                             platform::MessageButtons::Ok);
        return;
    }
    player.PlayPattern(solo);
    player.Close();
}
