#pragma once

#include "session/dive_mode.h"
#include "ui/common/counted_text.h"

#include <QList>
#include <QString>

namespace halvane {

// The anchor entry screen's fixed choices and mode badges.
class DiveStartRules {
public:
    struct Option {
        QString text;
        qint64 value = 0;
    };
    static const QList<Option> &workOptions();
    static const QList<Option> &breakOptions();
    static const QList<Option> &cycleOptions();
    // The index of `value` among the options, or -1 when the value is none of them.
    static int indexOf(const QList<Option> &options, qint64 value);

    // "25m session", or "∞" for an open-ended mode.
    static QString durationBadgeText(const DiveMode &mode);
    static QString tabsBadgeText(const DiveMode &mode) {
        return countedText(mode.tabLimit, QStringLiteral("tab"), QStringLiteral("tabs"));
    }
};

} // namespace halvane
