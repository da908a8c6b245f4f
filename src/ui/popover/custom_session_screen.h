#pragma once

#include "ui/custom_session/custom_session_flow.h"
#include "ui/popover/tray_popover_view.h"

namespace halvane {

// The popover's custom session screen: the form with the root's host (its result goes to the popover's hand-off),
// built each time the popover switches to it, which is when its on-appear step runs.
TrayPopoverView::CustomSessionFactory customSessionScreen(CustomSessionFlow::Dependencies dependencies);

} // namespace halvane
