/*
 * Shows the engine's state in two plain-text labels, which refresh rebuilds from scratch. It runs
 * whenever the engine reports a session change, a tick or a new pending summary. A running session
 * takes precedence over a pending summary; with neither, a fixed headline shows and the details
 * are emptied.
 */
#include "ui/common/dive_status_view.h"
#include "ui/common/counted_text.h"

#include "platform/clock.h"
#include "session/dive_manager.h"
#include "ui/common/theme.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>

namespace halvane {

namespace {

// Gives each phase its status line; the empty return after the switch is reached only by a value
// outside the enum.
QString phaseText(DivePhase phase) {
    switch (phase) {
    case DivePhase::surface:
        return QStringLiteral("At the surface");
    case DivePhase::submerging:
        return QStringLiteral("Submerging…");
    case DivePhase::submerged:
        return QStringLiteral("Submerged");
    case DivePhase::onBreak:
        return QStringLiteral("On a break");
    case DivePhase::surfacing:
        return QStringLiteral("Surfacing…");
    }
    return {};
}

} // namespace

DiveStatusView::DiveStatusView(DiveManager &engine, QWidget *parent) : QWidget(parent), m_engine(engine) {
    auto *layout = new QVBoxLayout(this);
    m_headline = new QLabel(this);
    m_headline->setFont(theme::systemFont(18, QFont::DemiBold));
    m_details = new QLabel(this);
    m_details->setWordWrap(true);
    // The anchor and blocked names are the user's own text.
    m_headline->setTextFormat(Qt::PlainText);
    m_details->setTextFormat(Qt::PlainText);
    layout->addWidget(m_headline);
    layout->addWidget(m_details);
    layout->addStretch(1);
    connect(&engine, &DiveManager::currentSessionChanged, this, &DiveStatusView::refresh);
    connect(&engine, &DiveManager::ticked, this, &DiveStatusView::refresh);
    connect(&engine, &DiveManager::pendingSessionSummaryChanged, this, &DiveStatusView::refresh);
    // Fills the labels at once, so the view is correct before the engine's first signal.
    refresh();
}

QString DiveStatusView::headline() const {
    return m_headline->text();
}
QString DiveStatusView::details() const {
    return m_details->text();
}

void DiveStatusView::refresh() {
    if (const auto &session = m_engine.currentSession()) {
        // The clock is read once, so the session countdown and the cycle countdown are computed
        // from the same instant.
        const QDateTime now = m_engine.clock().now();
        m_headline->setText(session->mode.name + QStringLiteral(" — ") + session->timeRemainingFormatted(now));
        QStringList lines{phaseText(session->phase)};
        if (!session->anchor.isEmpty())
            lines << QStringLiteral("Anchor: ") + session->anchor;
        // The cycle line appears only when the session's pomodoro config is enabled.
        if (session->pomodoroConfig.isEnabled)
            lines << session->cycleLabel() + QStringLiteral(" · ") + session->cycleTimeRemainingFormatted(now);
        lines << QStringLiteral("Distractions blocked: %1").arg(session->distractionAttempts);
        m_details->setText(lines.join(QLatin1Char('\n')));
        return;
    }
    // Reached only without a running session; the streak is pluralised by countedText, so 1 gives
    // "1 day" and 3 gives "3 days".
    if (const auto &summary = m_engine.pendingSessionSummary()) {
        m_headline->setText(QStringLiteral("Last dive"));
        m_details->setText(
            QStringLiteral("%1 under water\nDistractions blocked: %2\nStreak: %3")
                .arg(summary->formattedDuration())
                .arg(summary->distractionsBlocked)
                .arg(countedText(summary->currentStreak, QStringLiteral("day"), QStringLiteral("days"))));
        return;
    }
    m_headline->setText(QStringLiteral("No dive running"));
    m_details->setText(QString());
}

} // namespace halvane
