/*
 * Builds the screen shown after a dive and plays its entrance once. The constructor lays out the
 * header, statistics card, optional milestone card, encouragement and Done button, with the
 * animated parts hidden. buildStats() and buildMilestone() fill the card and the milestone from
 * SessionSummaryRules, and setSummary() reruns them. The first showEvent() calls appear(), which
 * animates the hidden parts in and sets m_showStats and m_showMilestone, so later rebuilds create
 * rows already in their shown state. Done only invokes the dismiss callback passed to the
 * constructor, when there is one.
 */
#include "ui/popover/session_summary_view.h"
#include "ui/common/pinned_footer.h"

#include "session/dive_mode.h"
#include "ui/common/card.h"
#include "ui/common/divider.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/motion.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"
#include "ui/popover/milestone_card.h"
#include "ui/popover/popover_tone_color.h"
#include "ui/common/reveal_effect.h"
#include "ui/popover/session_summary_rules.h"
#include "ui/popover/stat_row.h"
#include "ui/common/wrapping_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace halvane {

namespace {

// One spring shared by the header, the captions, the encouragement and the Done entrance.
const MotionCurve statsSpring = MotionCurve::spring(0.5, 0.7);

} // namespace

SessionSummaryView::SessionSummaryView(const SessionSummary &summary, std::optional<FocusMilestone> milestone,
                                       std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent), m_summary(summary), m_milestone(milestone), m_onDismiss(std::move(onDismiss)) {
    const int pad = theme::standardPadding;
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(pad, 0, pad, 12);
    m_column->setSpacing(16);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(0, 8, 0, 0);
    header->setSpacing(8);
    // The check mark starts invisible at half scale, and the title invisible, so appear() can
    // bring them in.
    m_check = new SymbolView(QStringLiteral("checkmark.circle.fill"), theme::SystemColor::green, 50, this);
    m_check->setSymbolScale(0.5);
    m_check->setSymbolOpacity(0);
    header->addWidget(m_check, 0, Qt::AlignHCenter);
    m_title = new ElidedLabel(QStringLiteral("Dive Complete!"), theme::TextStyle::title2, this);
    m_title->setTextStyle(theme::TextStyle::title2, QFont::Bold);
    m_title->setTextOpacity(0);
    header->addWidget(m_title, 0, Qt::AlignHCenter);
    m_column->addLayout(header);

    m_card = new Card(QColor(), 12, this);
    m_cardRows = new QVBoxLayout(m_card);
    m_cardRows->setContentsMargins(pad, pad, pad, pad);
    m_cardRows->setSpacing(12);
    m_column->addWidget(m_card);
    buildStats();

    // The milestone card is inserted just after m_card by index, so it lands in the same place on
    // later rebuilds even though the encouragement and Done rows are added after it.
    buildMilestone();

    m_encouragement = new WrappingLabel(SessionSummaryRules::encouragementMessage(summary.distractionsBlocked),
                                        theme::TextStyle::subheadline, this);
    m_encouragement->setHierarchy(theme::Hierarchy::secondary);
    m_encouragement->setAlignment(Qt::AlignHCenter);
    m_encouragement->setTextOpacity(0);
    auto *encouragementRow = new QHBoxLayout;
    encouragementRow->setContentsMargins(pad, 0, pad, 0);
    encouragementRow->addWidget(m_encouragement);
    m_column->addLayout(encouragementRow);

    m_done = new KitButton(QStringLiteral("Done"), ButtonStyle::borderedProminent, this);
    m_done->setControlSize(ControlSize::large);
    m_done->setTint(theme::SystemColor::cyan);
    m_done->setFullWidth(true);
    PinnedFooter::pin(m_done);
    connect(m_done, &QAbstractButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    auto *doneRow = new QHBoxLayout;
    doneRow->setContentsMargins(pad, 0, pad, 0);
    doneRow->addWidget(m_done);
    m_column->addLayout(doneRow);
    // Done waits fully transparent at normal scale until appear() reveals it.
    RevealEffect::hold(m_done, {0, 1, 0});
}

void SessionSummaryView::buildStats() {
    // Each row, divider and caption is a direct widget of m_cardRows, so deleting item widgets
    // removes the old contents. The pointer lists are cleared next because they would point at
    // deleted widgets.
    while (QLayoutItem *item = m_cardRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rows.clear();
    m_captions.clear();
    // A default-constructed DiveMode, captured by each stat's colour callback for toneColor().
    const DiveMode none;
    for (const SessionSummaryRules::Row &row : SessionSummaryRules::rows(m_summary)) {
        switch (row.kind) {
        case SessionSummaryRules::Row::Kind::divider:
            m_cardRows->addWidget(new Divider(Qt::Horizontal, m_card));
            break;
        case SessionSummaryRules::Row::Kind::caption: {
            auto *caption = new ElidedLabel(row.label, theme::TextStyle::caption, m_card);
            caption->setHierarchy(theme::Hierarchy::secondary);
            caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // A caption built after the entrance, through setSummary(), starts visible instead of
            // waiting for an entrance that will not replay.
            caption->setTextOpacity(m_showStats ? 1 : 0);
            m_cardRows->addWidget(caption);
            m_captions.append(caption);
            break;
        }
        case SessionSummaryRules::Row::Kind::stat: {
            // After appear(), m_showStats is true, so a rebuilt row springs in straight away after
            // its own delay instead of staying hidden.
            auto *stat = new StatRow(row.icon, QColor(), row.label, row.value, m_showStats, row.delay, m_card);
            theme::followAppearance(
                stat, [stat, tone = row.iconTone, none] { stat->symbolView()->setColor(toneColor(tone, none, stat)); });
            m_cardRows->addWidget(stat);
            m_rows.append(stat);
            break;
        }
        }
    }
}

void SessionSummaryView::buildMilestone() {
    // Any earlier card is deleted first; on the first build the pointer is null and the delete
    // does nothing.
    delete m_milestoneCard;
    m_milestoneCard = nullptr;
    if (!m_milestone)
        return;
    m_milestoneCard = new MilestoneCard(*m_milestone, this);
    // Between the statistics card and the encouragement.
    m_column->insertWidget(m_column->indexOf(m_card) + 1, m_milestoneCard);
    // Once the milestone has been shown, a rebuilt card gets no hold and so appears plainly,
    // without an entrance.
    if (!m_showMilestone)
        RevealEffect::hold(m_milestoneCard, {0, 0.8, 0});
}

void SessionSummaryView::setSummary(const SessionSummary &summary, std::optional<FocusMilestone> milestone) {
    // Compared before overwriting, so the milestone card is rebuilt only when the milestone
    // actually differs.
    const bool milestoneChanged = milestone != m_milestone;
    m_summary = summary;
    m_milestone = milestone;
    buildStats();
    m_encouragement->setText(SessionSummaryRules::encouragementMessage(summary.distractionsBlocked));
    if (milestoneChanged) {
        buildMilestone();
        // A milestone that arrives after the entrance, when none was revealed yet, gets its own
        // entrance now, without a delay. Before the first show, appear() reveals it instead.
        if (m_milestoneCard && m_appeared && !m_showMilestone) {
            m_showMilestone = true;
            RevealEffect::reveal(m_milestoneCard, {0, 0.8, 0}, MotionCurve::spring(0.6, 0.6));
        }
    }
}

QStringList SessionSummaryView::captions() const {
    QStringList list;
    for (const ElidedLabel *caption : m_captions)
        list.append(caption->text());
    return list;
}

QString SessionSummaryView::encouragement() const {
    return m_encouragement->text();
}

void SessionSummaryView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Done is the one way on, so it takes the keyboard, as the main window's summary does: a popup that opens on this
    // screen, or whose last screen took its focused control away, would otherwise hold the keys with nothing to press.
    QTimer::singleShot(0, this, [this] {
        // Run from a zero timer after the show. It takes focus only if the view is still visible
        // and nothing inside it already has focus.
        const QWidget *focused = window()->focusWidget();
        if (isVisible() && (!focused || !isAncestorOf(focused)))
            m_done->setFocus(Qt::OtherFocusReason);
    });
    // The entrance plays on the first show only; later shows keep the settled state.
    if (!m_appeared) {
        m_appeared = true;
        appear();
    }
}

void SessionSummaryView::appear() {
    // The header, captions, encouragement and button fade in together; each row on its own spring and delay.
    m_showStats = true;
    // The check mark, title, captions and encouragement all start 0.1 s in, while the rows use
    // their own delays from the rules.
    Motion::animate(m_check, "symbolOpacity", 1.0, statsSpring, 0.1);
    Motion::animate(m_check, "symbolScale", 1.0, statsSpring, 0.1);
    Motion::animate(m_title, "textOpacity", 1.0, statsSpring, 0.1);
    for (ElidedLabel *caption : m_captions)
        Motion::animate(caption, "textOpacity", 1.0, statsSpring, 0.1);
    Motion::animate(m_encouragement, "textOpacity", 1.0, statsSpring, 0.1);
    RevealEffect::reveal(m_done, {0, 1, 0}, statsSpring, 0.1);
    for (StatRow *row : m_rows)
        row->setShowAnimation(true);

    // At 0.3 s the check mark's bounce is triggered, and m_triggerCheckmark records it for
    // triggerCheckmark().
    Motion::after(this, 0.3, [this] {
        m_triggerCheckmark = true;
        m_check->setBounceTrigger(true);
    });

    if (m_milestoneCard) {
        m_showMilestone = true;
        // The milestone card arrives last, half a second in, from transparent and scale 0.8.
        RevealEffect::reveal(m_milestoneCard, {0, 0.8, 0}, MotionCurve::spring(0.6, 0.6), 0.5);
    }
}

} // namespace halvane
