/*
 * Makes the popover's custom session factory. Each call builds a new form on the flow's custom
 * session host, runs its appear step and returns it.
 */
#include "ui/popover/custom_session_screen.h"

#include "ui/custom_session/custom_session_view.h"

namespace halvane {

TrayPopoverView::CustomSessionFactory customSessionScreen(CustomSessionFlow::Dependencies dependencies) {
    return [dependencies](PopoverFlow &flow, QWidget *parent) -> QWidget * {
        auto *form = new CustomSessionView(flow.customSessionHost(), dependencies, parent);
        form->appear();
        return form;
    };
}

} // namespace halvane
