/*
 * Writes and reads an archived checklist as JSON text by streaming through JsonWriter and
 * JsonReader, taking every key from one table indexed by the Field enum. toJson and fromJson reuse
 * that streaming path: toJson builds an object from what write produces, and fromJson turns the
 * value back into bytes and parses them with read.
 */
#include "session/archived_session.h"

#include "platform/stored_json.h"

namespace halvane {

namespace {

// FieldCount sizes kKeys, so a new field needs an enum entry before FieldCount and its key at the
// same position in the table.
enum Field { Id, Name, Date, Tasks, FieldCount };
constexpr std::array<QLatin1StringView, FieldCount> kKeys{QLatin1StringView("id"), QLatin1StringView("name"),
                                                          QLatin1StringView("date"), QLatin1StringView("tasks")};

} // namespace

QJsonObject ArchivedSession::toJson() const {
    return stored::toJsonObject([this](stored::JsonWriter &writer) { write(writer); });
}

std::optional<ArchivedSession> ArchivedSession::fromJson(const QJsonValue &json) {
    return stored::fromText<ArchivedSession>(stored::toBytes(json), &ArchivedSession::read);
}

void ArchivedSession::write(stored::JsonWriter &writer) const {
    writer.beginObject();
    writer.key(kKeys[Id]);
    stored::writeUuid(writer, id);
    writer.key(kKeys[Name]);
    writer.text(name);
    writer.key(kKeys[Date]);
    stored::writeInstant(writer, date);
    writer.key(kKeys[Tasks]);
    // Each task writes itself, so the task format lives with TaskItem.
    stored::writeList(writer, tasks, [](stored::JsonWriter &w, const TaskItem &task) { task.write(w); });
    writer.endObject();
}

ArchivedSession ArchivedSession::read(stored::JsonReader &reader) {
    ArchivedSession session;
    // The switch maps the callback's index onto the Field enum, so the cases depend on kKeys
    // keeping the enum's order.
    stored::readObject(reader, kKeys, [&](std::size_t field) {
        switch (field) {
        case Id:
            session.id = stored::readUuid(reader);
            break;
        case Name:
            session.name = stored::readText(reader);
            break;
        case Date:
            session.date = stored::readInstant(reader);
            break;
        case Tasks:
            session.tasks = stored::readList<TaskItem>(reader, &TaskItem::read);
            break;
        }
    });
    return session;
}

} // namespace halvane
