#pragma once

#include "platform/login_items.h"

namespace halvane::test {

// The login items a test lists.
class InMemoryLoginItems final : public LoginItems {
public:
    QList<Item> loginItems() const override {
        ++reads;
        return items;
    }

    QList<Item> items;
    mutable int reads = 0;
};

} // namespace halvane::test
