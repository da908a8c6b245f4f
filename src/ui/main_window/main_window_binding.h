#pragma once

#include <functional>
#include <memory>

namespace halvane {

// A two-way binding to a value its caller owns: screens read through `get` and write through `set`, so every edit
// lands in the caller's state at once and the caller reads its own state afterwards.
template <typename T> struct Binding {
    std::function<T()> get;
    std::function<void(const T &)> set;

    // A binding to a value the binding keeps itself (previews, tests, the gallery).
    static Binding held(T initial) {
        auto value = std::make_shared<T>(std::move(initial));
        return Binding{[value] { return *value; }, [value](const T &next) { *value = next; }};
    }
};

} // namespace halvane
