#include "app/save_dialog.h"

#include <QFileDialog>

// Qt's own dialog keeps a typed name as it is: it adds a suffix only when told one.
QString system_save_file_name(QWidget *parent, const QString &caption, const QString &dir,
                              const QString &filter) {
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}
