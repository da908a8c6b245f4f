#pragma once

#include "session/dive_mode.h"

#include <QWidget>

class QComboBox;
class QLineEdit;

namespace halvane {

class KitButton;
class PopoverFlow;
class ToggleSwitch;

// The anchor entry: the chosen mode, the anchor field (Return continues), the optional pomodoro breaks, what the
// mode will do, and "Review Setup". Owns nothing: the anchor, the break settings and the field's focus are the
// flow's; the back control and "Review Setup" are the flow's handlers.
class DiveStartView final : public QWidget {
    Q_OBJECT
public:
    DiveStartView(const DiveMode &mode, PopoverFlow &flow, QWidget *parent = nullptr);

    QLineEdit *anchorField() const { return m_anchor; }
    ToggleSwitch *breaksToggle() const { return m_breaks; }
    QComboBox *workPicker() const { return m_work; }
    QComboBox *breakPicker() const { return m_break; }
    QComboBox *cyclesPicker() const { return m_cycles; }
    QWidget *pickersRow() const { return m_pickers; }
    KitButton *backButton() const { return m_back; }
    KitButton *reviewButton() const { return m_review; }
    QStringList badgeTexts() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showPomodoro();
    void pickerChanged();

    DiveMode m_mode;
    PopoverFlow &m_flow;
    KitButton *m_back;
    QLineEdit *m_anchor;
    ToggleSwitch *m_breaks;
    QWidget *m_pickers;
    QComboBox *m_work;
    QComboBox *m_break;
    QComboBox *m_cycles;
    QList<QWidget *> m_badges;
    KitButton *m_review;
};

} // namespace halvane
