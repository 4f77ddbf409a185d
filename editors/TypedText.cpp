/*
 * Narrows an edit to the text it put in, looks there for a character CP932 cannot hold, and words
 * the warning about it.
 */
#include "editors/TypedText.h"

#include "platform/io/Cp932.h"
#include "platform/io/SaveResult.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>

TypedPart TypedPartOf(const QString& stored, const QString& edited) {
    const qsizetype shortest = std::min(stored.size(), edited.size());
    qsizetype prefix = 0;
    while (prefix < shortest && stored[prefix] == edited[prefix]) {
        ++prefix;
    }
    qsizetype suffix = 0;
    // The suffix may not reach back into the prefix, or repeated characters would count twice:
    // "aa" edited to "aaa" has prefix 2, so suffix stays 0 and the typed part is "a" at 2. A pure
    // deletion gives an empty text.
    while (suffix < shortest - prefix &&
           stored[stored.size() - 1 - suffix] == edited[edited.size() - 1 - suffix]) {
        ++suffix;
    }
    return {prefix, edited.mid(prefix, edited.size() - prefix - suffix)};
}

std::optional<QString> UnsavableCharacter(const QString& typed) {
    const std::optional<std::string> character =
        platform::FirstCharacterCp932CannotHold(typed.toStdString());
    if (!character) {
        return std::nullopt;
    }
    return QString::fromStdString(*character);
}

void WarnUnsavableCharacter(QWidget* parent, const QString& character) {
    // The same words a save gives for such a character.
    const std::string reason =
        platform::SaveResult::UnsavableCharacter(character.toStdString()).Reason();
    platform::MessageBox(parent, QString::fromStdString(reason), platform::MessageButtons::Ok,
                         platform::MessageIcon::Warning);
}
