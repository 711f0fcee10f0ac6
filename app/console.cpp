#include "app/console.h"

#include <QApplication>
#include <QPalette>
#include <QTextCursor>

Console::Console(QWidget *parent) : QTextEdit(parent) {
    setMinimumWidth(400);
    setReadOnly(true);
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::All, QPalette::Base, QBrush(QColor(0, 0, 0, 255), Qt::SolidPattern));
    setPalette(palette);
    setFont(QFont(QStringLiteral("Courier"), 9, QFont::Normal, false));
}

void Console::log_msg(QString text) {
    log_html(QStringLiteral("<span style=\"color:#ffffff;\">") + text +
             QStringLiteral("</span></p>"));
}

void Console::log_ok(QString text) {
    log_html(QStringLiteral("<span style=\"color:#00ff00;\">") + text +
             QStringLiteral("</span></p>"));
}

void Console::log_err(QString text) {
    log_html(QStringLiteral("<span style=\"color:#ff0000;\">") + text +
             QStringLiteral("</span></p>"));
}

void Console::log_html(QString html) {
    append(html);
    // Follow the newest line even when the user has scrolled up to read older ones.
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End, QTextCursor::MoveAnchor);
    setTextCursor(cursor);
}
