#pragma once

#include <QWidget>

#include <functional>

namespace halvane {

class PlainButton;
class SymbolView;

// One application in the allowed or blocked column. Under the pointer it tints in the colour of the column it would
// move to and shows the arrow that way; a click hands it across.
class DockAppTableRow final : public QWidget {
    Q_OBJECT
public:
    DockAppTableRow(const QString &name, bool isAllowed, std::function<void()> onTap, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    bool isAllowed() const { return m_isAllowed; }
    PlainButton *button() const { return m_button; }
    SymbolView *arrow() const { return m_arrow; }
    bool isHovered() const;

private:
    QString m_name;
    bool m_isAllowed;
    PlainButton *m_button;
    SymbolView *m_arrow;
};

} // namespace halvane
