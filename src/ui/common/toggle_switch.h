#pragma once

#include "ui/common/focus_ring.h"
#include "ui/common/kit_button.h"

#include <QAbstractButton>
#include <QColor>

namespace halvane {

// The on/off switch of the forms: a painted track with a sliding knob, tinted when on (the palette's highlight by
// default). Checkable; `toggled(bool)` reports changes. The knob slides through Motion.
class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal knobPosition READ knobPosition WRITE setKnobPosition)
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);

    void setTint(const QColor &tint);
    // A named colour in the variant of the switch's appearance whenever it draws.
    void setTint(theme::SystemColor tint);
    QColor tint() const;
    void setControlSize(ControlSize size);

    // 0 = off, 1 = on; between while sliding.
    qreal knobPosition() const { return m_knob; }
    void setKnobPosition(qreal position);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void slideToState();

    QColor m_tint;
    std::optional<theme::SystemColor> m_namedTint;
    ControlSize m_size = ControlSize::regular;
    qreal m_knob = 0;
    FocusRing m_ring;
};

} // namespace halvane
