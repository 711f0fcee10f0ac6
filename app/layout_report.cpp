/*
 * Turns the visible windows into a text list of their controls and keeps a file in step with it. A
 * timer builds the whole list anew at each tick, compares it with the text last written, and
 * writes only when the two differ. Nothing hooks into the controls themselves, so a state that
 * comes and goes between two ticks is not recorded.
 */
#include "app/layout_report.h"

#include "link/drive.h"
#include "ops/host_path.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QProgressBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <memory>

namespace {

QString line(const QWidget *window, const char *kind, const QString &label, const QPoint &at,
             const QString &state) {
    return QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
        .arg(QLatin1String(window->metaObject()->className()), QLatin1String(kind), label)
        .arg(at.x())
        .arg(at.y())
        .arg(state);
}

QString enabled(bool yes) {
    return yes ? QStringLiteral("enabled") : QStringLiteral("disabled");
}

// The meta-object names the nearest class that declares Q_OBJECT; ProgressBar does not, so it is
// listed as QProgressBar.
QString class_of(const QWidget *widget) {
    return QLatin1String(widget->metaObject()->className());
}

QPoint middle(const QWidget *widget) {
    return widget->mapToGlobal(widget->rect().center());
}

QString describe_screen() {
    QString text;
    // Qt's list of top-level widgets includes hidden ones, hence the check.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        // A menu's entries are actions, not child widgets, so their places come from the menu's
        // own geometry, and the searches below are skipped.
        if (auto *menu = qobject_cast<QMenu *>(window)) {
            for (QAction *action : menu->actions()) {
                if (action->isSeparator() || !action->isVisible())
                    continue;
                const QRect place = menu->actionGeometry(action);
                text += line(window, "menu", action->text().remove(QLatin1Char('&')),
                             menu->mapToGlobal(place.center()), enabled(action->isEnabled()));
            }
            continue;
        }
        // The search goes through all nested children, so buttons inside group boxes are found
        // too.
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            if (button->isVisible())
                text += line(window, "button", button->text().remove(QLatin1Char('&')),
                             middle(button), enabled(button->isEnabled()));
        }
        for (QTextEdit *view : window->findChildren<QTextEdit *>()) {
            if (view->isVisible())
                text += line(window, "text", class_of(view), middle(view),
                             QString::number(view->document()->blockCount()));
        }
        // A busy bar has the range 0..0, so its state ends in "/0".
        for (QProgressBar *bar : window->findChildren<QProgressBar *>()) {
            if (bar->isVisible())
                text += line(window, "progress", class_of(bar), middle(bar),
                             QStringLiteral("%1/%2").arg(bar->value()).arg(bar->maximum()));
        }
    }
    return text;
}

} // namespace

void start_layout_report(const QString &path, QObject *owner) {
    auto *timer = new QTimer(owner);
    // Shared so that the text outlives this function and the lambda can change it. It starts
    // empty, so the first list with any control in it is written.
    auto last = std::make_shared<QByteArray>();
    QObject::connect(timer, &QTimer::timeout, owner, [path, last] {
        const QByteArray text = describe_screen().toUtf8();
        if (text == *last)
            return;
        // Whole or not at all, so that a script never reads half a list.
        if (write_host_file(host_path(path).constData(),
                            reinterpret_cast<const uint8_t *>(text.constData()),
                            uint32_t(text.size())) == uint32_t(text.size()))
            *last = text;
    });
    timer->start(200);
}
