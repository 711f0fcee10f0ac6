// The process's stop requests (Ctrl-C, SIGTERM, a lost terminal or session: SIGHUP), brought
// to the GUI thread. The window must not die of them between an erase and the programming that
// follows, any more than vantle-cli may.
#pragma once

#include <QObject>

#include <atomic>
#include <thread>

class StopRequests : public QObject {
    Q_OBJECT
public:
    explicit StopRequests(QObject *parent = nullptr);
    ~StopRequests() override;

    // Catches the requests from now on (and ignores SIGPIPE); false when they could not be
    // caught, and they keep their default effect.
    bool start();

signals:
    // Queued on the thread the object lives on, once per batch of requests.
    void requested();

private:
    std::thread listener;
    std::atomic<bool> stopping{false};
};
