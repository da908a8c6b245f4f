/*
 * Shows the flow's saved sessions under a clickable header and keeps the view in step with
 * QuickStartFlow through two of its signals. savedSessionsChanged runs rebuild, which replaces
 * every card, refreshes the count and tells the owner to re-chain Tab; showingSavedSessionsChanged
 * runs refreshExpanded, which flips the chevron and the grid's visibility. The header only asks
 * the flow to toggle, so the expanded state lives in the flow, and this widget reflects it once
 * the flow's signal comes back. A card's click starts its session through the flow.
 */
#include "ui/quick_start/quick_saved_sessions_section.h"

#include "ui/common/elided_label.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"
#include "ui/quick_start/quick_saved_session_card.h"
#include "ui/quick_start/quick_start_flow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvane {

QuickSavedSessionsSection::QuickSavedSessionsSection(QuickStartFlow &flow, QWidget *parent)
    : QWidget(parent), m_flow(flow), m_header(new PlainButton(this)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_header->setObjectName(QStringLiteral("savedSessionsHeader"));
    m_header->setAccessibleName(QStringLiteral("Saved Sessions"));
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const qreal caption = theme::pixelSize(theme::TextStyle::caption);
    row->addWidget(new SymbolView(QStringLiteral("bookmark.fill"), theme::SystemColor::cyan, caption));
    auto *title = new ElidedLabel(QStringLiteral("Saved Sessions"), theme::TextStyle::subheadline);
    title->setTextStyle(theme::TextStyle::subheadline, QFont::Medium);
    title->setHierarchy(theme::Hierarchy::secondary);
    title->setMinimumWidth(title->sizeHint().width());
    row->addWidget(title);
    m_count = new ElidedLabel(QString(), theme::TextStyle::caption);
    m_count->setHierarchy(theme::Hierarchy::tertiary);
    row->addWidget(m_count);
    row->addStretch(1);
    m_chevron = new SymbolView(QStringLiteral("chevron.up"), QColor(), caption);
    m_chevron->setHierarchy(theme::Hierarchy::tertiary);
    row->addWidget(m_chevron);
    connect(m_header, &QAbstractButton::clicked, this, [this] { m_flow.toggleSavedSessions(); });
    column->addWidget(m_header);

    m_grid = new QWidget;
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    m_gridLayout->setHorizontalSpacing(8);
    m_gridLayout->setVerticalSpacing(8);
    // Equal stretch on both columns gives the two cards of a row the same width.
    m_gridLayout->setColumnStretch(0, 1);
    m_gridLayout->setColumnStretch(1, 1);
    column->addWidget(m_grid);

    connect(&m_flow, &QuickStartFlow::savedSessionsChanged, this, &QuickSavedSessionsSection::rebuild);
    connect(&m_flow, &QuickStartFlow::showingSavedSessionsChanged, this, &QuickSavedSessionsSection::refreshExpanded);
    // Run once here so the grid, count and chevron match what the flow already holds before any
    // signal arrives.
    rebuild();
}

void QuickSavedSessionsSection::rebuild() {
    // Deleting the old cards also takes them out of the grid layout, so the new cards fill the
    // same cells from the start.
    qDeleteAll(m_cards);
    m_cards.clear();
    const QList<DiveMode> &sessions = m_flow.savedSessions();
    for (int i = 0; i < sessions.size(); ++i) {
        auto *card = new QuickSavedSessionCard(sessions[i], m_grid);
        // The lambda captures a copy, not a reference into the flow's list, so it does not depend
        // on that list staying unchanged after this rebuild.
        const DiveMode session = sessions[i];
        connect(card, &QuickSavedSessionCard::selected, this, [this, session] { m_flow.startSavedSession(session); });
        // Two per row in stored order: session 0 goes to (0,0), 1 to (0,1), 2 to (1,0).
        m_gridLayout->addWidget(card, i / 2, i % 2);
        m_cards.append(card);
    }
    m_count->setText(countText());
    // The count keeps its full width as a minimum so a text like "(12)" is not elided.
    m_count->setMinimumWidth(m_count->sizeHint().width());
    refreshExpanded();
    emit tabStopsChanged();
}

QList<QWidget *> QuickSavedSessionsSection::tabStops() const {
    // The header comes first even when there are no cards, so the list is never empty.
    QList<QWidget *> stops{m_header};
    for (QuickSavedSessionCard *card : m_cards)
        stops.append(card->button());
    return stops;
}

void QuickSavedSessionsSection::refreshExpanded() {
    const bool shown = m_flow.showingSavedSessions();
    m_chevron->setSymbol(shown ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    m_grid->setVisible(shown);
}

QString QuickSavedSessionsSection::countText() const {
    return QStringLiteral("(%1)").arg(m_flow.savedSessions().size());
}

QString QuickSavedSessionsSection::chevronSymbol() const {
    return m_chevron->symbol();
}

bool QuickSavedSessionsSection::isGridShown() const {
    // isHidden, not isVisible: it reports the section's own choice even while the panel around it
    // is not shown.
    return !m_grid->isHidden();
}

} // namespace halvane
