/*
 * Finds the window's translation catalogues among the program's embedded resources and installs
 * those that match a locale. The window's own catalogue is tried first and decides the rest:
 * unless it loads, Qt's folders are not searched. Both translators are children of the
 * application, so they live as long as it does.
 */
#include "app/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

const QString own_catalogues = QStringLiteral(":/translations");

// Qt's catalogues: beside the program on Windows (the download carries them), from Qt's own
// installation elsewhere (Debian's qttranslations5-l10n or qt6-translations-l10n).
QStringList qt_catalogue_folders() {
    QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    folders << QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
    return folders;
}

} // namespace

QStringList window_languages() {
    Q_INIT_RESOURCE(translations);
    QStringList languages;
    const QString prefix = QStringLiteral("vantle-client_");
    // The suffix is what stays between prefix and extension: "vantle-client_zh_CN.qm" gives
    // "zh_CN".
    for (const QString &name : QDir(own_catalogues).entryList({prefix + QStringLiteral("*.qm")}))
        languages << name.mid(prefix.size()).chopped(3);
    return languages;
}

QStringList install_translations(QCoreApplication &app, const QLocale &locale) {
    Q_INIT_RESOURCE(translations);
    QStringList installed;
    auto own = new QTranslator(&app);
    // load() also tries shorter names, so a ja_JP locale can be served by vantle-client_ja.qm.
    if (!own->load(locale, QStringLiteral("vantle-client"), QStringLiteral("_"), own_catalogues)) {
        delete own;
        return installed;
    }
    app.installTranslator(own);
    installed << QFileInfo(own->filePath()).fileName();

    auto qt = new QTranslator(&app);
    for (const QString &folder : qt_catalogue_folders()) {
        // The first folder with a match wins, so the program's own folder goes before Qt's.
        if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            app.installTranslator(qt);
            installed << QFileInfo(qt->filePath()).fileName();
            return installed;
        }
    }
    delete qt;
    return installed;
}
