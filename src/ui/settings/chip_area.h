#pragma once

#include <QScrollArea>

namespace halvane {

class FlowLayout;

// The chips of a Blocking tab list: a wrapping row layout (spacing 6) in a vertically scrolling area that grows
// with its chips up to a height limit and scrolls beyond it.
class ChipArea final : public QScrollArea {
    Q_OBJECT
public:
    ChipArea(int maximumHeight, QWidget *parent = nullptr);

    FlowLayout *flow() const { return m_flow; }
    // Removes every chip.
    void clear();
    void addChip(QWidget *chip);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int contentHeight() const;

    int m_maximumHeight;
    FlowLayout *m_flow;
};

} // namespace halvane
