/*
 * Supplies the analysing screen's four messages from one static list and picks one by level, so
 * any level maps to a message.
 */
#include "ui/main_window/main_window_analyzing_rules.h"

#include <algorithm>

namespace halvane {

const QStringList &MainWindowAnalyzingRules::depthMessages() {
    static const QStringList messages{QStringLiteral("Scanning your apps..."), QStringLiteral("Diving deeper..."),
                                      QStringLiteral("Curating your workspace..."),
                                      QStringLiteral("Setting your focus...")};
    return messages;
}

QString MainWindowAnalyzingRules::message(int depthLevel) {
    const QStringList &messages = depthMessages();
    // Clamping maps -1 to the first message and 7 to "Setting your focus...", so callers need not
    // check the range.
    return messages.at(std::clamp<qsizetype>(depthLevel, 0, messages.size() - 1));
}

} // namespace halvane
