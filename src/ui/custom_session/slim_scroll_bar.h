#pragma once

#include <QScrollBar>

namespace halvane {

// A quiet vertical scroll indicator: only the handle, as a thin capsule in the text colour at low opacity (stronger
// under the pointer), with the base style's geometry for dragging and paging, so it behaves like any scroll bar.
class SlimScrollBar final : public QScrollBar {
    Q_OBJECT
public:
    static constexpr int thickness = 10;

    explicit SlimScrollBar(QWidget *parent = nullptr);

    QRect handleRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hovered = false;
};

} // namespace halvane
