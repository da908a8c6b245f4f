#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace halvane {

class ElidedLabel;
class SymbolView;

// A small statistic cell: the symbol in the secondary colour beside the value (subheadline, medium) over the label
// (caption 2, secondary). The symbol wiggles each time `wiggleTrigger` changes; none counts as 0.
class StatBadge final : public QWidget {
    Q_OBJECT
public:
    StatBadge(const QString &icon, const QString &value, const QString &label,
              std::optional<int> wiggleTrigger = std::nullopt, QWidget *parent = nullptr);

    void setValue(const QString &value);
    void setLabel(const QString &label);
    void setWiggleTrigger(std::optional<int> trigger);
    // The badge lies straight on its ancestors' plain backgrounds: its texts repaint alone (ElidedLabel's).
    void setDrawsBackdrop(bool on);

    QString value() const;
    QString label() const;
    SymbolView *symbolView() const { return m_symbol; }

private:
    SymbolView *m_symbol;
    ElidedLabel *m_value;
    ElidedLabel *m_label;
};

} // namespace halvane
