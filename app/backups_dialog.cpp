/*
 * Shows the backup sets of one folder as a table and lets the user pick one to put back. The
 * constructor reads the sets once and adds one row per set in vector order, so a row's index is
 * also its index in sets, and chosen() relies on that to turn the current row into a set. Nothing
 * is restored here: the dialog emits restore_requested, and the receiver asks chosen() which set
 * was meant.
 */
#include "app/backups_dialog.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

BackupsDialog::BackupsDialog(QWidget *parent, const QString &folder)
    : QDialog(parent), sets(list_backup_sets(folder)) {
    setWindowTitle(tr("Backups"));
    summary = new QLabel(this);
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
    summary->setText(
        tr("%1\n%2 in all. The program never deletes a backup.")
            .arg(QDir::toNativeSeparators(folder), size_text(backup_folder_size(folder))));

    list = new QTreeWidget(this);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({tr("Set"), tr("Operation"), tr("What the cassette held"), tr("Size")});
    for (const BackupSet &set : sets) {
        const QString held = set.held.known ? set.held.held_text() : tr("not recorded");
        auto *row = new QTreeWidgetItem(
            list, {set.id, set.operation == QLatin1String("flash") ? tr("Flash") : tr("Write SRAM"),
                   held, size_text(set.size())});
        // A set that cannot be put back is shown, never offered.
        if (!set.missing.isEmpty()) {
            for (int c = 0; c < row->columnCount(); ++c) {
                row->setToolTip(c, tr("Cannot be put back: %1").arg(set.missing));
                row->setForeground(c, palette().brush(QPalette::Disabled, QPalette::Text));
            }
        }
    }
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    if (sets.empty())
        summary->setText(summary->text() + QLatin1Char('\n') + tr("No backup sets yet."));

    restore_button = new QPushButton(tr("Restore"), this);
    restore_button->setEnabled(false);
    close_button = new QPushButton(tr("Close"), this);
    // Restore follows the current row through chosen(), so moving to a set with something missing
    // disables it again.
    connect(list, &QTreeWidget::currentItemChanged, this,
            [this] { restore_button->setEnabled(chosen() != nullptr); });
    connect(restore_button, &QPushButton::clicked, this, [this] {
        if (chosen())
            emit restore_requested();
    });
    connect(close_button, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(restore_button);
    buttons->addWidget(close_button);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    resize(720, 360);
}

// The pointer leads into sets, which stays unchanged after construction, so it is valid until the
// dialog is destroyed; a caller that closes the dialog must copy the set first.
const BackupSet *BackupsDialog::chosen() const {
    const QTreeWidgetItem *item = list->currentItem();
    if (!item)
        return nullptr;
    const int row = list->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item));
    // The order matters: a negative row is rejected before the cast to size_t, and the range is
    // checked before sets is indexed.
    if (row < 0 || size_t(row) >= sets.size() || !sets[size_t(row)].missing.isEmpty())
        return nullptr;
    return &sets[size_t(row)];
}
