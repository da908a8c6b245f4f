#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace halvane {

class Chip;

// One blocked site in the editor: the domain and a remove cross on an orange capsule (grey, saying why, for an entry
// that blocks nothing). The cross is always there and always works; it brightens under the pointer. Only the cross
// reacts.
class BlockedDomainChip {
public:
    static Chip *create(const QString &domain, std::function<void()> onRemove, QWidget *parent = nullptr);
};

} // namespace halvane
