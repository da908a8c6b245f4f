#pragma once

#include <QWidget>

namespace halvane {

class ShortcutRecorder;

// The shortcut field of the Hotkeys tab: shows the shortcut; a click (or Space or Return while focused) starts
// capture, and while capturing every key press in Halvane's windows goes to the recorder and nowhere else.
class HotKeyCaptureField final : public QWidget {
    Q_OBJECT
public:
    explicit HotKeyCaptureField(ShortcutRecorder &recorder, QWidget *parent = nullptr);
    ~HotKeyCaptureField() override;

    QString shownText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void captureChanged(bool capturing);

    ShortcutRecorder &m_recorder;
    bool m_filtering = false;
};

} // namespace halvane
