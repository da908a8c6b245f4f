// The main screens again at a larger desktop font: text, symbols and windows grow, nothing is cut.

#include "gallery.h"

namespace {

const halvane::gallery::LargeTextRegistrar largeText{
    "popover_picker_recent_and_saved",
    "popover_picker_keyboard_focus",
    "popover_anchor_empty",
    "popover_approval_analysed",
    "popover_dive_pomodoro_work",
    "dock_home_full",
    "dock_dive_start",
    "dock_approval_sites",
    "dock_active_dive",
    "in_dive_tasks_list",
    "settings_blocking",
    "quick_start_manual_default",
    "onboarding_terms_document",
    "in_dive_tasks_long_title",
    "settings_hotkeys_kde_user_keys",
    "settings_general_no_tray",
    "onboarding_steps_gnome_shortcut_offered",
    "popover_permissions",
    "settings_hotkeys_gate",
};

} // namespace
