// What a stored dive-record outbox of 200,000 records (about 98 MB, far past its cap of 100) costs to read at start:
// the records read one by one within the caps, against the whole list parsed into a JSON tree and decoded, as it was
// read before. Time on the main thread and the peak memory of the process after each.
#include "backend/focus_session_outbox.h"
#include "platform/stored_json.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

using namespace halvane;

namespace {

double peakMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 200000;
    FocusSessionOutbox::Record record;
    record.user_id = QUuid::fromString(QStringLiteral("8f14e45f-ceea-467f-a0e6-1e2d3c4b5a69"));
    record.ended_at = QDateTime(QDate(2026, 3, 10), QTime(9, 25), Qt::UTC);
    record.started_at = record.ended_at.addSecs(-1500);
    record.duration_seconds = 1500;
    record.anchor_text = QStringLiteral("Finish chapter three of the thesis, with every figure redrawn and checked");
    record.blocked_apps = {QStringLiteral("Slack"), QStringLiteral("Discord"), QStringLiteral("Messages")};
    record.blocked_sites = {QStringLiteral("reddit.com"), QStringLiteral("youtube.com"), QStringLiteral("x.com")};
    QByteArray text = "[";
    text.reserve(qsizetype(count) * 520);
    for (int i = 0; i < count; ++i) {
        record.id = QUuid::createUuid();
        if (i > 0)
            text += ',';
        text += stored::toBytes(FocusSessionOutbox::encode(record));
    }
    text += ']';
    std::printf("stored list: %d records, %.1f MB; peak before reading %.0f MB\n", count, text.size() / 1e6,
                peakMegabytes());

    QElapsedTimer timer;
    timer.start();
    const FocusSessionOutbox::StoredList list = FocusSessionOutbox::readStored(text);
    std::printf("record by record within the caps: %.3f s, %lld kept, %d passed over; peak %.0f MB\n",
                timer.nsecsElapsed() / 1e9, static_cast<long long>(list.records.size()), list.beyondCaps,
                peakMegabytes());

    timer.restart();
    const std::optional<QJsonValue> tree = stored::parse(text);
    const std::optional<QList<FocusSessionOutbox::Record>> whole =
        tree ? stored::toList<FocusSessionOutbox::Record>(*tree, &FocusSessionOutbox::decode) : std::nullopt;
    std::printf("whole tree, then decoded (before): %.3f s, %lld records; peak %.0f MB\n", timer.nsecsElapsed() / 1e9,
                static_cast<long long>(whole ? whole->size() : -1), peakMegabytes());
    return 0;
}
