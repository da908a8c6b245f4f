#include "backend/focus_session_outbox.h"

#include "backend/backend_client.h"
#include "platform/log.h"
#include "platform/stored_json.h"
#include "platform/user_defaults.h"

#include <QJsonArray>
#include <QPointer>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

namespace halvane {

const QString FocusSessionOutbox::userDefaultsKey = QStringLiteral("halvane.pendingFocusSessions");
const QString FocusSessionOutbox::asideKey = FocusSessionOutbox::userDefaultsKey + QStringLiteral(".corrupt");
const QString FocusSessionOutbox::table = QStringLiteral("focus_sessions");

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

const char *skipSpace(const char *p, const char *end) {
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

QByteArrayView trimmed(const char *begin, const char *end) {
    begin = skipSpace(begin, end);
    while (end > begin && isSpace(end[-1]))
        --end;
    return QByteArrayView(begin, end);
}

// Past the closing quote of the text whose opening quote is at `p`; nullptr when it never closes. What lies between
// is not checked: a bad byte in a text costs its record, not the list's structure.
const char *skipQuoted(const char *p, const char *end) {
    for (++p; p < end; ++p) {
        if (*p == '\\')
            ++p;
        else if (*p == '"')
            return p + 1;
    }
    return nullptr;
}

// A number or a word (true, false, null), spelt right or not.
bool isWordChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '+' ||
           c == '.';
}

// Past the end of the value that begins at `p`, told by its structure alone: braces, brackets, commas, colons and
// quotes each in a place JSON allows. The inside of a text, the spelling of a number and the depth go unchecked
// (up to `maxDepth` levels when it is not 0): an element wrong only there is found whole all the same, and is set
// aside on its own when it is read. nullptr where the structure breaks.
const char *skipStructure(const char *p, const char *end, qsizetype maxDepth) {
    enum class Next { Value, Key, AfterValue };
    QVarLengthArray<char, 8> closers; // the closing character of each container open around p
    Next next = Next::Value;
    for (;;) {
        p = skipSpace(p, end);
        if (p == end)
            return nullptr;
        const char c = *p;
        switch (next) {
        case Next::Value:
            if (c == '{' || c == '[') {
                if (maxDepth > 0 && closers.size() >= maxDepth)
                    return nullptr;
                closers.append(c == '{' ? '}' : ']');
                p = skipSpace(p + 1, end);
                if (p < end && *p == closers.back()) {
                    ++p;
                    closers.removeLast();
                    next = Next::AfterValue;
                } else {
                    next = c == '{' ? Next::Key : Next::Value;
                }
            } else if (c == '"') {
                if (!(p = skipQuoted(p, end)))
                    return nullptr;
                next = Next::AfterValue;
            } else if (isWordChar(c)) {
                while (p < end && isWordChar(*p))
                    ++p;
                next = Next::AfterValue;
            } else {
                return nullptr;
            }
            if (next == Next::AfterValue && closers.isEmpty())
                return p;
            break;
        case Next::Key:
            if (c != '"' || !(p = skipQuoted(p, end)))
                return nullptr;
            p = skipSpace(p, end);
            if (p == end || *p != ':')
                return nullptr;
            ++p;
            next = Next::Value;
            break;
        case Next::AfterValue:
            if (c == ',') {
                ++p;
                next = closers.back() == '}' ? Next::Key : Next::Value;
            } else if (c == closers.back()) {
                ++p;
                closers.removeLast();
                if (closers.isEmpty())
                    return p;
            } else {
                return nullptr;
            }
            break;
        }
    }
}

// A record is an object of plain fields; a place that opens values nested deeper is no record's beginning.
constexpr qsizetype kRecordDepth = 16;

// The first place in [p, before) where a record begins and its structure reads whole (it may end past `before`):
// where reading goes on after damage. nullptr when there is none.
const char *nextRecord(const char *p, const char *before, const char *end) {
    while (p < before && (p = static_cast<const char *>(std::memchr(p, '{', before - p)))) {
        if (skipStructure(p, end, kRecordDepth))
            return p;
        ++p;
    }
    return nullptr;
}

// A stored list taken apart by its structure: the whole elements, each to be read on its own (one may still be no
// record), and the stretches where the structure breaks, which no reading can make records of. After a break the
// list is read on from the next place a whole record begins, so a break costs only its own bytes.
struct ListParts {
    QList<QByteArrayView> elements;
    QList<QByteArrayView> damage;
    bool whole = true; // false: no list, broken off, broken inside, or going on after its end
};

ListParts splitList(QByteArrayView text) {
    ListParts list;
    const char *const end = text.data() + text.size();
    const char *p = skipSpace(text.data(), end);
    // Where the stretch of damage being passed over began; none while the structure holds.
    const char *damage = nullptr;
    if (p < end && *p == '[')
        ++p;
    else
        damage = p;
    bool afterComma = false;
    const auto passOver = [&list](const char *from, const char *to) {
        list.whole = false;
        QByteArrayView stretch = trimmed(from, to);
        // The comma before the next record belongs to the list, not to the damage.
        if (stretch.endsWith(','))
            stretch = trimmed(stretch.data(), stretch.data() + stretch.size() - 1);
        if (!stretch.isEmpty())
            list.damage.append(stretch);
    };
    for (;;) {
        if (!damage) {
            p = skipSpace(p, end);
            if (p == end) {
                list.whole = false; // broken off: the elements before the break are whole
                return list;
            }
            if (*p == ']' && !afterComma) {
                if (skipSpace(p + 1, end) == end)
                    return list;
                damage = p; // the list goes on after its end
            } else if (const char *e = skipStructure(p, end, 0);
                       // A value that is no record but holds the beginning of one is no element: a stray quote or
                       // bracket before records swallows them.
                       e && (*p == '{' || !nextRecord(p + 1, e, end))) {
                list.elements.append(QByteArrayView(p, e));
                p = skipSpace(e, end);
                afterComma = p < end && *p == ',';
                if (afterComma)
                    ++p;
                else if (p < end && *p != ']')
                    damage = p; // something else than a comma before the next element
                continue;
            } else {
                damage = p;
            }
        }
        const char *const resume = nextRecord(damage, end, end);
        if (!resume) {
            // Damaged to the end; a closing bracket there is still the list's own.
            const char *stop = trimmed(damage, end).end();
            if (stop > damage && stop[-1] == ']')
                --stop;
            passOver(damage, stop);
            return list;
        }
        passOver(damage, resume);
        p = resume;
        damage = nullptr;
        afterComma = false;
    }
}

std::optional<FocusSessionOutbox::Record> readRecord(QByteArrayView text) {
    stored::JsonReader check(text);
    check.skip();
    if (!check.finish())
        return std::nullopt;
    const std::optional<QJsonValue> json = stored::parse(text.toByteArray());
    return json ? FocusSessionOutbox::decode(*json) : std::nullopt;
}

// A value of another type than the list, as text to keep aside.
QByteArray asText(const UserDefaults::Value &value) {
    return std::visit(
        [](const auto &v) -> QByteArray {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QByteArray>)
                return v;
            else if constexpr (std::is_same_v<T, QString>)
                return v.toUtf8();
            else if constexpr (std::is_same_v<T, QStringList>)
                return stored::toBytes(QJsonArray::fromStringList(v));
            else if constexpr (std::is_same_v<T, bool>)
                return v ? "true" : "false";
            else
                return QByteArray::number(v);
        },
        value);
}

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
    // The elements are only told apart first; only the newest are read.
    const ListParts found = splitList(text);
    list.damaged = !found.whole;
    // Damage is kept aside wherever it stands: it holds no record to give way to the caps.
    QList<QByteArrayView> setAside = found.damage;
    for (const QByteArrayView stretch : found.damage)
        list.damagedBytes += stretch.size();
    qsizetype bytes = 0;
    qsizetype i = found.elements.size();
    while (i > 0 && list.records.size() < maxRecords) {
        const QByteArrayView element = found.elements.at(i - 1);
        if (element.size() > maxStoredBytes) {
            --i;
            ++list.oversized;
            setAside.append(element);
            continue;
        }
        if (bytes + element.size() > maxStoredBytes)
            break;
        --i;
        const std::optional<Record> record = readRecord(element);
        if (!record) {
            ++list.unreadable;
            setAside.append(element);
            continue;
        }
        bytes += element.size();
        list.records.append(*record);
    }
    list.beyondCaps = static_cast<int>(i);
    std::reverse(list.records.begin(), list.records.end());
    // In the order they were stored.
    std::sort(setAside.begin(), setAside.end(),
              [](QByteArrayView a, QByteArrayView b) { return std::less<>()(a.data(), b.data()); });
    for (const QByteArrayView piece : std::as_const(setAside))
        list.setAside += (list.setAside.isEmpty() ? QByteArray() : QByteArray("\n")) + piece.toByteArray();
    return list;
}

void FocusSessionOutbox::load() {
    const UserDefaults::Lookup<QByteArray> stored = m_defaults.dataValue(userDefaultsKey);
    if (stored.status == UserDefaults::Status::Missing)
        return;
    if (stored.status == UserDefaults::Status::WrongType) {
        // Whatever it holds is kept, never written over.
        keepAside(asText(m_defaults.value(userDefaultsKey).value_or(UserDefaults::Value())));
        Log::line(QStringLiteral("⚠️ The stored focus sessions are no list; kept aside as \"%1\"").arg(asideKey));
        m_defaults.remove(userDefaultsKey);
        return;
    }
    const StoredList list = readStored(stored.value);
    // What cannot be kept is set aside before the list is written again without it.
    if (!list.setAside.isEmpty())
        keepAside(list.setAside);
    if (list.damagedBytes > 0) {
        Log::line(
            QStringLiteral("⚠️ The stored focus sessions are damaged; %1 bytes that could not be read are kept "
                           "aside as \"%2\", every whole record before and after them is kept")
                .arg(list.damagedBytes)
                .arg(asideKey));
    } else if (list.damaged) {
        Log::line(
            QStringLiteral("⚠️ The stored focus sessions were not stored whole; every whole record in them is "
                           "kept"));
    }
    if (list.unreadable > 0)
        Log::line(QStringLiteral("⚠️ %1 stored focus session(s) could not be read; kept aside as \"%2\"")
                      .arg(list.unreadable)
                      .arg(asideKey));
    if (list.oversized > 0)
        Log::line(QStringLiteral("⚠️ %1 stored focus session(s) are larger than %2 bytes, too large to sync; kept "
                                 "aside as \"%3\"")
                      .arg(list.oversized)
                      .arg(maxStoredBytes)
                      .arg(asideKey));
    if (list.beyondCaps > 0)
        Log::line(QStringLiteral("⚠️ Too many focus sessions wait to be synced; the oldest %1 were dropped")
                      .arg(list.beyondCaps));
    m_records = list.records;
    if (!m_records.isEmpty())
        Log::line(QStringLiteral("📮 %1 focus session(s) wait to be synced").arg(m_records.size()));
    // Saved at once, so what was set aside or dropped is not met again at the next start.
    if (list.damaged || list.unreadable > 0 || list.oversized > 0 || list.beyondCaps > 0)
        save();
}

void FocusSessionOutbox::keepAside(const QByteArray &text) {
    // Added after what an earlier run set aside, never in its place.
    QByteArray kept;
    if (const std::optional<UserDefaults::Value> earlier = m_defaults.value(asideKey))
        kept = asText(*earlier) + '\n';
    const qsizetype newest = kept.size();
    kept += text;
    // Held to its cap, so it never grows past what the store reads: the newest is kept, whole pieces from the first
    // line break on, unless the newest piece alone is larger than the cap.
    qsizetype dropped = 0;
    if (kept.size() > maxAsideBytes) {
        dropped = kept.size() - maxAsideBytes;
        if (dropped < newest)
            dropped = kept.indexOf('\n', dropped - 1) + 1;
        kept.remove(0, dropped);
    }
    m_defaults.setValue(asideKey, kept);
    if (dropped > 0)
        Log::line(QStringLiteral("⚠️ What is kept aside as \"%1\" is held to %2 bytes; its oldest %3 bytes were "
                                 "dropped")
                      .arg(asideKey)
                      .arg(maxAsideBytes)
                      .arg(dropped));
}

int FocusSessionOutbox::applyCaps() {
    qsizetype bytes = 0;
    qsizetype keep = 0;
    // The newest first; each one alone is within the budget.
    for (qsizetype i = m_records.size() - 1; i >= 0 && keep < maxRecords; --i) {
        const qsizetype size = stored::toBytes(encode(m_records.at(i))).size();
        if (bytes + size > maxStoredBytes)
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
    // As when it is read back: too large to keep, it is set aside, never queued and silently lost at the next start.
    if (const QByteArray text = stored::toBytes(encode(record)); text.size() > maxStoredBytes) {
        keepAside(text);
        Log::line(QStringLiteral("⚠️ The focus session is larger than %1 bytes, too large to sync; kept aside as "
                                 "\"%2\"")
                      .arg(maxStoredBytes)
                      .arg(asideKey));
        return;
    }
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
