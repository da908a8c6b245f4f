/*
 * Decides whether one blocked-site entry takes effect and styles its chip to match.
 * notAppliedReason asks BlockedHostMatcher and builds a sentence when the entry blocks nothing.
 * style turns that reason into orange or grey colours and, only for a non-empty reason, rewrites
 * the chip's text, leading symbol, tooltip and accessible description.
 */
#include "ui/common/site_chip.h"

#include "blocking/blocked_host_matcher.h"
#include "session/typed_text.h"
#include "ui/common/chip.h"
#include "ui/common/theme.h"

namespace halvane::site_chip {

QString notAppliedReason(const QString &entry) {
    if (BlockedHostMatcher::isApplied(entry))
        return {};
    // "*." or "www." leave no name at all; quoting the empty rest would say nothing.
    QString site = typed::domain(entry);
    if (BlockedHostMatcher::siteKey(entry).isEmpty() || site.isEmpty())
        return QStringLiteral("Not applied: \u201C%1\u201D names no site.").arg(entry);
    if (site.startsWith(QLatin1String("www.")))
        site = site.mid(4);
    return QStringLiteral("Not applied: \u201C%1\u201D is an ending many sites share, not one site.").arg(site);
}

void style(Chip *chip, const QString &entry, qreal fillOpacity, qreal symbolSize) {
    const QString reason = notAppliedReason(entry);
    const theme::SystemColor name = reason.isEmpty() ? theme::SystemColor::orange : theme::SystemColor::gray;
    // The colours are worked out inside followAppearance so they are recomputed when the
    // appearance changes. The lambda holds the chosen colour name and fillOpacity by value, not
    // the reason.
    theme::followAppearance(chip, [chip, name, fillOpacity] {
        const QColor color = theme::color(name, chip);
        chip->setColors(color, theme::withAlpha(color, fillOpacity));
    });
    if (reason.isEmpty())
        return;
    chip->setText(QStringLiteral("%1 \u00B7 not applied").arg(entry));
    chip->setLeadingSymbol(QStringLiteral("exclamationmark.triangle.fill"), symbolSize);
    chip->setToolTip(reason);
    chip->setAccessibleDescription(reason);
}

} // namespace halvane::site_chip
