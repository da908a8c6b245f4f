/*
 * Static helpers for the dive start screen: picker option lists, rebuilt on each call, and the
 * texts for the badges. optionText maps a stored value back to the text its picker shows.
 */
#include "ui/main_window/main_window_dive_start_rules.h"

#include "session/depth_level.h"

namespace halvane {

namespace {

// Keeps the given order: {25, 45} gives (25, "25 min") and (45, "45 min").
QList<MainWindowDiveStartRules::Option> minuteOptions(std::initializer_list<qint64> values) {
    QList<MainWindowDiveStartRules::Option> options;
    for (const qint64 value : values)
        options.append({value, QStringLiteral("%1 min").arg(value)});
    return options;
}

} // namespace

QList<MainWindowDiveStartRules::Option> MainWindowDiveStartRules::workOptions() {
    return minuteOptions({25, 45, 60, 90});
}

QList<MainWindowDiveStartRules::Option> MainWindowDiveStartRules::breakOptions() {
    return minuteOptions({5, 10, 15, 20});
}

QList<MainWindowDiveStartRules::Option> MainWindowDiveStartRules::cycleOptions() {
    QList<Option> options;
    for (qint64 cycles = 2; cycles <= 6; ++cycles)
        options.append({cycles, QString::number(cycles)});
    return options;
}

// Matches the value exactly. A value that is not offered, such as 30 work minutes, still gets text
// built the same way: "30 min", or "7" for cycles.
QString MainWindowDiveStartRules::optionText(const QList<Option> &options, qint64 value, bool minutes) {
    for (const Option &option : options)
        if (option.value == value)
            return option.text;
    return minutes ? QStringLiteral("%1 min").arg(value) : QString::number(value);
}

// Zero and negative durations both read "Flexible"; 50 reads "50m session".
QString MainWindowDiveStartRules::durationBadge(const DiveMode &mode) {
    return mode.durationMinutes < 1 ? QStringLiteral("Flexible")
                                    : QStringLiteral("%1m session").arg(mode.durationMinutes);
}

QString MainWindowDiveStartRules::depthBadge(const DiveMode &mode) {
    return displayName(mode.depth);
}

} // namespace halvane
