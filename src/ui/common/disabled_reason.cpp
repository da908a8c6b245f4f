#include "ui/common/disabled_reason.h"

#include <QVariant>
#include <QWidget>

namespace halvane {

namespace {
constexpr const char *usualToolTip = "halvane_usualToolTip";
constexpr const char *explained = "halvane_explainedDisabled";
} // namespace

void setEnabledOrSayWhy(QWidget *control, bool enabled, const QString &why) {
    if (!control)
        return;
    const bool wasExplained = control->property(explained).toBool();
    control->setEnabled(enabled);
    if (enabled) {
        if (wasExplained) {
            control->setToolTip(control->property(usualToolTip).toString());
            control->setAccessibleDescription(QString());
            control->setProperty(explained, false);
        }
        return;
    }
    // The tooltip it had, for when it is enabled again; screens call this on every tick.
    if (!wasExplained)
        control->setProperty(usualToolTip, control->toolTip());
    control->setToolTip(why);
    control->setAccessibleDescription(why);
    control->setProperty(explained, true);
}

} // namespace halvane
