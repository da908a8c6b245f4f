#pragma once

#include <QPlainTextEdit>

namespace halvane {

// The panel's goal: plain text that wraps and grows from 2 to 3 lines (then scrolls), on a transparent background.
// Return submits the panel; Shift+Return starts a new line.
class GoalField final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit GoalField(const QString &placeholder, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int heightForLines(int lines) const;
    void fitToText();
};

} // namespace halvane
