#pragma once

#include <utility>

namespace halvane {

// Stores a published property's new value. True when it changed, so the caller emits the change signal only then.
template <typename T, typename U> bool assignIfChanged(T &field, U &&value) {
    if (field == value)
        return false;
    field = std::forward<U>(value);
    return true;
}

} // namespace halvane
