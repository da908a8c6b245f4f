#pragma once

#include "backend/auth_manager.h"
#include "platform/scheduler.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QUuid>

#include <optional>

namespace halvane {

class UserDefaults;

// Dive records on their way to the backend. A record is kept in the settings before it is sent and leaves only once
// the backend has it, so one that could not be uploaded goes again later: when the backend answers again, after a
// sign-in, at the next start, and on a slowing timer meanwhile. Records go one at a time, oldest first, each only
// while the account that made it is signed in. A record keeps its id across tries, and the backend refuses an id it
// already has, so a record whose answer was lost is not stored twice. A sign-out drops that account's records.
class FocusSessionOutbox final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingCountChanged)
public:
    using Record = AuthManager::FocusSessionRecord;

    static const QString userDefaultsKey;
    // Where what cannot be kept is set aside: the damaged bytes of a list, a record that does not read or that is too
    // large, a value that is no list. Later ones are added after what is there, a line break between, and the oldest
    // give way beyond maxAsideBytes.
    static const QString asideKey;
    static const QString table;
    // The oldest records give way beyond this many, or beyond this much stored text; at start as when one is added.
    // A record larger than the whole budget is never kept: it is set aside, on its own.
    static constexpr int maxRecords = 100;
    static constexpr qsizetype maxStoredBytes = 4 * 1024 * 1024;
    // Far below what the settings store reads at all, so what is set aside never costs the settings.
    static constexpr qsizetype maxAsideBytes = 16 * 1024 * 1024;
    static constexpr double firstRetrySeconds = 15;
    static constexpr double longestRetrySeconds = 600;

    FocusSessionOutbox(AuthManager &account, UserDefaults &defaults, Scheduler &scheduler, QObject *parent = nullptr);
    ~FocusSessionOutbox() override;

    // Keeps the record and sends it, behind any of its account's records still waiting; one too large to keep is set
    // aside instead.
    void add(const Record &record);
    // Sends the signed-in account's waiting records now, unless one is already on its way.
    void sendNow();

    int pendingCount() const { return static_cast<int>(m_records.size()); }
    // The records of `user` that have not reached the backend yet.
    int pendingCountFor(const QUuid &user) const;
    QList<Record> pending() const { return m_records; }
    bool isWaitingToRetry() const { return m_retryTask != 0; }

    // The stored form of a record.
    static QJsonObject encode(const Record &record);
    static std::optional<Record> decode(const QJsonValue &json);

    // The stored list as read at start: its newest records within the caps, oldest first, each read on its own so a
    // bad one costs only itself, wherever it stands. Older records beyond the caps are passed over unread. Where the
    // list's structure breaks, reading goes on at the next place a whole record begins: damage costs only its bytes.
    struct StoredList {
        QList<Record> records;
        int unreadable = 0;         // records within the caps that could not be read
        int oversized = 0;          // records larger than maxStoredBytes
        int beyondCaps = 0;         // older records given way to the caps
        bool damaged = false;       // no list, broken off, broken inside or going on after its end
        qsizetype damagedBytes = 0; // of the stretches where the structure breaks
        // What is to be set aside, in stored order with a line break between: each damaged stretch, and the text of
        // each record that could not be read or is too large.
        QByteArray setAside;
    };
    static StoredList readStored(QByteArrayView text);

signals:
    void pendingCountChanged();

private:
    void sendSoon();
    void finished(const QUuid &id, const BackendDone &result);
    void remove(const QUuid &id);
    void dropAccount(const QUuid &user);
    void scheduleRetry();
    void cancelRetry();
    void save();
    void load();
    void keepAside(const QByteArray &text);
    // Drops the oldest records beyond the caps; how many went.
    int applyCaps();
    QString backendName() const;

    AuthManager &m_account;
    UserDefaults &m_defaults;
    Scheduler &m_scheduler;
    QList<Record> m_records;
    // A dive's record came in since the last failure was logged: the next failure is the one logged.
    bool m_announceFailure = false;
    std::optional<QUuid> m_inFlight;
    bool m_sendQueued = false;
    Scheduler::TaskId m_retryTask = 0;
    double m_retryDelay = firstRetrySeconds;
};

} // namespace halvane
