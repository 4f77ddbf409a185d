/*
 * Keeps two yes/no choices as the words TRUE and FALSE in the application's profile. Load and Save
 * share the section and key constants, so each finds what the other wrote.
 */
#include "dialogs/StartupOptions.h"

#include "platform/ui/Application.h"

namespace {

const QString kSection = QStringLiteral("SETTING");
const QString kPlayInStarting = QStringLiteral("PLAYINSTARTING");
const QString kOpenOnLoad = QStringLiteral("OPENONLOAD");

// TRUE is the default when there is no application or the key has no value. The comparison ignores
// case, and any other text, "1" or "yes" included, reads as false.
bool ReadOption(const QString& key) {
    const platform::Application* app = platform::Application::Instance();
    const QString text = app == nullptr
                             ? QStringLiteral("TRUE")
                             : app->GetProfileString(kSection, key, QStringLiteral("TRUE"));
    return text.compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0;
}

QString Word(bool value) {
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

} // namespace

void StartupOptions::Load() {
    playInStarting = ReadOption(kPlayInStarting);
    openOnLoad = ReadOption(kOpenOnLoad);
}

void StartupOptions::Save() const {
    if (platform::Application* app = platform::Application::Instance()) {
        app->SetProfileString(kSection, kPlayInStarting, Word(playInStarting));
        app->SetProfileString(kSection, kOpenOnLoad, Word(openOnLoad));
        // Called once both values are set, so one save covers the pair.
        app->SaveProfile();
    }
}
