#pragma once
// Qt's own texts (the standard buttons, the file dialogs) in the program's language.

#include <QString>

namespace platform {

// Installs Qt's translation into `language` ("ja") from the translations Qt ships (Debian's
// qt6-translations-l10n), once per process. False, after a warning on standard error, when
// they cannot be loaded: Qt's texts then stay in English. Needs a QCoreApplication.
bool InstallQtTranslation(const QString& language);

} // namespace platform
