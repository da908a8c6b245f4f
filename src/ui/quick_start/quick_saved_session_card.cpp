/*
 * Builds the clickable card for one saved DiveMode, keeping its own copy of the session, and
 * formats the card's detail texts. The card is an outer layout around one PlainButton; inside the
 * button sit a cyan badge with the session symbol, a column with the name and a detail row, and a
 * play symbol. The button's hover feedback drives refreshHover, which shows or hides the play
 * symbol, and a click is re-emitted as selected() for the owner to start the session.
 */
#include "ui/quick_start/quick_saved_session_card.h"

#include "blocking/blocked_host_matcher.h"

#include "ui/common/card.h"
#include "ui/common/elided_label.h"
#include "ui/common/hover_feedback.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvane {

QString QuickSavedSessionCard::durationText(const DiveMode &session) {
    return QStringLiteral("%1m").arg(session.durationMinutes);
}

std::optional<QString> QuickSavedSessionCard::blockedText(const DiveMode &session) {
    // Applications count one each, while domains count as BlockedHostMatcher::appliedCount reports
    // them, not as the list's length: for 2 apps and domains counted as 3 the text is "5 blocked".
    const qsizetype count = session.blockedAppBundleIDs.size() + BlockedHostMatcher::appliedCount(session.blockedDomains);
    // Zero gives nullopt, and then the constructor adds neither the bullet nor a count.
    if (count == 0)
        return std::nullopt;
    return QStringLiteral("%1 blocked").arg(count);
}

QuickSavedSessionCard::QuickSavedSessionCard(const DiveMode &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_button(new PlainButton(this)) {
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Buttons default to their full width as a minimum; these give way to the layout (long names elide).
    m_button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    outer->addWidget(m_button);
    auto *row = new QHBoxLayout(m_button);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);

    const QColor cyan = theme::cyan(this);
    auto *badge = new Card(theme::withAlpha(cyan, 0.15), 6);
    badge->setFixedSize(24, 24);
    auto *badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new SymbolView(session.icon, cyan, 12), 0, Qt::AlignCenter);
    row->addWidget(badge, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *name = new ElidedLabel(session.name, theme::TextStyle::caption);
    name->setTextStyle(theme::TextStyle::caption, QFont::Medium);
    column->addWidget(name);
    auto *details = new QHBoxLayout;
    details->setSpacing(4);
    const auto detail = [this, details](const QString &text) {
        auto *label = new ElidedLabel(text);
        label->setFont(theme::font(theme::TextStyle::caption2));
        label->setHierarchy(theme::Hierarchy::tertiary);
        // Each detail keeps its full natural width as a minimum so these short texts are never
        // elided; the stretch added after them takes the spare room.
        label->setMinimumWidth(label->sizeHint().width());
        details->addWidget(label);
        // Kept in m_details so detailTexts() can read the row back in the order it was built.
        m_details.append(label);
    };
    detail(durationText(session));
    if (const auto blocked = blockedText(session)) {
        detail(QStringLiteral("•"));
        detail(*blocked);
    }
    details->addStretch(1);
    column->addLayout(details);
    row->addLayout(column, 1);

    m_play = new SymbolView(QStringLiteral("play.fill"), cyan, 10);
    row->addWidget(m_play, 0, Qt::AlignVCenter);

    m_button->setCardLook({theme::withAlpha(Qt::white, 0.05), theme::withAlpha(Qt::white, 0.1)},
                          {theme::withAlpha(cyan, 0.15), theme::withAlpha(cyan, 0.4)}, 8);
    m_button->setAccessibleName(session.name);
    connect(m_button->hover(), &HoverFeedback::hoveredChanged, this, &QuickSavedSessionCard::refreshHover);
    connect(m_button, &QAbstractButton::clicked, this, &QuickSavedSessionCard::selected);
    // Called once with false so the play symbol starts transparent before any hover signal
    // arrives.
    refreshHover(false);
}

void QuickSavedSessionCard::refreshHover(bool hovered) {
    // Kept in the layout while hidden, so the name does not move when it appears.
    m_play->setSymbolOpacity(hovered ? 1.0 : 0.0);
}

bool QuickSavedSessionCard::isHovered() const {
    return m_button->isHovered();
}

bool QuickSavedSessionCard::showsPlaySymbol() const {
    // Reads back the opacity refreshHover set: true only while it is above zero.
    return m_play->symbolOpacity() > 0;
}

QStringList QuickSavedSessionCard::detailTexts() const {
    QStringList texts;
    for (const ElidedLabel *label : m_details)
        texts.append(label->text());
    return texts;
}

} // namespace halvane
