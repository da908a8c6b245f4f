#pragma once

#include "session/session_state.h"
#include "ui/common/sound_control.h"
#include "ui/popover/popover_tone.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace halvane {

// Everything the running-dive screen shows, worked out from the session at one instant. Built once a second; the
// screen only copies these values into its widgets.
class ActiveDiveRules {
public:
    enum class Dot { done, current, ahead };

    struct Tank {
        double progress = 1; // air left
        QString timeText;
        bool isOnBreak = false;
        bool operator==(const Tank &) const = default;
    };

    ActiveDiveRules(const SessionState &session, const QDateTime &now);

    bool pomodoroOn() const { return m_session.pomodoroConfig.isEnabled; }
    bool onBreak() const { return pomodoroOn() && m_session.isOnBreak; }

    // Green while on a break, otherwise the mode's accent.
    PopoverTone accentTone() const { return onBreak() ? PopoverTone::green : PopoverTone::modeAccent; }
    QString headerIcon() const;
    bool headerBreathes() const { return onBreak(); }
    QString title() const;
    // The second header line; the depth's display name without pomodoro, given by the caller.
    QString subtitle(const QString &depthName) const;

    Tank tank() const;
    // The cycle bar with pomodoro on, the overall bar without; none when its fraction is absent.
    std::optional<double> progressBar() const;
    // One dot per cycle, in order; none when pomodoro is off or fewer than one cycle is set.
    QList<Dot> cycleDots() const;

    bool anchorLabelBreathes() const { return !onBreak(); }
    double anchorOpacity() const { return onBreak() ? 0.5 : 1.0; }
    bool showsBreakHint() const { return onBreak(); }
    QString blockedValue() const { return QString::number(m_session.distractionAttempts); }
    QString elapsedValue() const { return m_session.elapsedFormatted(m_now); }

    // An abyss dive cannot be ended early from the popover.
    bool canSurface() const { return m_session.mode.depth != DepthLevel::abyss; }
    PopoverTone surfaceTone() const { return canSurface() ? PopoverTone::orange : PopoverTone::gray; }

    static QString soundIcon(bool playing) {
        return SoundControl::symbol(playing ? SoundControl::State::playing : SoundControl::State::off);
    }
    static PopoverTone soundTone(bool playing) { return playing ? PopoverTone::cyan : PopoverTone::secondary; }

private:
    SessionState m_session;
    QDateTime m_now;
};

} // namespace halvane
