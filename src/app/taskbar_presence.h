#pragma once

#include <QObject>

namespace halvane {

class UserDefaults;

// Keeps the program's taskbar presence in line with "showInDock": on, a regular application with its main window in
// the taskbar; off, tray only: switching it off closes every visible window titled "Halvane". The program keeps
// running either way, and a main window opened later (from the tray) stays open.
class TaskbarPresence final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRegular READ isRegular NOTIFY isRegularChanged)
public:
    static const QString showInDockKey;
    static const QString mainWindowTitle;

    explicit TaskbarPresence(UserDefaults &defaults, QObject *parent = nullptr);

    bool showInDock() const;
    bool isRegular() const { return m_isRegular; }
    void applyDockVisibility();
    // Without a tray the main window is the only way in: it is then never closed by this setting.
    void setTrayAvailable(bool available) { m_trayAvailable = available; }

Q_SIGNALS:
    void isRegularChanged(bool regular);

private:
    UserDefaults &m_defaults;
    bool m_isRegular = true;
    bool m_trayAvailable = true;
};

} // namespace halvane
