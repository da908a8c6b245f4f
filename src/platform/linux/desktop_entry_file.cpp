/*
 * Turns the bytes of a desktop entry file into a key-to-value table for its first "[Desktop
 * Entry]" group. read opens the file and caps its size, then parse walks the lines, decodes each
 * value's escapes with unescaped and keeps the first value of each key. value and localizedValue
 * answer look-ups from that table.
 */
#include "platform/linux/desktop_entry_file.h"

#include <QFile>
#include <QList>

namespace halvane {

namespace {

// One mebibyte. read refuses larger files and also reads no more than this, so a file that grows
// after the size check is cut off here.
constexpr qint64 maximumSize = 1024 * 1024;

// Decodes \s, \n, \t, \r and \\. Any other escape keeps its backslash, so "a\sb\q" becomes "a
// b\q", and a backslash that ends the value is kept as it is.
QString unescaped(const QString &raw) {
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != QLatin1Char('\\') || i + 1 == raw.size()) {
            out.append(c);
            continue;
        }
        const QChar next = raw[++i];
        switch (next.unicode()) {
        case 's':
            out.append(QLatin1Char(' '));
            break;
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        case '\\':
            out.append(QLatin1Char('\\'));
            break;
        default:
            out.append(QLatin1Char('\\'));
            out.append(next);
        }
    }
    return out;
}

} // namespace

std::optional<DesktopEntryFile> DesktopEntryFile::read(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maximumSize)
        return std::nullopt;
    return parse(file.read(maximumSize));
}

// The line is trimmed first, and the value is trimmed before its escapes are decoded, so a
// trailing "\s" still ends the value with a space.
std::optional<DesktopEntryFile> DesktopEntryFile::parse(const QByteArray &contents) {
    DesktopEntryFile entry;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    for (const QByteArray &rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Only the first "[Desktop Entry]" counts; actions and other groups come after it.
            inMainGroup = !sawMainGroup && line == QStringLiteral("[Desktop Entry]");
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line with no '=', or with an empty key such as "=x", is skipped.
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // A repeated key keeps its first value.
        if (entry.m_values.contains(key))
            continue;
        entry.m_values.insert(key, unescaped(line.mid(equals + 1).trimmed()));
    }
    // Keys before any group never count: without the main group header there is no entry, even if
    // the file has keys.
    if (!sawMainGroup)
        return std::nullopt;
    return entry;
}

std::optional<QString> DesktopEntryFile::value(const QString &key) const {
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

// A locale without '_' makes language equal to the locale, so the same key is simply tried twice;
// an empty locale goes straight to the plain key.
std::optional<QString> DesktopEntryFile::localizedValue(const QString &key, const QString &locale) const {
    // "de_DE" first, then "de", then the plain key.
    const QString language = locale.section(QLatin1Char('_'), 0, 0);
    for (const QString &suffix : {locale, language}) {
        if (suffix.isEmpty())
            continue;
        if (auto v = value(key + QLatin1Char('[') + suffix + QLatin1Char(']')))
            return v;
    }
    return value(key);
}

} // namespace halvane
