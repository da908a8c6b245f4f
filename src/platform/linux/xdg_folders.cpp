#include "platform/linux/xdg_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <sys/stat.h>

namespace halvane {

bool XdgFolders::makePath(const QString &path) {
    if (path.isEmpty())
        return false;
    // From the deepest folder that exists down, so no folder that was there is touched.
    QList<QByteArray> missing;
    QString current = QDir::cleanPath(QDir(path).absolutePath());
    for (;;) {
        const QByteArray native = QFile::encodeName(current);
        struct stat st {};
        if (::stat(native.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                errno = ENOTDIR;
                return false;
            }
            break;
        }
        if (errno != ENOENT)
            return false;
        missing.prepend(native);
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            return false;
        current = parent;
    }
    for (const QByteArray &folder : missing) {
        // Another program may make it meanwhile: then it is theirs to set.
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace halvane
