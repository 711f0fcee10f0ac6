// The window in the user's language: its own texts from the catalogues built into the program,
// and Qt's texts (the buttons and labels of the standard dialogs) from Qt's catalogues.
// vantle-cli never calls this: scripts read its output, so it speaks English everywhere.
#pragma once

#include <QLocale>
#include <QStringList>

class QCoreApplication;

// The languages the window has catalogues for, as catalogue suffixes ("ja", "zh_CN").
QStringList window_languages();

// Installs the catalogues for `locale` on `app`. English, or a language without a catalogue of
// the window's own, installs nothing: a window in English with dialogs in another language
// reads worse than one in English throughout. Returns the catalogues installed, by file name.
QStringList install_translations(QCoreApplication &app, const QLocale &locale);
