/*
 * Keeps a list as one comma-separated text. read splits, drops empty pieces and trims each piece,
 * while isStorableEntry tells whether an entry would come back from read unchanged. appended and
 * joined build the text after an addition or a removal.
 */
#include "blocking/comma_list.h"

#include <algorithm>

namespace halvane {

bool CommaList::isHorizontalSpace(QChar c) {
    // A tab is a control character rather than a Unicode space separator, so it is named on its
    // own.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString CommaList::trimmed(const QString &piece) {
    qsizetype begin = 0, end = piece.size();
    while (begin < end && isHorizontalSpace(piece.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(piece.at(end - 1)))
        --end;
    return piece.mid(begin, end - begin);
}

QStringList CommaList::read(const QString &text) {
    QStringList entries;
    // A piece made only of blanks survives the split and trims to an empty entry: " ,a" reads as
    // "" and "a".
    const QStringList pieces = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    entries.reserve(pieces.size());
    for (const QString &piece : pieces)
        entries.append(trimmed(piece));
    return entries;
}

bool CommaList::isStorableEntry(const QString &entry) {
    if (entry.isEmpty() || trimmed(entry) != entry)
        return false;
    for (const QChar c : entry) {
        const QChar::Category category = c.category();
        if (c == QLatin1Char(',') || category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

QString CommaList::joined(const QStringList &entries) {
    return entries.join(QLatin1Char(','));
}

QString CommaList::appended(const QString &text, const QString &entry) {
    const QStringList entries = read(text);
    // For example, " , " reads as one empty entry, so adding "x" gives "x" rather than " , ,x".
    if (std::all_of(entries.cbegin(), entries.cend(), [](const QString &listed) { return listed.isEmpty(); }))
        return entry;
    return text + QLatin1Char(',') + entry;
}

} // namespace halvane
