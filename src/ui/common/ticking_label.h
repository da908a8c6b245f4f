#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

class QLabel;

namespace halvane {

// A line of plain text that changes often but seldom changes its size, such as a time counting down: a QLabel in
// every respect the layout and the eye can tell, held in a box of its own. A new text the size of the last repaints
// the label without laying the window out again (a label's new text alone has every layout above it work again).
class TickingLabel final : public QWidget {
    Q_OBJECT
public:
    explicit TickingLabel(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    // The label inside, for its font, colour and alignment.
    QLabel *label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void measure();

    QLabel *m_label;
    QSize m_hint;
    QFont m_measuredFont; // the label's font when its size was last taken
};

} // namespace halvane
