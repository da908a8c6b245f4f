#include "platform/linux/desktop_exec.h"

namespace halvane {

namespace {

// Field codes expand to nothing here: the application is opened without files or URLs.
bool isFieldCode(QChar c) {
    static const QString codes = QStringLiteral("fFuUickdDnNvm");
    return codes.contains(c);
}

} // namespace

std::optional<QStringList> DesktopExec::split(const QString &exec) {
    QStringList words;
    QString word;
    bool inWord = false;  // a word has begun (an empty quoted "" counts)
    bool onlyCode = true; // the word so far consists of field codes only
    bool quoted = false;
    const auto finish = [&] {
        // An argument that was nothing but a field code is dropped as a whole.
        if (inWord && !(onlyCode && word.isEmpty()))
            words.append(word);
        word.clear();
        inWord = false;
        onlyCode = true;
    };
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
                continue;
            }
            if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
                const QChar next = exec.at(i + 1);
                if (next == QLatin1Char('"') || next == QLatin1Char('`') || next == QLatin1Char('$') ||
                    next == QLatin1Char('\\')) {
                    word.append(next);
                    onlyCode = false;
                    ++i;
                    continue;
                }
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            finish();
            continue;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inWord = true;
            onlyCode = false;
            continue;
        }
        inWord = true;
        if (c == QLatin1Char('%') && i + 1 < exec.size()) {
            const QChar next = exec.at(i + 1);
            if (next == QLatin1Char('%')) {
                word.append(next);
                onlyCode = false;
                ++i;
                continue;
            }
            if (isFieldCode(next)) {
                ++i;
                continue;
            }
        }
        word.append(c);
        onlyCode = false;
    }
    if (quoted)
        return std::nullopt;
    finish();
    if (words.isEmpty() || words.first().isEmpty())
        return std::nullopt;
    return words;
}

} // namespace halvane
