#pragma once

#include "session/session_state.h"
#include "ui/common/sound_control.h"

#include <QDateTime>
#include <QString>

namespace halvane {

// What the running-dive screen shows of a session at one instant.
struct MainWindowActiveDiveDisplay {
    double oxygenLevel = 1.0; // 1 = full tank
    QString timeText;
    bool isOnBreak = false; // only with pomodoro on
    QString titleLine;
    QString subtitleLine;
    bool showsBreakHint = false;
    bool anchorBreathes = true;
    double anchorOpacity = 1.0;
    bool canSurface = true;
    QString elapsedText;
    bool operator==(const MainWindowActiveDiveDisplay &) const = default;
};

class MainWindowActiveDiveRules {
public:
    static MainWindowActiveDiveDisplay display(const SessionState &session, const QDateTime &now);
    static QString soundSymbol(bool isAudioPlaying) {
        return SoundControl::symbol(isAudioPlaying ? SoundControl::State::playing : SoundControl::State::off);
    }
    static QString breakHint() { return QStringLiteral("Step away, stretch, hydrate"); }
};

} // namespace halvane
