#include "session/focus_patterns.h"

#include "platform/stored_json.h"

namespace halvane {

namespace {

enum Field {
    DistractionAttempts,
    DailyAttempts,
    HourlyAttempts,
    AvoidedTasks,
    CompletedSessions,
    CurrentStreak,
    LongestStreak,
    LastSessionDate,
    TotalFocusMinutes,
    FieldCount
};

constexpr std::array<QLatin1StringView, FieldCount> kKeys{
    QLatin1StringView("distractionAttempts"), QLatin1StringView("dailyAttempts"),
    QLatin1StringView("hourlyAttempts"),      QLatin1StringView("avoidedTasks"),
    QLatin1StringView("completedSessions"),   QLatin1StringView("currentStreak"),
    QLatin1StringView("longestStreak"),       QLatin1StringView("lastSessionDate"),
    QLatin1StringView("totalFocusMinutes"),
};

// A year of daily counts for a few dozen targets comes to some 100 KB; starting near there saves regrowing.
constexpr qsizetype kExpectedSize = 64 * 1024;

void writeCount(stored::JsonWriter &writer, qint64 count) {
    writer.integer(count);
}

void writeDays(stored::JsonWriter &writer, const QMap<QDateTime, qint64> &days) {
    stored::writePairArray(writer, days, stored::writeInstant, writeCount);
}

QMap<QDateTime, qint64> readDays(stored::JsonReader &reader) {
    return stored::readPairArray<QDateTime, qint64>(reader, stored::readInstant, stored::readInteger);
}

} // namespace

QJsonObject FocusPatterns::toJson() const {
    return stored::toJsonObject([this](stored::JsonWriter &writer) { write(writer); });
}

std::optional<FocusPatterns> FocusPatterns::fromJson(const QJsonValue &json) {
    return fromBytes(stored::toBytes(json));
}

std::optional<QByteArray> FocusPatterns::toBytes() const {
    return stored::toText([this](stored::JsonWriter &writer) { write(writer); }, kExpectedSize);
}

std::optional<FocusPatterns> FocusPatterns::fromBytes(const QByteArray &bytes) {
    return stored::fromText<FocusPatterns>(bytes, &FocusPatterns::read);
}

void FocusPatterns::write(stored::JsonWriter &writer) const {
    writer.beginObject();
    writer.key(kKeys[DistractionAttempts]);
    stored::writeTextMap(writer, distractionAttempts, writeCount);
    writer.key(kKeys[DailyAttempts]);
    stored::writeTextMap(writer, dailyAttempts, writeDays);
    writer.key(kKeys[HourlyAttempts]);
    stored::writeIntegerMap(writer, hourlyAttempts, writeCount);
    writer.key(kKeys[AvoidedTasks]);
    stored::writeTextMap(writer, avoidedTasks, stored::writeTexts);
    writer.key(kKeys[CompletedSessions]);
    stored::writeList(writer, completedSessions,
                      [](stored::JsonWriter &w, const CompletedSession &session) { session.write(w); });
    writer.key(kKeys[CurrentStreak]);
    writer.integer(currentStreak);
    writer.key(kKeys[LongestStreak]);
    writer.integer(longestStreak);
    if (lastSessionDate) {
        writer.key(kKeys[LastSessionDate]);
        stored::writeInstant(writer, *lastSessionDate);
    }
    writer.key(kKeys[TotalFocusMinutes]);
    writer.integer(totalFocusMinutes);
    writer.endObject();
}

FocusPatterns FocusPatterns::read(stored::JsonReader &reader) {
    FocusPatterns p;
    const auto member = [&](std::size_t field) {
        switch (field) {
        case DistractionAttempts:
            p.distractionAttempts = stored::readTextMap<qint64>(reader, stored::readInteger);
            break;
        case DailyAttempts:
            p.dailyAttempts = stored::readTextMap<QMap<QDateTime, qint64>>(reader, readDays);
            break;
        case HourlyAttempts:
            p.hourlyAttempts = stored::readIntegerMap<qint64>(reader, stored::readInteger);
            break;
        case AvoidedTasks:
            p.avoidedTasks = stored::readTextMap<QStringList>(reader, stored::readTexts);
            break;
        case CompletedSessions:
            p.completedSessions = stored::readList<CompletedSession>(reader, &CompletedSession::read);
            break;
        case CurrentStreak:
            p.currentStreak = stored::readInteger(reader);
            break;
        case LongestStreak:
            p.longestStreak = stored::readInteger(reader);
            break;
        case LastSessionDate:
            p.lastSessionDate = stored::readOptionalInstant(reader);
            break;
        case TotalFocusMinutes:
            p.totalFocusMinutes = stored::readInteger(reader);
            break;
        }
    };
    stored::readObject(reader, kKeys, member, quint64(1) << LastSessionDate);
    return p;
}

} // namespace halvane
