/*
 * Paints a bitmap in a frameless splash window. HideTitleWindow deletes through the static
 * instance pointer, which the destructor clears.
 */
#include "app/CSplashWnd.h"

#include <QPainter>
#include <QTimer>

bool CSplashWnd::titleEnabled = false;
CSplashWnd* CSplashWnd::instance = nullptr;

CSplashWnd::CSplashWnd(QWidget* parent, QPixmap picture)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), bitmap(std::move(picture)) {}

CSplashWnd::~CSplashWnd() {
    // Clearing only its own entry keeps the pointer right for another window; with null stored, a
    // repeated HideTitleWindow deletes nothing.
    if (instance == this) {
        instance = nullptr;
    }
}

void CSplashWnd::SetTitleEnabled(bool enabled) {
    titleEnabled = enabled;
}

void CSplashWnd::ShowTitleWindow(QWidget*) {}

void CSplashWnd::HideTitleWindow() {
    delete instance;
}

bool CSplashWnd::FilterAppMessage(QEvent*) {
    return false;
}

void CSplashWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, bitmap);
}

void CSplashWnd::OnTimer() {
    HideTitleWindow();
}
