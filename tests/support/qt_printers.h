#pragma once

#include <QString>

#include <ostream>

// Readable failure output for Qt texts in GoogleTest messages.
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}
