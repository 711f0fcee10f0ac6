// The backup sets Flash and Write SRAM kept, as vantle-cli backups lists them: newest first,
// with the folder's total size, and Restore for the one chosen. Nothing here deletes a file.
#pragma once

#include "ops/backup_set.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

class BackupsDialog : public QDialog {
    Q_OBJECT
public:
    BackupsDialog(QWidget *parent, const QString &folder);

    // The whole set chosen in the list; null when none is, or the one chosen cannot be put back.
    const BackupSet *chosen() const;

    QLabel *summary;
    QTreeWidget *list;
    QPushButton *restore_button;
    QPushButton *close_button;

signals:
    // Restore was pressed with chosen() set.
    void restore_requested();

private:
    std::vector<BackupSet> sets;
};
