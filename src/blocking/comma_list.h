#pragma once

#include <QString>
#include <QStringList>

namespace halvane {

// The one reading and writing of a list kept in one text, as "alwaysAllowedApps" and "defaultBlockedDomains" hold
// it. Reading splits at every ",", drops empty pieces, trims horizontal white space (not line breaks) from both ends,
// keeps order and duplicates; entries compare exactly. Every reader (settings screens and the blocker) uses this, so
// a screen never shows an entry as listed that the blocker reads differently.
class CommaList {
public:
    static QStringList read(const QString &text);
    // Spaces, tabs and the other horizontal space characters (Unicode Zs).
    static bool isHorizontalSpace(QChar c);
    static QString trimmed(const QString &piece);
    // Whether an entry can be stored and read back as itself: not empty, no comma (it would split), no control or
    // line-break characters, no white space at either end (reading would trim it).
    static bool isStorableEntry(const QString &entry);
    // The text after a removal: the entries joined by single commas, no blanks.
    static QString joined(const QStringList &entries);
    // The text after an addition: "," and the entry after the text as it stands; a text holding no entry (empty, or
    // only commas and blanks) gives way to the entry alone.
    static QString appended(const QString &text, const QString &entry);
};

} // namespace halvane
