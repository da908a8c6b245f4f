#pragma once

#include <QWidget>

namespace halvane {

class DiveManager;

// Root view of the menu-bar popover. Until its screens exist it shows the engine's live state.
class MenuBarView final : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarView(DiveManager &engine, QWidget *parent = nullptr);
};

} // namespace halvane
