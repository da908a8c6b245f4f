#pragma once

#include <QColor>
#include <QWidget>

namespace halvane {

class ElidedLabel;
class PlainButton;
class SymbolView;

// A toggle chip for one quick-block site group: its symbol and name, and a check mark at the right edge that shows
// the selection in the accent colour. Takes the full width its grid cell offers; a tap anywhere toggles it.
class QuickBlockChip final : public QWidget {
    Q_OBJECT
public:
    QuickBlockChip(const QString &name, const QString &icon, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected, const QColor &accent);
    PlainButton *button() const { return m_button; }
    QString checkSymbol() const;

Q_SIGNALS:
    void toggled();

private:
    QString m_name;
    PlainButton *m_button;
    SymbolView *m_icon;
    ElidedLabel *m_label;
    SymbolView *m_check;
    bool m_selected = false;
};

} // namespace halvane
