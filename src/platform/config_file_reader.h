#pragma once

#include <QByteArray>
#include <QString>

namespace halvane {

// Reads a small stored file whole, and nothing else: a FIFO, a device (a link to /dev/zero), a folder or an
// oversized file is refused without blocking and without reading more than the limit. Every file the app reads back
// (its configuration, its settings and their values) comes through here.
class ConfigFileReader {
public:
    static constexpr qint64 maxBytes = 256 * 1024;

    struct Result {
        enum class Status { missing, read, refused };
        Status status = Status::missing;
        QByteArray bytes; // when read
        QString problem;  // when refused: why, for a log line
        // When refused: the system's error number where the system refused it (permissions, I/O); 0 where the file
        // itself is refused (its kind or its size), which leaving it in place will not mend.
        int systemError = 0;
    };

    static Result read(const QString &path, qint64 limit = maxBytes);
};

} // namespace halvane
