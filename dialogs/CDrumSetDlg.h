#pragma once
// Dialog 147: the whole percussion table on the left, the song's drum set on the right.
// On OK the shared drum set is replaced in place; the caller then relays the pattern windows.

#include <QDialog>
#include <QPixmap>
#include <vector>

class QListWidget;

class CDrumSetDlg : public QDialog {
    Q_OBJECT
public:
    // `pictures`: the instruments' pictures, by picture index.
    explicit CDrumSetDlg(std::vector<QPixmap> pictures, QWidget* parent = nullptr);
    ~CDrumSetDlg() override;

    void accept() override;

private:
    void FillLists();
    void OnAdd();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    void Move(int from, int to);
    // Sounds the selected instrument of `list` through a player of its own.
    void PlaySelection(const QListWidget* list);

    QListWidget* m_pAllList = nullptr;
    QListWidget* m_pShownList = nullptr;
    std::vector<QPixmap> m_pictures;
};
