#pragma once

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

namespace halvane {

class HoverFeedback;

// One tab of the checklist window's strip: the current checklist or an archived one, with its count, a close button
// on archived tabs while selected or hovered, and drag and drop to merge one checklist into another. Only archived
// tabs can be dragged; drops are taken only from this application's own tabs.
class SessionTab final : public QWidget {
    Q_OBJECT

public:
    struct Model {
        std::optional<QUuid> sessionId;
        QString name;
        bool isSelected = false;
        bool isCurrent = false;
        qint64 taskCount = 0;
        bool closable = false;
    };
    struct Actions {
        std::function<void()> onSelect;
        std::function<void()> onClose;
        // The dropped text items and whether they came from one of this application's tabs; true when taken.
        std::function<bool(const QStringList &items, bool fromOwnTab)> onDrop;
    };

    SessionTab(Model model, Actions actions, QWidget *parent = nullptr);

    const Model &model() const { return m_model; }
    void setModel(const Model &model);
    bool isHovering() const;
    bool isDragTarget() const { return m_isDragTarget; }
    bool showsCloseButton() const;
    QRect closeRect() const;
    HoverFeedback *hover() const { return m_hover; }
    // A tab is being dragged: tabs removed meanwhile must outlive the drag (the source is one of them).
    static bool isDragging();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void dragEnded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QString shownName() const;
    void describe();
    QFont nameFont() const;
    void setDragTarget(bool on);

    Model m_model;
    Actions m_actions;
    HoverFeedback *m_hover;
    bool m_isDragTarget = false;
    std::optional<QPoint> m_pressAt;
};

} // namespace halvane
