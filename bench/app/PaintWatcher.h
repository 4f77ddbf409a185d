#pragma once
// Notes the first paint of the main window, for the benchmarks that time the way to it.

#include "app/MainWindow.h"

#include <QEvent>
#include <QObject>

namespace bench {

class PaintWatcher : public QObject {
public:
    bool painted = false;

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<MainWindow*>(receiver) != nullptr) {
            painted = true;
        }
        return false;
    }
};

} // namespace bench
