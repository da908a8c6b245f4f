/*
 * Holds the anchor entry's fixed picker choices and the duration badge text. Each list of labelled
 * values is built once, on first use, and is then returned by reference.
 */
#include "ui/popover/dive_start_rules.h"

namespace halvane {

const QList<DiveStartRules::Option> &DiveStartRules::workOptions() {
    static const QList<Option> options{
        {QStringLiteral("25m"), 25}, {QStringLiteral("45m"), 45}, {QStringLiteral("60m"), 60}};
    return options;
}

const QList<DiveStartRules::Option> &DiveStartRules::breakOptions() {
    static const QList<Option> options{
        {QStringLiteral("5m"), 5}, {QStringLiteral("10m"), 10}, {QStringLiteral("15m"), 15}};
    return options;
}

const QList<DiveStartRules::Option> &DiveStartRules::cycleOptions() {
    static const QList<Option> options{{QStringLiteral("2"), 2}, {QStringLiteral("3"), 3}, {QStringLiteral("4"), 4}};
    return options;
}

// A linear search by value, so with a repeated value the first index wins. A value that is none of
// the options gives -1.
int DiveStartRules::indexOf(const QList<Option> &options, qint64 value) {
    for (int i = 0; i < options.size(); ++i) {
        if (options[i].value == value)
            return i;
    }
    return -1;
}

QString DiveStartRules::durationBadgeText(const DiveMode &mode) {
    // Zero or fewer minutes mean an open-ended mode: 0 gives "∞", and 25 gives "25m session".
    return mode.durationMinutes <= 0 ? QStringLiteral("∞") : QStringLiteral("%1m session").arg(mode.durationMinutes);
}

} // namespace halvane
