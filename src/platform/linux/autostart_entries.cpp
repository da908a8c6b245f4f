#include "platform/linux/autostart_entries.h"

#include "platform/linux/desktop_entry_file.h"

#include <QDir>
#include <QStandardPaths>

namespace halvane {

QString AutostartEntries::defaultDirectory() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart"));
}

QString AutostartEntries::loginItemNamesQuery() {
    return QStringLiteral("tell application \"System Events\"\n    get name of every login item\nend tell");
}

QStringList AutostartEntries::names() const {
    QStringList result;
    const QDir dir(m_directory);
    const QStringList files =
        dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable | QDir::CaseSensitive, QDir::Name);
    for (const QString &fileName : files) {
        const auto entry = DesktopEntryFile::read(dir.filePath(fileName));
        if (!entry || !entry->isApplication() || entry->isTrue(QStringLiteral("Hidden")) ||
            entry->value(QStringLiteral("X-GNOME-Autostart-enabled")) == QStringLiteral("false"))
            continue;
        QString name = entry->value(QStringLiteral("Name")).value_or(QString()).trimmed();
        if (name.isEmpty())
            name = fileName.chopped(int(qstrlen(".desktop")));
        result.append(name);
    }
    return result;
}

ScriptValue AutostartEntries::loginItemNames() const {
    QList<ScriptValue> items;
    for (const QString &name : names())
        items.append(ScriptValue::fromText(name));
    return ScriptValue::fromList(items);
}

std::optional<ScriptOutcome> AutostartEntries::answerLoginItemsQuery(const QString &source) {
    if (source != loginItemNamesQuery())
        return std::nullopt;
    return ScriptOutcome::success(AutostartEntries().loginItemNames());
}

} // namespace halvane
