#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <functional>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace halvane::test {

// What may stand where a stored file is expected and must never be read: each makes itself at a path, and says why a
// reader with a limit of `limit` bytes refuses it.
struct FileNotToRead {
    const char *what;
    std::function<void(const QString &)> make;
    QString problem;
};

inline QList<FileNotToRead> filesNotToRead(qint64 limit) {
    return {
        {"a link to /dev/zero", [](const QString &p) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), p)); },
         QStringLiteral("it is not a regular file")},
        {"a FIFO", [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); },
         QStringLiteral("it is not a regular file")},
        {"a folder", [](const QString &p) { ASSERT_TRUE(QDir().mkdir(p)); }, QStringLiteral("it is a folder")},
        {"a file over the limit",
         [limit](const QString &p) {
             QFile file(p);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             ASSERT_TRUE(file.resize(limit + 1)); // sparse: no disk used
         },
         QStringLiteral("it is larger than %1 bytes").arg(limit)},
    };
}

} // namespace halvane::test
