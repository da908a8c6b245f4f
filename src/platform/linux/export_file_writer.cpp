#include "platform/linux/export_file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <unistd.h>

namespace halvane {

namespace {

constexpr qsizetype maxBaseNameLength = 80;
constexpr int maxAttempts = 999;

// A dangling symbolic link counts as taken too: nothing is ever written through one.
bool taken(const QString &path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

QString ExportFileWriter::safeBaseName(const QString &title, const QString &fallback) {
    QString name;
    name.reserve(title.size());
    for (const QChar c : title) {
        // Separators and characters that trouble other systems' file names or shells become a space.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
            c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph ||
            QStringLiteral("/\\:*?\"<>|").contains(c))
            name.append(QLatin1Char(' '));
        else
            name.append(c);
    }
    name = name.simplified();
    // No hidden file, no name read as an option, nothing left of "..".
    while (!name.isEmpty() &&
           (name.front() == QLatin1Char('.') || name.front() == QLatin1Char('-') || name.front() == QLatin1Char(' ')))
        name.remove(0, 1);
    if (name.size() > maxBaseNameLength) {
        name.truncate(maxBaseNameLength);
        // Never end on the first half of a surrogate pair.
        if (name.back().isHighSurrogate())
            name.chop(1);
    }
    name = name.trimmed();
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name.isEmpty() ? fallback : name;
}

ExportFileWriter::Result ExportFileWriter::save(const QString &folder, const QString &title, const QString &suffix,
                                                const QByteArray &contents) {
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return {std::nullopt, QStringLiteral("The folder %1 could not be created.").arg(folder)};

    QTemporaryFile temp(dir.filePath(QStringLiteral(".halvane-export-XXXXXX")));
    if (!temp.open())
        return {std::nullopt,
                QStringLiteral("The file could not be created in %1: %2").arg(folder, temp.errorString())};
    if (temp.write(contents) != contents.size() || !temp.flush() || ::fsync(temp.handle()) != 0)
        return {std::nullopt, QStringLiteral("The file could not be written: %1").arg(temp.errorString())};
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);

    const QString base = safeBaseName(title, QStringLiteral("Checklist"));
    for (int n = 1; n <= maxAttempts; ++n) {
        const QString name = n == 1 ? QStringLiteral("%1.%2").arg(base, suffix)
                                    : QStringLiteral("%1 %2.%3").arg(base).arg(n).arg(suffix);
        const QString path = dir.filePath(name);
        if (taken(path))
            continue;
        // The rename refuses to replace a file (RENAME_NOREPLACE, or a hard link), so a file that appears in
        // between is never overwritten: the next number is tried instead.
        if (temp.rename(path)) {
            temp.setAutoRemove(false);
            return {path, {}};
        }
        if (!taken(path))
            return {std::nullopt,
                    QStringLiteral("The file could not be saved as %1: %2").arg(path, temp.errorString())};
    }
    return {std::nullopt, QStringLiteral("No free file name was left for %1 in %2.").arg(base, folder)};
}

} // namespace halvane
