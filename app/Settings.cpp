/*
 * Translates between the typed settings and the text entries of the application's settings file.
 * Load fills the fields at start-up; after that each save sets the entries of its own area and
 * then calls SaveProfile once. A caller therefore changes the field first and saves second.
 */
#include "app/Settings.h"

#include "platform/ui/Application.h"

namespace {

const QString kSection = QStringLiteral("SETTING");
const QString kPlayInStarting = QStringLiteral("PLAYINSTARTING");
const QString kOpenOnLoad = QStringLiteral("OPENONLOAD");
const QString kLoopPlayback = QStringLiteral("LOOPPLAYBACK");

// Other text, such as "1" or "yes", counts as off, even for an option whose default is on.
bool IsTrue(const QString& text) {
    return text.compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0;
}

QString Word(bool value) {
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

QString FromView(std::string_view text) {
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

void Settings::Load() {
    const auto read = [this](const QString& key, const char* fallback) {
        return IsTrue(app_.GetProfileString(kSection, key, QString::fromLatin1(fallback)));
    };
    startup.playInStarting = read(kPlayInStarting, "TRUE");
    startup.openOnLoad = read(kOpenOnLoad, "TRUE");
    loopPlayback = read(kLoopPlayback, "FALSE");
    // Without a settings file soundOutput keeps the value it had.
    if (const platform::IniFile* profile = app_.Profile()) {
        soundOutput = platform::ReadMidiSettings(*profile);
    }
}

void Settings::SaveStartup() const {
    app_.SetProfileString(kSection, kPlayInStarting, Word(startup.playInStarting));
    app_.SetProfileString(kSection, kOpenOnLoad, Word(startup.openOnLoad));
    app_.SaveProfile();
}

void Settings::SaveSoundOutput() const {
    // The entries arrive one by one as section, key and value; the file is saved after the last.
    platform::WriteMidiSettings(soundOutput, [this](auto section, auto key, auto value) {
        app_.SetProfileString(FromView(section), FromView(key), FromView(value));
    });
    app_.SaveProfile();
}

void Settings::SaveLoopPlayback() const {
    app_.SetProfileString(kSection, kLoopPlayback, Word(loopPlayback));
    app_.SaveProfile();
}
