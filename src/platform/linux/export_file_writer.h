#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace halvane {

// Saves an exported checklist as a new file in a folder: a name made safe from the export title, never replacing a
// file that is already there (a number is added instead), written completely before it appears under its name.
class ExportFileWriter {
public:
    struct Result {
        std::optional<QString> path; // the file written; none on failure
        QString error;               // why it failed, for the user
    };

    // "Focus Session" → "Focus Session"; path separators, control characters and leading dots removed, length
    // capped; a title with nothing left becomes `fallback`.
    static QString safeBaseName(const QString &title, const QString &fallback);

    // Writes `contents` as "<safe title>.<suffix>" (or "<safe title> 2.<suffix>", …) in `folder`, creating the
    // folder when missing.
    static Result save(const QString &folder, const QString &title, const QString &suffix, const QByteArray &contents);
};

} // namespace halvane
