/*
 * Loads each listed catalogue into a translator parented to the application, whose object name,
 * equal to the catalogue's file name, marks it as installed for later calls.
 */
#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QTranslator>

int QtTranslations::install(QCoreApplication* application) {
    if (!application) {
        return 0;
    }
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    int installed = 0;
    for (const char* catalogue : kCatalogues) {
        const QString name = QStringLiteral("%1_zh_CN").arg(QLatin1String(catalogue));
        // The application owns its translators; one already there is not loaded again.
        if (application->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly)) {
            // Counted as well, so a repeated call returns the full number, not zero.
            ++installed;
            continue;
        }
        auto* translator = new QTranslator(application);
        translator->setObjectName(name);
        if (!translator->load(name, folder) || !QCoreApplication::installTranslator(translator)) {
            qWarning().noquote() << "Qt's translation" << name << "is not in" << folder;
            // A failed translator left under this name would pass for an installed one on the next
            // call.
            delete translator;
            continue;
        }
        ++installed;
    }
    return installed;
}
