// The system's save dialog, one source per system (save_dialog_qt.cpp, save_dialog_windows.cpp).
#pragma once

#include <QString>

class QWidget;

// The modal save dialog over `parent`'s window: the path the user chose, with '/' separators,
// exactly as typed (no extension added or replaced), or an empty string when cancelled. An
// existing file is asked about before it is chosen.
QString system_save_file_name(QWidget *parent, const QString &caption, const QString &dir,
                              const QString &filter);
