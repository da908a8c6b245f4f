#pragma once

#include <QList>
#include <QString>

namespace halvane {

// The applications that start when the user logs in. Main thread only.
class LoginItems {
public:
    struct Item {
        // The desktop entry's file name (e.g. "org.gnome.Software.desktop"); empty where only a name is known.
        QString desktopFileId;
        QString name;
        bool operator==(const Item &) const = default;
    };

    virtual ~LoginItems() = default;
    // Those that start at the next login, in a stable order.
    virtual QList<Item> loginItems() const = 0;
};

} // namespace halvane
