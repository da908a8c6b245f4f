#pragma once

#include <QFont>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;

namespace halvane {

class CharacterCells;
class TextLine;

// A line of plain text that changes often but seldom changes its size, such as a time counting down: a QLabel in
// every respect the layout and the eye can tell. The label inside sizes the box and holds its font, colour and
// alignment, but is never shown: the box draws the text as the label would. A new text the size of the last repaints
// only the characters that changed, without laying the window out again (a label's new text alone has every layout
// above it work again, and the whole label drawn).
class TickingLabel final : public QWidget {
    Q_OBJECT
public:
    explicit TickingLabel(QWidget *parent = nullptr);
    ~TickingLabel() override;

    QString text() const;
    void setText(const QString &text);
    // The label inside, for its font, colour and alignment (set before the box shows).
    QLabel *label() const { return m_label; }

    // The box lies straight on its ancestors' plain backgrounds: it draws what lies under its text itself, so a tick
    // repaints the box alone (see backdrop::paintUnder).
    void setDrawsBackdrop(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void measure();
    // Where the characters that differ between two texts of the same size are drawn; the whole box when unknown.
    QRect changeOf(const QString &from, const QString &to);

    QLabel *m_label;
    QSize m_hint;
    QFont m_measuredFont; // the label's font when its size was last taken
    bool m_fixedPitch = false;
    std::unique_ptr<TextLine> m_line;
    std::unique_ptr<CharacterCells> m_cells;
};

} // namespace halvane
