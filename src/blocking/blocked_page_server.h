#pragma once

#include "blocking/blocked_page_state.h"
#include "platform/scheduler.h"
#include "platform/shared_instance.h"

#include <QHash>
#include <QMap>
#include <QObject>

class QTcpServer;
class QTcpSocket;

namespace halvane {

// A small HTTP server on loopback that answers every connection with one page (the blocked page, or the drift page
// while the user drifts) and closes it; a request naming another host is refused. The request head may come in any
// number of pieces: it is answered once whole, within the read limit and the connection's time. The page state is written by the
// tab controllers and the dive engine.
class BlockedPageServer final : public QObject, public SharedInstance<BlockedPageServer> {
    Q_OBJECT
public:
    struct Options {
        // Connections served at once. At the cap a new one takes the place of the longest-idle connection that
        // has not sent a whole request head yet; only when every one has sent its request do new ones wait in the
        // listen queue.
        int maxConnections = 256;
        // A connection not answered and closed within this time (to a fifth of it) is dropped, so a silent or
        // non-reading peer never holds a slot for long.
        double connectionTimeoutSeconds = 10.0;
    };

    explicit BlockedPageServer(Scheduler &scheduler, QObject *parent = nullptr);
    BlockedPageServer(Scheduler &scheduler, Options options, QObject *parent = nullptr);
    ~BlockedPageServer() override;

    // Listens on 127.0.0.1 on a port the system chooses. Does nothing while running.
    void start();
    bool isRunning() const { return m_isRunning; }
    quint16 port() const { return m_port; }
    int openConnections() const { return static_cast<int>(m_connections.size()); }

    const BlockedPageState &state() const { return m_state; }
    QString currentAnchor() const { return m_state.currentAnchor; }
    void setCurrentAnchor(const QString &anchor) { m_state.currentAnchor = anchor; }
    QString blockedDomain() const { return m_state.blockedDomain; }
    void setBlockedDomain(const QString &domain) { m_state.blockedDomain = domain; }
    qint64 attemptCount() const { return m_state.attemptCount; }
    void setAttemptCount(qint64 count) { m_state.attemptCount = count; }
    qint64 todayAttempts() const { return m_state.todayAttempts; }
    void setTodayAttempts(qint64 count) { m_state.todayAttempts = count; }
    bool isDrifting() const { return m_state.isDrifting; }
    void setDrifting(bool drifting) { m_state.isDrifting = drifting; }
    std::optional<AnchorStep> currentStep() const { return m_state.currentStep; }
    void setCurrentStep(std::optional<AnchorStep> step) { m_state.currentStep = std::move(step); }

private:
    struct Connection {
        quint64 arrivalSweep = 0;
        quint64 arrival = 0; // order of arrival
        bool answered = false;
        QByteArray request; // what came so far, up to the end of the head
    };
    // One coarse timer for all connections rather than one each: it runs only while connections are open.
    static constexpr int kSweepsPerTimeout = 5;

    void acceptPending();
    void handleReceive(QTcpSocket *socket);
    void drop(QTcpSocket *socket);
    // Drops the longest-idle connection without a whole request head; false when there is none.
    bool makeRoom();
    void sweep();

    Scheduler &m_scheduler;
    Options m_options;
    QTcpServer *m_listener = nullptr;
    quint16 m_port = 0;
    bool m_isRunning = false;
    bool m_atLimit = false;
    Scheduler::TaskId m_sweepTimer = 0;
    quint64 m_sweeps = 0;
    BlockedPageState m_state;
    QHash<QTcpSocket *, Connection> m_connections;
    // Connections that have not sent a whole request head, by arrival: the oldest first.
    QMap<quint64, QTcpSocket *> m_silent;
    quint64 m_arrivals = 0;
    bool m_makingRoom = false; // logged once while connections stay open
};

} // namespace halvane
