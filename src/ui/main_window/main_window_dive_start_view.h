#pragma once

#include "session/dive_mode.h"
#include "session/session_state.h"
#include "ui/main_window/main_window_binding.h"

#include <QWidget>

#include <functional>

class QPlainTextEdit;

namespace halvane {

class InfoBadge;
class KitButton;
class PlainButton;
class ToggleSwitch;

// Between choosing a mode and the analysis: the chosen mode, the anchor field, the pomodoro breaks and the mode's
// facts, then "Review Setup". The anchor and the pomodoro settings belong to the root and are edited through
// bindings; the screen checks nothing and passes every continue on, also with an empty anchor.
class MainWindowDiveStartView final : public QWidget {
    Q_OBJECT
public:
    struct Bindings {
        Binding<QString> anchor;
        Binding<PomodoroConfig> pomodoroConfig;
        Binding<bool> isAnchorFocused;
    };

    MainWindowDiveStartView(const DiveMode &mode, Bindings bindings, std::function<void()> onCancel,
                      std::function<void()> onContinue, QWidget *parent = nullptr);

    const DiveMode &mode() const { return m_mode; }
    QPlainTextEdit *anchorEditor() const { return m_anchor; }
    PlainButton *backButton() const { return m_back; }
    ToggleSwitch *pomodoroSwitch() const { return m_switch; }
    QWidget *pickers() const { return m_pickers; }
    KitButton *workPicker() const { return m_work; }
    KitButton *breakPicker() const { return m_break; }
    KitButton *cyclesPicker() const { return m_cycles; }
    QList<InfoBadge *> badges() const { return m_badges; }
    KitButton *reviewButton() const { return m_review; }

    // The root changed the anchor or the pomodoro settings itself: show them.
    void refreshFromBindings();

    // What a picker's menu does when an option is chosen (the menu itself is the platform's).
    void chooseWorkMinutes(qint64 minutes);
    void chooseBreakMinutes(qint64 minutes);
    void chooseCycles(qint64 cycles);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildAnchor();
    QWidget *buildPomodoro();
    KitButton *buildPicker(QLayout *row, const QString &title);
    void refreshPomodoro();
    void fitAnchorHeight();
    void openMenu(KitButton *picker);

    DiveMode m_mode;
    Bindings m_bindings;
    std::function<void()> m_onCancel;
    std::function<void()> m_onContinue;
    PlainButton *m_back = nullptr;
    QPlainTextEdit *m_anchor = nullptr;
    ToggleSwitch *m_switch = nullptr;
    QWidget *m_pickers = nullptr;
    KitButton *m_work = nullptr;
    KitButton *m_break = nullptr;
    KitButton *m_cycles = nullptr;
    QList<InfoBadge *> m_badges;
    KitButton *m_review = nullptr;
};

} // namespace halvane
