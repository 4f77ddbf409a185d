/*
 * Reads the lists into plain strings and clicks their items, so a test can compare a whole list,
 * its selection or a returned drum set in one expectation. Texts, Selected and Names give the same
 * kind of list in order, and Select checks its own click through Selected.
 */
#pragma once
// The two lists of the drum set dialog as the user sees and clicks them.

#include "songdata/DrumInstrument.h"
#include "tests/support/Controls.h"

#include <QStringList>
#include <QTest>
#include <QTreeWidget>
#include <vector>

inline QTreeWidget& AllList(QWidget& dialog) {
    return Control<QTreeWidget>(dialog, 1022);
}

inline QTreeWidget& ShownList(QWidget& dialog) {
    return Control<QTreeWidget>(dialog, 1023);
}

inline QStringList Texts(const QTreeWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        texts << list.topLevelItem(i)->text(0);
    }
    return texts;
}

inline QStringList Selected(const QTreeWidget& list) {
    QStringList texts;
    for (const QTreeWidgetItem* item : list.selectedItems()) {
        texts << item->text(0);
    }
    return texts;
}

// Clicks the item reading `text`, scrolled into sight first.
inline void Select(QTreeWidget& list, const QString& text) {
    const QList<QTreeWidgetItem*> found = list.findItems(text, Qt::MatchExactly);
    // Guards front() below and rules out duplicates. A failed ASSERT leaves only this function;
    // the calling test goes on.
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    list.scrollToItem(found.front());
    // visualItemRect is in viewport coordinates, so the click goes to the viewport and not to the
    // list widget.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(found.front()).center());
    ASSERT_EQ(Selected(list), QStringList{text});
}

inline QStringList Names(const std::vector<const DrumInstrument*>& instruments) {
    QStringList names;
    for (const DrumInstrument* instrument : instruments) {
        names << QString::fromStdString(instrument->name);
    }
    return names;
}

// The order counts: tests compare by position, with Bass_Drum1 last at index 8.
inline const QStringList kDefaultSet = {"Crash_Cymbal1",  "Ride_Cymbal1",  "Open_Hi_Hat",
                                        "Closed_Hi_Hat",  "High_Tom",      "Hi_Mid_Tom",
                                        "Acoustic_Snare", "Low_Floor_Tom", "Bass_Drum1"};
