/*
 * Lists where a shipped helper file may be and picks the first runnable file among them.
 */
#include "platform/linux/companion_files.h"

#include <QFileInfo>

namespace halvane::companion_files {

QStringList candidates(const QString &appDir, const QString &name, const QString &buildPath) {
    // The second path is relative to appDir, e.g. /usr/bin gives /usr/bin/../lib/halvane/<name>.
    return {appDir + QLatin1Char('/') + name, appDir + QStringLiteral("/../lib/halvane/") + name, buildPath};
}

std::optional<QString> firstExecutable(const QStringList &paths) {
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable())
            return info.canonicalFilePath();
    }
    return std::nullopt;
}

} // namespace halvane::companion_files
