#pragma once

#include "session/dive_mode.h"
#include "ui/common/counted_text.h"

#include <QList>
#include <QString>

namespace halvane {

// The dive start screen's texts and picker options.
class MainWindowDiveStartRules {
public:
    struct Option {
        qint64 value = 0;
        QString text;
    };
    static QList<Option> workOptions();  // 25, 45, 60, 90 as "25 min" ...
    static QList<Option> breakOptions(); // 5, 10, 15, 20 as "5 min" ...
    static QList<Option> cycleOptions(); // 2 to 6 as the bare number
    // The text a picker shows for its value, also for a value it does not offer.
    static QString optionText(const QList<Option> &options, qint64 value, bool minutes);

    // The three badges under the pomodoro box.
    static QString durationBadge(const DiveMode &mode);
    static QString tabsBadge(const DiveMode &mode) {
        return countedText(mode.tabLimit, QStringLiteral("tab"), QStringLiteral("tabs"));
    }
    static QString depthBadge(const DiveMode &mode);

    static QString placeholder() { return QStringLiteral("What's the ONE thing you're focusing on?"); }
};

} // namespace halvane
