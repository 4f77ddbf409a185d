#pragma once
// The start-up title window: bitmap 102 centred on the screen while start-up runs. It plays the
// start-up pattern it is given once (option playInStarting) or waits 1.5 s, then hides itself; the
// first key or mouse press in the program hides it earlier and does nothing else. User-interface
// thread only; the solo blocks that thread while it sounds, so input made meanwhile waits.

#include <QPixmap>
#include <QWidget>
#include <filesystem>
#include <optional>

class QEvent;
class QTimer;

class TitleWindow : public QWidget {
    Q_OBJECT
public:
    ~TitleWindow() override;

    // Whether a title window may be shown at all in this run.
    static void SetTitleEnabled(bool enabled);
    // Shows the title window over the main window `parent` unless it is disabled, already shown,
    // or bitmap 102 cannot be loaded. `solo`: the pattern file to play; none waits instead.
    static void ShowTitleWindow(QWidget* parent, std::optional<std::filesystem::path> solo);
    // Closes the title window (if any) and repaints the main window.
    static void HideTitleWindow();
    // Offered every event before it is dispatched: a key or mouse press while the title window
    // shows hides it and returns true (the event is then dropped).
    static bool FilterAppMessage(QEvent* event);
    // The title window currently shown, or nullptr.
    static TitleWindow* Instance() { return instance; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TitleWindow(QWidget* parent, QPixmap picture, std::optional<std::filesystem::path> solo);
    // Plays the solo when the option asks for it, then hides the window.
    void OnTimer();
    void PlaySolo(const std::filesystem::path& file);

    QPixmap bitmap;
    std::optional<std::filesystem::path> solo_;
    // Fires once: at once with the solo, after 1.5 s without.
    QTimer* timer_ = nullptr;

    static bool titleEnabled;
    static TitleWindow* instance;
};
