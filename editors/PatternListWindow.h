#pragma once
// The pattern list window (dialog 135): a small floating window listing every registered
// pattern as "%03d %s" (id, name), sorted by text. A click opens or activates the pattern's
// window, a right click offers to delete it, and the selection follows the active pattern
// window. It shows what the song model announces of the registry, and a pattern's new name once
// its typing has ended.
// One window for the whole run, owned by the application; it is only hidden and shown.
// User-interface thread only.

#include "songdata/PatternRegistry.h"

#include <QDialog>
#include <QPoint>
#include <cstdint>

class QListWidget;
class QListWidgetItem;
class SongModel;

class PatternListWindow : public QDialog {
    Q_OBJECT
public:
    // Control and menu ids.
    static constexpr int IDD = 135;
    static constexpr int IDC_LIST = 1016;
    static constexpr int IDR_MENU = 138;
    static constexpr int ID_COPY = 32778;
    static constexpr int ID_DELETE = 32780;

    explicit PatternListWindow(SongModel& model, QWidget* parent = nullptr);
    ~PatternListWindow() override;

    // Places the window with its top-right corner at the main window's pattern list anchor
    // and shows it in front, owned by the main window (kept above it and moved with it).
    void OnInitDialog();

    // Rebuilds the items from the registry.
    void RefreshList();
    // The item of pattern `id` shows the pattern's current name.
    void ShowName(std::int32_t id);
    // Selects exactly the items whose pattern has `id`; focus item and scroll stay.
    void SelectPattern(int id);
    // The pattern of the first selected item, or nullptr.
    PatternPtr GetSelectedPattern() const;
    // Makes the list cover the whole client area.
    void FitListToClient();

    QListWidget* List() const { return list_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The close box (and Escape, which would otherwise hide the window behind the toolbar
    // button's back): hides the window and releases the toolbar button.
    void reject() override;

private:
    void OnClick();
    // Offers the menu for the item under `position` (in the list's viewport), or for the
    // selected one when there is none there.
    void OnRightClick(const QPoint& position);
    // Asks, then deletes `pattern`.
    void OnDelete(const PatternPtr& pattern);
    void SetMenuCheck(bool checked);

    SongModel& model_;
    QListWidget* list_ = nullptr;
    // The main window's anchor where the list last followed it.
    QPoint followedAnchor_;
};
