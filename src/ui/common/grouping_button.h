#pragma once

#include "session/website_grouping.h"

#include <QWidget>

#include <functional>

namespace halvane {

class ElidedLabel;
class HoverFeedback;
class PlainButton;
class SymbolView;

// The chip of one website grouping: "checkmark.circle.fill" or "circle", the name, and for a custom grouping the
// purple "person.fill" marker; orange on an orange 20 % fill with an orange outline when active, secondary on the
// primary colour at 5 % otherwise. With `onDelete`, a red "xmark.circle.fill" grows in beside the chip while the
// pointer is over the row (0.15 s ease-in-out) and shrinks away when it leaves.
class GroupingButton final : public QWidget {
    Q_OBJECT
public:
    GroupingButton(const WebsiteGrouping &grouping, bool isActive, std::function<void()> onToggle,
                   std::function<void()> onDelete = {}, QWidget *parent = nullptr);

    const WebsiteGrouping &grouping() const { return m_grouping; }
    bool isActive() const { return m_active; }
    // The owner passes the active test's answer afresh whenever its blocked domains change.
    void setActive(bool active);

    bool isHovered() const;
    // The row's hover state (tests and the gallery set it directly).
    HoverFeedback *hover() const { return m_hover; }
    bool hasDeleteControl() const { return static_cast<bool>(m_onDelete); }
    // Whether the delete control is (or is becoming) visible.
    bool isDeleteShown() const;
    QColor foregroundColor() const;

    PlainButton *chip() const { return m_chip; }
    PlainButton *deleteButton() const { return m_delete; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refreshLook();
    void showDelete(bool shown);

    WebsiteGrouping m_grouping;
    bool m_active;
    std::function<void()> m_onToggle;
    std::function<void()> m_onDelete;
    HoverFeedback *m_hover;
    PlainButton *m_chip;
    SymbolView *m_check;
    ElidedLabel *m_name;
    SymbolView *m_custom = nullptr;
    PlainButton *m_delete = nullptr;
    SymbolView *m_deleteSymbol = nullptr;
    bool m_deleteShown = false;
};

} // namespace halvane
