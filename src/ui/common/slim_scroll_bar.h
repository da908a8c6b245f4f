#pragma once

#include <QScrollBar>

class QAbstractScrollArea;

namespace halvane {

// A quiet scroll indicator: only the handle, as a thin capsule in the text colour at low opacity (stronger under the
// pointer or while dragged), with the base style's geometry for dragging and paging, so it behaves like any scroll
// bar. Vertical for the screens' columns; horizontal for the rows of cards that scroll sideways, so the user sees that
// there is more.
class SlimScrollBar final : public QScrollBar {
    Q_OBJECT
public:
    // The bar's width; the capsule's width and opacity at rest and while hovered or dragged.
    struct Look {
        int thickness;
        qreal width;
        qreal activeWidth;
        qreal opacity;
        qreal activeOpacity;
    };
    static constexpr Look formLook{10, 5, 7, 0.28, 0.45};  // the custom session form
    static constexpr Look popoverLook{8, 5, 5, 0.3, 0.45}; // the popover's small scrolling areas
    static constexpr Look windowLook{8, 4, 4, 0.2, 0.35};  // the main window's screens

    explicit SlimScrollBar(Look look = formLook, QWidget *parent = nullptr, Qt::Orientation orientation = Qt::Vertical);
    // Gives `area` one as its vertical scroll bar. A scroll area that has one keeps a control the keyboard moves to
    // in view (FocusInView).
    static SlimScrollBar *install(QAbstractScrollArea *area, Look look);
    // Gives `area` one as its horizontal scroll bar: its room is kept below the content, and the handle shows while the
    // content is wider than the area.
    static SlimScrollBar *installHorizontal(QAbstractScrollArea *area, Look look);

    QRect handleRect() const;
    bool isActive() const { return m_hovered || isSliderDown(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Look m_look;
    bool m_hovered = false;
};

} // namespace halvane
