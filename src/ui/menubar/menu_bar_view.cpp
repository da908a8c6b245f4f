/*
 * Fills the menu-bar popover with one column holding a status view driven by the engine.
 */
#include "ui/menubar/menu_bar_view.h"

#include "ui/common/dive_status_view.h"

#include <QVBoxLayout>

namespace halvane {

MenuBarView::MenuBarView(DiveManager &engine, QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new DiveStatusView(engine, this));
}

} // namespace halvane
