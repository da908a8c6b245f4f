#include "platform/config_file_reader.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvane {

namespace {

ConfigFileReader::Result refused(QString problem) {
    return {ConfigFileReader::Result::Status::refused, {}, std::move(problem)};
}

ConfigFileReader::Result refusedBySystem(int error) {
    ConfigFileReader::Result result = refused(QString::fromLocal8Bit(std::strerror(error)));
    result.systemError = error;
    return result;
}

QString kindProblem(const struct stat &st, qint64 limit) {
    if (!S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? QStringLiteral("it is a folder") : QStringLiteral("it is not a regular file");
    if (st.st_size > limit)
        return QStringLiteral("it is larger than %1 bytes").arg(limit);
    return {};
}

} // namespace

ConfigFileReader::Result ConfigFileReader::read(const QString &path, qint64 limit) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // Looked at before opening, since opening some devices already does something.
    if (::stat(name.constData(), &st) != 0)
        return errno == ENOENT ? Result{} : refusedBySystem(errno);
    if (QString problem = kindProblem(st, limit); !problem.isEmpty())
        return refused(std::move(problem));

    // Non-blocking, and checked again on what was opened: the path may have been swapped in between.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Result{} : refusedBySystem(errno);
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return refusedBySystem(error);
    }
    if (QString problem = kindProblem(st, limit); !problem.isEmpty()) {
        ::close(fd);
        return refused(std::move(problem));
    }
    QByteArray bytes(limit + 1, Qt::Uninitialized);
    qint64 total = 0;
    while (total <= limit) {
        const ssize_t n = ::read(fd, bytes.data() + total, static_cast<size_t>(limit + 1 - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return refusedBySystem(error);
        }
        if (n == 0)
            break;
        total += n;
    }
    ::close(fd);
    // Grown while being read.
    if (total > limit)
        return refused(QStringLiteral("it is larger than %1 bytes").arg(limit));
    bytes.truncate(total);
    return {Result::Status::read, std::move(bytes), {}};
}

} // namespace halvane
