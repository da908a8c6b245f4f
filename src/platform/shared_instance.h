#pragma once

#include <QtGlobal>

#include <typeinfo>

namespace halvane {

// The one application-wide instance of T, built by the application at start-up over the real platform and handed
// in with setShared(). Tests build their own instances and never touch this.
template <typename T> class SharedInstance {
public:
    static T &shared() {
        if (!s_instance)
            qFatal("%s::shared() used before the application set it", typeid(T).name());
        return *s_instance;
    }
    static bool hasShared() { return s_instance != nullptr; }
    static void setShared(T *instance) { s_instance = instance; }

private:
    static inline T *s_instance = nullptr;
};

} // namespace halvane
