#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace halvane {

class UserDefaults;

// "Launch at login" on Linux: the user's XDG autostart entry for Halvane. The entry follows the setting
// "launchAtLogin": written when it turns on, removed when it turns off, whoever changes it. The switch shows
// whether the entry is there (and enabled), which the user may also change with the desktop's own tools.
class LaunchAtLogin final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRegistered READ isRegistered NOTIFY isRegisteredChanged)
public:
    static const QString settingKey;
    static const QString entryFileName;

    // `program` is the executable the entry starts; `directory` the autostart folder.
    LaunchAtLogin(UserDefaults &defaults, QString program, QString directory, QObject *parent = nullptr);

    QString entryPath() const;
    // The entry exists, is an application entry and is neither hidden nor disabled.
    bool isRegistered() const;
    // Writes or removes the entry; false with a log line when that cannot be done.
    bool setRegistered(bool registered);

    // The whole entry for `program`, or nothing when the path cannot be written into an entry (control characters).
    static std::optional<QByteArray> entryContents(const QString &program);
    // One argument of an Exec line, quoted and escaped as the Desktop Entry format asks.
    static std::optional<QString> execArgument(const QString &argument);

Q_SIGNALS:
    void isRegisteredChanged(bool registered);

private:
    UserDefaults &m_defaults;
    QString m_program;
    QString m_directory;
};

} // namespace halvane
