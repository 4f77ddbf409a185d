/*
 * Installs Qt's own translation on the application, keeping one translator per process in a static
 * pointer.
 */
#include "platform/ui/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <QtGlobal>

namespace platform {

bool InstallQtTranslation(const QString& language) {
    // QPointer turns null when the application object deletes its child translator, so a later
    // call under a new application loads again.
    static QPointer<QTranslator> installed;
    if (installed) {
        return true;
    }
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qt_") + language, folder) ||
        !QCoreApplication::installTranslator(translator)) {
        qWarning("vorrel: Qt's translation \"qt_%s\" is missing in %s", qUtf8Printable(language),
                 qUtf8Printable(folder));
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

} // namespace platform
