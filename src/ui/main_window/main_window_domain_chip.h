#pragma once

#include <QWidget>

#include <functional>

namespace halvane {

class Chip;

// One blocked domain: orange text on an orange capsule, with a cross that removes it; an entry that blocks nothing
// is grey and says why.
class MainWindowDomainChip final : public QWidget {
    Q_OBJECT
public:
    MainWindowDomainChip(const QString &domain, std::function<void()> onRemove, QWidget *parent = nullptr);

    QString domain() const { return m_domain; }
    Chip *chip() const { return m_chip; }

private:
    QString m_domain;
    Chip *m_chip;
};

} // namespace halvane
