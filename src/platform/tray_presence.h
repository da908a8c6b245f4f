#pragma once

#include <QObject>

namespace halvane {

// Whether the desktop shows this program's tray icon now: a status-notifier host or an XEmbed system tray is there
// to hold it. Followed as it changes (a panel that starts late, restarts or is removed).
class TrayPresence : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isShown() const = 0;

Q_SIGNALS:
    void shownChanged(bool shown);
};

} // namespace halvane
