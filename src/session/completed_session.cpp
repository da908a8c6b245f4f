#include "session/completed_session.h"

#include "platform/stored_json.h"

namespace halvane {

namespace {

enum Field { Id, Anchor, Duration, DistractionAttempts, BlockedApps, BlockedSites, Date, ModeId, ModeName, FieldCount };

constexpr std::array<QLatin1StringView, FieldCount> kKeys{
    QLatin1StringView("id"),          QLatin1StringView("anchor"),
    QLatin1StringView("duration"),    QLatin1StringView("distractionAttempts"),
    QLatin1StringView("blockedApps"), QLatin1StringView("blockedSites"),
    QLatin1StringView("date"),        QLatin1StringView("modeId"),
    QLatin1StringView("modeName"),
};

} // namespace

QJsonObject CompletedSession::toJson() const {
    return stored::toJsonObject([this](stored::JsonWriter &writer) { write(writer); });
}

std::optional<CompletedSession> CompletedSession::fromJson(const QJsonValue &json) {
    return stored::fromText<CompletedSession>(stored::toBytes(json), &CompletedSession::read);
}

void CompletedSession::write(stored::JsonWriter &writer) const {
    writer.beginObject();
    writer.key(kKeys[Id]);
    stored::writeUuid(writer, id);
    writer.key(kKeys[Anchor]);
    writer.text(anchor);
    writer.key(kKeys[Duration]);
    writer.number(duration);
    writer.key(kKeys[DistractionAttempts]);
    writer.integer(distractionAttempts);
    writer.key(kKeys[BlockedApps]);
    stored::writeTexts(writer, blockedApps);
    writer.key(kKeys[BlockedSites]);
    stored::writeTexts(writer, blockedSites);
    writer.key(kKeys[Date]);
    stored::writeInstant(writer, date);
    writer.key(kKeys[ModeId]);
    stored::writeUuid(writer, modeId);
    writer.key(kKeys[ModeName]);
    writer.text(modeName);
    writer.endObject();
}

CompletedSession CompletedSession::read(stored::JsonReader &reader) {
    CompletedSession s;
    stored::readObject(reader, kKeys, [&](std::size_t field) {
        switch (field) {
        case Id:
            s.id = stored::readUuid(reader);
            break;
        case Anchor:
            s.anchor = stored::readText(reader);
            break;
        case Duration:
            s.duration = stored::readReal(reader);
            break;
        case DistractionAttempts:
            s.distractionAttempts = stored::readInteger(reader);
            break;
        case BlockedApps:
            s.blockedApps = stored::readTexts(reader);
            break;
        case BlockedSites:
            s.blockedSites = stored::readTexts(reader);
            break;
        case Date:
            s.date = stored::readInstant(reader);
            break;
        case ModeId:
            s.modeId = stored::readUuid(reader);
            break;
        case ModeName:
            s.modeName = stored::readText(reader);
            break;
        }
    });
    return s;
}

} // namespace halvane
