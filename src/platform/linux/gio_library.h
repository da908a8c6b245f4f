#pragma once

// GLib's headers use `signals` as a field name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace halvane {

// The few GIO functions GNOME's custom shortcut needs, from GIO opened the first time they are asked for: a desktop
// other than GNOME never maps GIO, GObject and the libraries behind them (libmount, libblkid, libselinux).
struct GioLibrary {
    decltype(&g_free) free;
    decltype(&g_strfreev) strfreev;
    decltype(&g_variant_unref) variant_unref;
    decltype(&g_object_unref) object_unref;
    decltype(&g_signal_connect_data) signal_connect_data;
    decltype(&g_signal_handlers_disconnect_matched) signal_handlers_disconnect_matched;
    decltype(&g_settings_schema_source_get_default) settings_schema_source_get_default;
    decltype(&g_settings_schema_source_lookup) settings_schema_source_lookup;
    decltype(&g_settings_schema_has_key) settings_schema_has_key;
    decltype(&g_settings_schema_ref) settings_schema_ref;
    decltype(&g_settings_schema_unref) settings_schema_unref;
    decltype(&g_settings_new_full) settings_new_full;
    decltype(&g_settings_get_user_value) settings_get_user_value;
    decltype(&g_settings_get_string) settings_get_string;
    decltype(&g_settings_set_string) settings_set_string;
    decltype(&g_settings_get_strv) settings_get_strv;
    decltype(&g_settings_set_strv) settings_set_strv;
    decltype(&g_settings_reset) settings_reset;
    decltype(&g_settings_sync) settings_sync;

    // GIO, opened once for the process; null (logged once) where it cannot be opened or lacks a function.
    static const GioLibrary *get();
    // Whether this process has opened it.
    static bool isOpen();
};

} // namespace halvane
