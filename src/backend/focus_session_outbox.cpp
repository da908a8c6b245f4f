#include "backend/focus_session_outbox.h"

#include "backend/backend_client.h"
#include "platform/log.h"
#include "platform/stored_json.h"
#include "platform/user_defaults.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>

namespace halvane {

const QString FocusSessionOutbox::userDefaultsKey = QStringLiteral("halvane.pendingFocusSessions");
const QString FocusSessionOutbox::table = QStringLiteral("focus_sessions");

namespace {

// The backend already holds a row with this id: an earlier try got through and only its answer was lost.
bool alreadyStored(const BackendError &error) {
    return error.httpStatus == 409 && error.code == QLatin1String("23505");
}

// An answer that says the row will never be taken (malformed, forbidden): trying again cannot help. No answer, a
// server error, a refused token or a session the server ended (a new sign-in mends both) or a request to slow down
// can.
bool refusedForGood(const BackendError &error) {
    const int status = error.httpStatus;
    return !error.noSession && status >= 400 && status < 500 && status != 401 && status != 408 && status != 429;
}

} // namespace

FocusSessionOutbox::FocusSessionOutbox(AuthManager &account, UserDefaults &defaults, Scheduler &scheduler,
                                       QObject *parent)
    : QObject(parent), m_account(account), m_defaults(defaults), m_scheduler(scheduler) {
    load();
    // Signed in at start, after a sign-in, or as another account: that account's records go.
    connect(&account, &AuthManager::isAuthenticatedChanged, this, &FocusSessionOutbox::sendSoon);
    connect(&account, &AuthManager::currentUserChanged, this, &FocusSessionOutbox::sendSoon);
    connect(&account, &AuthManager::signingOut, this, &FocusSessionOutbox::dropAccount);
    // Any answer from the backend ends the wait for the next try.
    connect(&account.supabase(), &BackendClient::answered, this, [this] {
        if (m_retryTask && !m_inFlight) {
            cancelRetry();
            sendSoon();
        }
    });
    if (!m_records.isEmpty())
        sendSoon();
}

FocusSessionOutbox::~FocusSessionOutbox() {
    cancelRetry();
}

FocusSessionOutbox::StoredList FocusSessionOutbox::readStored(QByteArrayView text) {
    StoredList list;
    // A first pass only checks the syntax and notes where each record's text lies; only the newest are read.
    QList<QByteArrayView> elements;
    stored::JsonReader reader(text);
    if (reader.beginArray()) {
        while (reader.nextElement()) {
            reader.peek();
            const char *start = reader.position();
            reader.skip();
            if (!reader.ok())
                break;
            elements.append(QByteArrayView(start, reader.position()));
        }
    }
    list.damaged = !reader.finish();
    qsizetype bytes = 0;
    qsizetype i = elements.size();
    while (i > 0 && list.records.size() < maxRecords) {
        const QByteArrayView element = elements.at(i - 1);
        if (bytes + element.size() > maxStoredBytes)
            break;
        --i;
        const std::optional<QJsonValue> json = stored::parse(element.toByteArray());
        const std::optional<Record> record = json ? decode(*json) : std::nullopt;
        if (!record) {
            ++list.unreadable;
            continue;
        }
        bytes += element.size();
        list.records.append(*record);
    }
    list.beyondCaps = static_cast<int>(i);
    std::reverse(list.records.begin(), list.records.end());
    return list;
}

void FocusSessionOutbox::load() {
    const UserDefaults::Lookup<QByteArray> stored = m_defaults.dataValue(userDefaultsKey);
    if (stored.status == UserDefaults::Status::Missing)
        return;
    const StoredList list = readStored(stored.value);
    if (stored.status == UserDefaults::Status::WrongType || list.damaged) {
        // Whatever could not be read whole is kept aside, never overwritten unread.
        const QString asideKey = userDefaultsKey + QStringLiteral(".corrupt");
        if (stored.status == UserDefaults::Status::Present)
            m_defaults.setValue(asideKey, stored.value);
        else if (const std::optional<UserDefaults::Value> value = m_defaults.value(userDefaultsKey))
            m_defaults.setValue(asideKey, *value);
        Log::line(QStringLiteral("⚠️ The stored focus sessions could not be read whole; kept aside as \"%1\", %2 "
                                 "read before the damage are kept")
                      .arg(asideKey)
                      .arg(list.records.size()));
    }
    if (list.unreadable > 0)
        Log::line(QStringLiteral("⚠️ %1 stored focus session(s) could not be read and were skipped")
                      .arg(list.unreadable));
    if (list.beyondCaps > 0)
        Log::line(QStringLiteral("⚠️ Too many focus sessions wait to be synced; the oldest %1 were dropped")
                      .arg(list.beyondCaps));
    m_records = list.records;
    if (!m_records.isEmpty())
        Log::line(QStringLiteral("📮 %1 focus session(s) wait to be synced").arg(m_records.size()));
    if (list.damaged || list.unreadable > 0 || list.beyondCaps > 0 || stored.status == UserDefaults::Status::WrongType)
        save();
}

int FocusSessionOutbox::applyCaps() {
    qsizetype bytes = 0;
    qsizetype keep = 0;
    // The newest first; the newest record itself always stays.
    for (qsizetype i = m_records.size() - 1; i >= 0 && keep < maxRecords; --i) {
        const qsizetype size = stored::toBytes(encode(m_records.at(i))).size();
        if (keep > 0 && bytes + size > maxStoredBytes)
            break;
        bytes += size;
        ++keep;
    }
    const int dropped = static_cast<int>(m_records.size() - keep);
    m_records.remove(0, dropped);
    return dropped;
}

int FocusSessionOutbox::pendingCountFor(const QUuid &user) const {
    return static_cast<int>(
        std::count_if(m_records.cbegin(), m_records.cend(), [&user](const Record &r) { return r.user_id == user; }));
}

void FocusSessionOutbox::add(const Record &record) {
    m_records.append(record);
    m_announceFailure = true;
    if (const int dropped = applyCaps(); dropped == 1)
        Log::line(QStringLiteral("⚠️ Too many focus sessions wait to be synced; the oldest one is dropped"));
    else if (dropped > 1)
        Log::line(QStringLiteral("⚠️ Too many focus sessions wait to be synced; the oldest %1 were dropped")
                      .arg(dropped));
    save();
    Q_EMIT pendingCountChanged();
    sendNow();
}

void FocusSessionOutbox::sendSoon() {
    if (m_sendQueued)
        return;
    m_sendQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_sendQueued = false;
            sendNow();
        },
        Qt::QueuedConnection);
}

void FocusSessionOutbox::sendNow() {
    if (m_inFlight || !m_account.isAuthenticated() || !m_account.currentUser())
        return;
    const QUuid user = m_account.currentUser()->id;
    const auto next = std::find_if(m_records.cbegin(), m_records.cend(),
                                   [&user](const Record &record) { return record.user_id == user; });
    if (next == m_records.cend()) {
        m_announceFailure = false;
        return;
    }
    cancelRetry();
    const QUuid id = next->id;
    m_inFlight = id;
    m_account.supabase().insertAs(user, table, next->toJson(), [self = QPointer(this), id](const BackendDone &result) {
        if (self)
            self->finished(id, result);
    });
}

void FocusSessionOutbox::finished(const QUuid &id, const BackendDone &result) {
    m_inFlight.reset();
    const bool stillHere =
        std::any_of(m_records.cbegin(), m_records.cend(), [&id](const Record &record) { return record.id == id; });
    if (!stillHere) {
        // Dropped while on its way (a sign-out): the others may still go.
        sendNow();
        return;
    }
    if (result.ok() || alreadyStored(result.error)) {
        Log::line(QStringLiteral("✅ Focus session synced to ") + backendName());
        m_retryDelay = firstRetrySeconds;
        remove(id);
        sendNow();
        return;
    }
    const QString failure = QStringLiteral("❌ Failed to sync focus session: ") + result.error.description;
    if (refusedForGood(result.error)) {
        Log::line(failure);
        Log::line(QStringLiteral("🗑️ The backend refused the focus session; it is not sent again"));
        remove(id);
        sendNow();
        return;
    }
    // Said once for each dive that finds the backend out of reach; further tries fail quietly.
    if (std::exchange(m_announceFailure, false)) {
        Log::line(failure);
        Log::line(QStringLiteral("📮 Kept to sync later: %1 focus session(s) waiting").arg(m_records.size()));
    }
    // Signed out meanwhile: the next sign-in sends it, no timer needed.
    if (!result.error.noSession)
        scheduleRetry();
}

void FocusSessionOutbox::remove(const QUuid &id) {
    m_records.removeIf([&id](const Record &record) { return record.id == id; });
    save();
    Q_EMIT pendingCountChanged();
}

void FocusSessionOutbox::dropAccount(const QUuid &user) {
    const qsizetype before = m_records.size();
    m_records.removeIf([&user](const Record &record) { return record.user_id == user; });
    const qsizetype dropped = before - m_records.size();
    if (dropped == 0)
        return;
    cancelRetry();
    Log::line(
        QStringLiteral("🗑️ Signed out: %1 focus session(s) of the account that had not been synced are dropped")
            .arg(dropped));
    save();
    Q_EMIT pendingCountChanged();
}

void FocusSessionOutbox::scheduleRetry() {
    cancelRetry();
    const double delay = m_retryDelay;
    m_retryDelay = std::min(m_retryDelay * 2, longestRetrySeconds);
    m_retryTask = m_scheduler.after(delay, [this] {
        m_retryTask = 0;
        sendNow();
    });
}

void FocusSessionOutbox::cancelRetry() {
    if (!m_retryTask)
        return;
    m_scheduler.cancel(m_retryTask);
    m_retryTask = 0;
}

void FocusSessionOutbox::save() {
    if (m_records.isEmpty()) {
        m_defaults.remove(userDefaultsKey);
        return;
    }
    stored::save(m_defaults, userDefaultsKey, stored::fromList(m_records, &encode));
}

QString FocusSessionOutbox::backendName() const {
    return m_account.supabase().config().isLocal() ? QStringLiteral("the local backend") : QStringLiteral("Supabase");
}

QJsonObject FocusSessionOutbox::encode(const Record &record) {
    QJsonObject json{
        {QStringLiteral("id"), stored::fromUuid(record.id)},
        {QStringLiteral("user_id"), stored::fromUuid(record.user_id)},
        {QStringLiteral("started_at"), stored::fromInstant(record.started_at)},
        {QStringLiteral("ended_at"), stored::fromInstant(record.ended_at)},
        {QStringLiteral("duration_seconds"), record.duration_seconds},
        {QStringLiteral("distractions_blocked"), record.distractions_blocked},
        {QStringLiteral("blocked_apps"), QJsonArray::fromStringList(record.blocked_apps)},
        {QStringLiteral("blocked_sites"), QJsonArray::fromStringList(record.blocked_sites)},
        {QStringLiteral("tasks_completed"), record.tasks_completed},
        {QStringLiteral("tasks_total"), record.tasks_total},
        {QStringLiteral("drift_count"), record.drift_count},
        {QStringLiteral("steps_completed"), record.steps_completed},
        {QStringLiteral("total_steps"), record.total_steps},
    };
    if (record.anchor_text)
        json.insert(QStringLiteral("anchor_text"), *record.anchor_text);
    return json;
}

std::optional<FocusSessionOutbox::Record> FocusSessionOutbox::decode(const QJsonValue &json) {
    stored::ObjectReader r(json);
    Record record;
    record.id = r.uuid(QStringLiteral("id"));
    record.user_id = r.uuid(QStringLiteral("user_id"));
    record.started_at = r.instant(QStringLiteral("started_at"));
    record.ended_at = r.instant(QStringLiteral("ended_at"));
    record.duration_seconds = r.integer(QStringLiteral("duration_seconds"));
    record.anchor_text = r.optionalText(QStringLiteral("anchor_text"));
    record.distractions_blocked = r.integer(QStringLiteral("distractions_blocked"));
    record.blocked_apps = r.texts(QStringLiteral("blocked_apps"));
    record.blocked_sites = r.texts(QStringLiteral("blocked_sites"));
    record.tasks_completed = r.integer(QStringLiteral("tasks_completed"));
    record.tasks_total = r.integer(QStringLiteral("tasks_total"));
    record.drift_count = r.integer(QStringLiteral("drift_count"));
    record.steps_completed = r.integer(QStringLiteral("steps_completed"));
    record.total_steps = r.integer(QStringLiteral("total_steps"));
    if (!r.ok() || record.id.isNull() || record.user_id.isNull())
        return std::nullopt;
    return record;
}

} // namespace halvane
