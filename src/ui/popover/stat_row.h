#pragma once

#include <QColor>
#include <QWidget>

namespace halvane {

class ElidedLabel;
class SymbolView;

// One statistics row of the summary: symbol, label and value. It waits hidden, shifted 20 to the right, until
// `setShowAnimation(true)`, then springs into place after its own delay.
class StatRow final : public QWidget {
    Q_OBJECT
public:
    StatRow(const QString &icon, const QColor &iconColor, const QString &label, const QString &value,
            bool showAnimation, double delay, QWidget *parent = nullptr);

    bool showAnimation() const { return m_show; }
    void setShowAnimation(bool show);
    QString label() const;
    QString value() const;
    SymbolView *symbolView() const { return m_symbol; }

private:
    SymbolView *m_symbol;
    ElidedLabel *m_label;
    ElidedLabel *m_value;
    bool m_show;
    double m_delay;
};

} // namespace halvane
