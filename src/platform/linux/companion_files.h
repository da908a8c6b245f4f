#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace halvane::companion_files {

// Where a file that ships with the program (a helper program, a module) is looked for, in order: beside the
// program in `appDir`, in the package's private folder (<prefix>/lib/halvane), and where the build put it.
QStringList candidates(const QString &appDir, const QString &name, const QString &buildPath);
// The first of `paths` that is a file that can be run, as a canonical path.
std::optional<QString> firstExecutable(const QStringList &paths);

} // namespace halvane::companion_files
