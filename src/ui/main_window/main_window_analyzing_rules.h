#pragma once

#include <QString>
#include <QStringList>

namespace halvane {

// The analysing screen's message sequence: four messages and a four-bar gauge that advance on a fixed schedule.
class MainWindowAnalyzingRules {
public:
    static constexpr int levels = 4;
    // Seconds after the screen shows at which the level becomes 0, 1, 2 and 3.
    static constexpr double stepSeconds = 0.5;
    static const QStringList &depthMessages();
    // The message of a level; past the end the last one.
    static QString message(int depthLevel);
    static bool isBarLit(int bar, int depthLevel) { return bar <= depthLevel; }
    // The task between straight double quotes, as typed.
    static QString quotedTask(const QString &task) { return QLatin1Char('"') + task + QLatin1Char('"'); }
    static QString showLoadingAnimationKey() { return QStringLiteral("showLoadingAnimation"); }
};

} // namespace halvane
