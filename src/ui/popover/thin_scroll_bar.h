#pragma once

#include <QScrollBar>

class QAbstractScrollArea;

namespace halvane {

// A slim vertical scroll indicator for the popover's small scrolling areas: a capsule where the style puts the
// handle, on a clear track, no arrows drawn. Dragging and clicking behave as the style says.
class ThinScrollBar final : public QScrollBar {
    Q_OBJECT
public:
    explicit ThinScrollBar(QWidget *parent = nullptr);
    // Gives `area` one as its vertical scroll bar.
    static void install(QAbstractScrollArea *area);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace halvane
