/*
 * Loads GIO lazily with dlopen and fills one static table of function pointers. get does the
 * loading only once, through a function-local static, and returns the table only when every listed
 * symbol resolved, so callers may call any member. isOpen reports dlopen's success on its own, so
 * it is true even when get returned null for a missing function.
 */
#include "platform/linux/gio_library.h"

#include "platform/log.h"

#include <QString>

#include <dlfcn.h>

namespace halvane {

namespace {

// Set only after dlopen succeeds, and it stays true if a function turns out to be missing.
bool g_opened = false;

// dlsym's object pointer as the function it names, which POSIX guarantees works.
template <typename Function> bool resolve(void *library, const char *name, Function &function) {
    // The pointer is assigned even when the symbol is missing, in which case it is null.
    void *symbol = dlsym(library, name);
    function = reinterpret_cast<Function>(symbol);
    // Only the first missing name is logged, because the caller's && chain stops there.
    if (!symbol)
        Log::line(QStringLiteral("⚠️ GIO lacks %1").arg(QLatin1String(name)));
    return symbol != nullptr;
}

} // namespace

bool GioLibrary::isOpen() {
    return g_opened;
}

const GioLibrary *GioLibrary::get() {
    // The lambda runs once, under C++'s thread-safe static initialisation; later calls return the
    // same pointer, null included, without trying again.
    static const GioLibrary *const loaded = []() -> const GioLibrary * {
        // Never closed: GObject's types stay registered for the life of the process.
        void *library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            Log::line(QStringLiteral("⚠️ GIO could not be opened (%1)")
                          .arg(Log::printable(QString::fromLocal8Bit(dlerror()))));
            return nullptr;
        }
        g_opened = true;
        // Static so that the returned pointer stays valid for the life of the process.
        static GioLibrary gio;
        // The chain stops at the first missing symbol and leaves later members unset; get then
        // returns null, so a partial table is never handed out.
        const bool complete =
            resolve(library, "g_free", gio.free) && resolve(library, "g_strfreev", gio.strfreev) &&
            resolve(library, "g_variant_unref", gio.variant_unref) &&
            resolve(library, "g_object_unref", gio.object_unref) &&
            resolve(library, "g_signal_connect_data", gio.signal_connect_data) &&
            resolve(library, "g_signal_handlers_disconnect_matched", gio.signal_handlers_disconnect_matched) &&
            resolve(library, "g_settings_schema_source_get_default", gio.settings_schema_source_get_default) &&
            resolve(library, "g_settings_schema_source_lookup", gio.settings_schema_source_lookup) &&
            resolve(library, "g_settings_schema_has_key", gio.settings_schema_has_key) &&
            resolve(library, "g_settings_schema_ref", gio.settings_schema_ref) &&
            resolve(library, "g_settings_schema_unref", gio.settings_schema_unref) &&
            resolve(library, "g_settings_new_full", gio.settings_new_full) &&
            resolve(library, "g_settings_get_user_value", gio.settings_get_user_value) &&
            resolve(library, "g_settings_get_string", gio.settings_get_string) &&
            resolve(library, "g_settings_set_string", gio.settings_set_string) &&
            resolve(library, "g_settings_get_strv", gio.settings_get_strv) &&
            resolve(library, "g_settings_set_strv", gio.settings_set_strv) &&
            resolve(library, "g_settings_reset", gio.settings_reset) &&
            resolve(library, "g_settings_sync", gio.settings_sync);
        if (!complete)
            return nullptr;
        return &gio;
    }();
    return loaded;
}

} // namespace halvane
