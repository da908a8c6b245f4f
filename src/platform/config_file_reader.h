#pragma once

#include <QByteArray>
#include <QString>

namespace halvane {

// Reads a small configuration file whole, and nothing else: a FIFO, a device (a link to /dev/zero), a folder or an
// oversized file is refused without blocking and without reading more than the limit.
class ConfigFileReader {
public:
    static constexpr qint64 maxBytes = 256 * 1024;

    struct Result {
        enum class Status { missing, read, refused };
        Status status = Status::missing;
        QByteArray bytes; // when read
        QString problem;  // when refused: why, for a log line
    };

    static Result read(const QString &path, qint64 limit = maxBytes);
};

} // namespace halvane
