#pragma once

#include <QByteArray>
#include <QFile>

namespace halvane::test {

// Whether a library whose path holds `library` is mapped into this process.
inline bool isMapped(const QByteArray &library) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

} // namespace halvane::test
