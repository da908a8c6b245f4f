#pragma once

#include <QWidget>

namespace halvane {

class DiveManager;

// Root view of the main window. Until its screens exist it shows the engine's live state.
class DockAppView final : public QWidget {
    Q_OBJECT
public:
    explicit DockAppView(DiveManager &engine, QWidget *parent = nullptr);
};

} // namespace halvane
