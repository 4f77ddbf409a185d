#pragma once
// What the user types into a text that is saved with the song (a pattern name, a song
// comment). The song file holds CP932, so a typed character it cannot hold is refused where it
// is typed, never at save time. Only what an edit typed is checked: a text read from a file may
// hold stand-ins of bytes that do not decode, and the user can still edit around them.

#include <QString>
#include <optional>

class QWidget;

// The part of `edited` that an edit of `stored` typed (or pasted): what lies between the
// characters the two share at their start and those they share at their end.
struct TypedPart {
    qsizetype start = 0; // where it begins in `edited`
    QString text;
};
TypedPart TypedPartOf(const QString& stored, const QString& edited);

// The first character of `typed` that the song file cannot hold, or nullopt.
std::optional<QString> UnsavableCharacter(const QString& typed);

// Tells the user, in a warning box over `parent`, that `character` cannot be saved.
void WarnUnsavableCharacter(QWidget* parent, const QString& character);
