#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace halvane {

class PlainButton;

// One application in a column of the review screen: its name, and under the pointer an arrow towards the other
// column on a tint of that column's colour. A click moves it (`onTap`).
class AppTableRow {
public:
    static PlainButton *create(const QString &name, bool isAllowed, std::function<void()> onTap,
                               QWidget *parent = nullptr);
};

} // namespace halvane
