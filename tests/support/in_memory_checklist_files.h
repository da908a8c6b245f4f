/*
 * Checklist saving for tests: save either returns `failure` with no path and keeps nothing, or
 * appends a File under a built path and returns that path; show only records the paths it is
 * given.
 */
#pragma once

#include "platform/checklist_files.h"

#include <QList>
#include <QStringList>

namespace halvane::test {

// Keeps each saved checklist file in memory under "/documents/<title>.<ics|md>"; fails every save with `failure` when
// set.
class InMemoryChecklistFiles final : public ChecklistFiles {
public:
    struct File {
        Kind kind;
        QString title;
        QByteArray contents;
        QString path;
    };

    Saved save(Kind kind, const QString &title, const QByteArray &contents) override {
        if (failure)
            return Saved{std::nullopt, *failure};
        // calendarTasks gets .ics and any other kind .md, so "Trip" saved as calendarTasks becomes
        // /documents/Trip.ics; saving it twice adds two Files with that same path.
        const QString path =
            QStringLiteral("/documents/%1.%2")
                .arg(title, kind == Kind::calendarTasks ? QStringLiteral("ics") : QStringLiteral("md"));
        files.append({kind, title, contents, path});
        return Saved{path, QString()};
    }
    void show(const QString &path) override { shown << path; }

    std::optional<QString> failure;
    QList<File> files;
    QStringList shown;
};

} // namespace halvane::test
