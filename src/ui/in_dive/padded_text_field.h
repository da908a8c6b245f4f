#pragma once

#include <QBasicTimer>
#include <QLineEdit>
#include <QPointer>

namespace halvane {

// A text field with room around its text (24 points wider and 16 taller than a plain one) and a cyan caret once it
// has the focus.
class PaddedTextField : public QLineEdit {
    Q_OBJECT

public:
    explicit PaddedTextField(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The plain field's natural size, for comparison.
    QSize baseSizeHint() const { return QLineEdit::sizeHint(); }
    QColor caretColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void restartBlink();

    QBasicTimer m_blink;
    bool m_caretOn = false;
};

} // namespace halvane
