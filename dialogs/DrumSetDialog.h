#pragma once
// Dialog 147: the whole percussion table on the left, a drum set on the right. The dialog shows
// the drum set it is given and returns the one the user made; the caller applies it.

#include "grid/ImageList.h"
#include "songdata/DrumInstrument.h"

#include <QDialog>
#include <vector>

class QTreeWidget;

class DrumSetDialog : public QDialog {
    Q_OBJECT
public:
    // `pictures`: the instruments' pictures, by picture index. `instruments`: the drum set the
    // right list starts with, first row first.
    DrumSetDialog(ImageList pictures, const std::vector<const DrumInstrument*>& instruments,
                  QWidget* parent = nullptr);
    ~DrumSetDialog() override;

    // The drum set the right list shows, first row first: after OK, the user's choice.
    std::vector<const DrumInstrument*> Instruments() const;

private:
    void FillLists(const std::vector<const DrumInstrument*>& instruments);
    void OnAdd();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    void Move(int from, int to);
    // Sounds the selected instrument of `list` through a player of its own.
    void PlaySelection(const QTreeWidget* list);

    QTreeWidget* allList_ = nullptr;
    QTreeWidget* shownList_ = nullptr;
    ImageList pictures_;
};
