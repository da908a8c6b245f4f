#pragma once

#include "platform/script_runner.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace halvane {

// The user's login items on Linux: the application entries of the XDG autostart directory. The Linux script runner
// answers System Events' login-item query with them.
class AutostartEntries {
public:
    explicit AutostartEntries(QString directory = defaultDirectory()) : m_directory(std::move(directory)) {}

    // $XDG_CONFIG_HOME/autostart.
    static QString defaultDirectory();
    // The System Events query for the names of every login item, exactly as sent.
    static QString loginItemNamesQuery();

    // Names of the entries that start at login (disabled and hidden ones left out), in file-name order.
    QStringList names() const;
    // The query's answer: a list of the names as text.
    ScriptValue loginItemNames() const;
    // For a script runner: the answer when `source` is the login-item query (read from the default directory),
    // none for any other script.
    static std::optional<ScriptOutcome> answerLoginItemsQuery(const QString &source);

private:
    QString m_directory;
};

} // namespace halvane
