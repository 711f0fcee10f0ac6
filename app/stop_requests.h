// The process's stop requests (Ctrl-C, SIGTERM, a lost terminal or session: SIGHUP), brought
// to the GUI thread. The window must not die of them between an erase and the programming that
// follows, any more than vantle-cli may.
#pragma once

#include <QObject>

class StopRequests : public QObject {
    Q_OBJECT
public:
    explicit StopRequests(QObject *parent = nullptr);
    ~StopRequests() override;

    // On the GUI thread: catches the requests from now on (and ignores SIGPIPE); false when
    // they could not be caught, and they keep their default effect.
    bool start();

signals:
    // From the GUI thread's event loop, once per request.
    void requested();
};
