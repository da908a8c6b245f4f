#pragma once

#include "ui/common/focus_ring.h"

#include <QAbstractButton>

#include <functional>

namespace halvane {

class HoverFeedback;

// One application in the allowed or blocked column, painted as one widget (a column may hold hundreds): its whole name,
// wrapped where the column is too narrow. Under the pointer it tints in the colour of the column it would move to and
// shows the arrow that way; a click hands it across.
class MainWindowAppTableRow final : public QAbstractButton {
    Q_OBJECT
public:
    MainWindowAppTableRow(const QString &name, bool isAllowed, std::function<void()> onTap, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    // An app no dive blocks: a green lock at the right, no tint or arrow, and a click does nothing.
    void setLocked(bool locked);
    bool isLocked() const { return m_locked; }
    bool isAllowed() const { return m_isAllowed; }
    QString arrowSymbol() const;
    HoverFeedback *hover() const { return m_hover; }
    bool isHovered() const;
    // The arrow's opacity: 1 under the pointer, 0 otherwise.
    qreal arrowOpacity() const;
    QColor hoverFill() const;
    bool showsFocusRing() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    QString m_name;
    bool m_isAllowed;
    bool m_locked = false;
    HoverFeedback *m_hover;
    FocusRing m_ring;
};

} // namespace halvane
