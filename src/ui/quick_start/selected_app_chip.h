#pragma once

#include <QColor>
#include <QWidget>

namespace halvane {

class Chip;

// A chosen application in the panel: its name in a capsule of the accent colour and a cross that removes it. Only
// the cross reacts to a tap.
class SelectedAppChip final : public QWidget {
    Q_OBJECT
public:
    SelectedAppChip(const QString &appId, const QString &name, const QColor &accent, QWidget *parent = nullptr);

    const QString &appId() const { return m_appId; }
    Chip *chip() const { return m_chip; }

Q_SIGNALS:
    void removeRequested();

private:
    QString m_appId;
    Chip *m_chip;
};

} // namespace halvane
