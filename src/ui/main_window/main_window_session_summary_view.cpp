/*
 * Builds the after-dive screen as one column: checkmark, title, a card with three statistics and
 * an optional task line, a slot for the milestone card, the encouragement, and a pinned Done
 * button. All wording and colour choices come from MainWindowSummaryRules; the view only lays them
 * out. The checkmark, title, statistics and encouragement start invisible, and the first showEvent
 * animates them in through setStatsOpacity, then fires the bounce triggers. setMilestone may run
 * again after construction and swaps the card in its slot. The accessors read back what the
 * widgets show at that moment.
 */
#include "ui/main_window/main_window_session_summary_view.h"
#include "ui/common/pinned_footer.h"

#include "ui/common/card.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/motion.h"
#include "ui/common/symbol_view.h"
#include "ui/common/wrapping_label.h"
#include "ui/main_window/main_window_summary_rules.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace halvane {

namespace {

// The milestone card's gradient: yellow at 0.2 top-leading to orange at 0.1 bottom-trailing, radius 12.
class MilestoneBackground final : public QWidget {
protected:
    // The gradient's axis is the widget's own diagonal, taken from rect() on each paint so it
    // follows resizes; with no pen, only the rounded fill is drawn.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, theme::withAlpha(theme::yellow(this), 0.2));
        gradient.setColorAt(1, theme::withAlpha(theme::orange(this), 0.1));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawPath(theme::continuousRoundedRect(QRectF(rect()), 12));
    }
};

} // namespace

// The summary is read only here and no copy is kept, so the figures shown are fixed for the view's
// life; only the milestone can change later.
MainWindowSessionSummaryView::MainWindowSessionSummaryView(const SessionSummary &summary, std::optional<FocusMilestone> milestone,
                                               std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent), m_onDismiss(std::move(onDismiss)),
      m_check(new SymbolView(QStringLiteral("checkmark.circle.fill"), QColor(), 70)),
      m_title(new ElidedLabel(QStringLiteral("Dive Complete!"), theme::TextStyle::title)),
      m_stats(new Card(QColor(), 12)),
      m_encouragement(new WrappingLabel(MainWindowSummaryRules::encouragement(summary.distractionsBlocked),
                                        theme::TextStyle::subheadline)),
      m_done(new KitButton(QStringLiteral("Done"), ButtonStyle::borderedProminent)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, theme::standardPadding);
    column->setSpacing(20);
    // This stretch and the one after the encouragement share the spare height equally, which
    // centres the content block above the Done button.
    column->addStretch(1);

    m_check->setObjectName(QStringLiteral("checkmark"));
    m_check->setColor(theme::SystemColor::green);
    // Half scale and zero opacity are the start values that showEvent animates to 1.
    m_check->setSymbolScale(0.5);
    m_check->setSymbolOpacity(0);
    column->addWidget(m_check, 0, Qt::AlignHCenter);

    m_title->setTextStyle(theme::TextStyle::title, QFont::Bold);
    m_title->setAlignment(Qt::AlignCenter);
    column->addWidget(m_title);

    // Statistics
    m_stats->setObjectName(QStringLiteral("stats"));
    auto *statsColumn = new QVBoxLayout(m_stats);
    statsColumn->setContentsMargins(theme::standardPadding, theme::standardPadding, theme::standardPadding,
                                    theme::standardPadding);
    statsColumn->setSpacing(16);
    auto *row = new QHBoxLayout;
    row->setSpacing(24);
    row->addStretch(1);
    // Each call appends one value and caption to the row and to m_values and m_captions in call
    // order, so index 1 is always the Blocked value that blockedColor reads; reordering the calls
    // changes what statValues and blockedColor return.
    const auto stat = [&](const QString &value, theme::SystemColor color, const QString &caption) {
        auto *cell = new QVBoxLayout;
        cell->setSpacing(2);
        auto *v = new ElidedLabel(value, theme::TextStyle::title2);
        v->setTextStyle(theme::TextStyle::title2, QFont::Bold);
        v->setColor(color);
        v->setAlignment(Qt::AlignCenter);
        auto *c = new ElidedLabel(caption, theme::TextStyle::caption);
        c->setHierarchy(theme::Hierarchy::secondary);
        c->setAlignment(Qt::AlignCenter);
        cell->addWidget(v);
        cell->addWidget(c);
        row->addLayout(cell);
        m_values.append(v);
        m_captions.append(c);
    };
    stat(summary.formattedDuration(), theme::SystemColor::cyan, QStringLiteral("Focus Time"));
    // isCleanSession is true only at 0 or below: 0 blocked shows green, 3 blocked shows orange.
    stat(QString::number(summary.distractionsBlocked),
         MainWindowSummaryRules::isCleanSession(summary.distractionsBlocked) ? theme::SystemColor::green
                                                                             : theme::SystemColor::orange,
         QStringLiteral("Blocked"));
    stat(QString::number(summary.currentStreak), theme::SystemColor::yellow, QStringLiteral("Day Streak"));
    row->addStretch(1);
    statsColumn->addLayout(row);
    // taskLine gives nothing when the total is 0 or below, so a session without tasks leaves
    // m_taskText and m_taskSymbol null; setStatsOpacity and the accessors check for that.
    if (const std::optional<QString> line = MainWindowSummaryRules::taskLine(summary.tasksCompleted, summary.tasksTotal)) {
        auto *tasks = new QHBoxLayout;
        tasks->setSpacing(6);
        tasks->addStretch(1);
        // allTasksDone compares for equality: 5 of 5 gives green, 3 of 5 gives cyan.
        m_taskSymbol = new SymbolView(QStringLiteral("checkmark.circle.fill"),
                                      MainWindowSummaryRules::allTasksDone(summary.tasksCompleted, summary.tasksTotal)
                                          ? theme::SystemColor::green
                                          : theme::SystemColor::cyan,
                                      theme::pixelSize(theme::TextStyle::subheadline));
        m_taskText = new ElidedLabel(*line, theme::TextStyle::subheadline);
        m_taskText->setHierarchy(theme::Hierarchy::secondary);
        tasks->addWidget(m_taskSymbol);
        tasks->addWidget(m_taskText);
        tasks->addStretch(1);
        statsColumn->addLayout(tasks);
    }
    // The stretches on both sides keep the card at its natural width, centred, instead of spanning
    // the row.
    auto *statsRow = new QHBoxLayout;
    statsRow->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    statsRow->addStretch(1);
    statsRow->addWidget(m_stats);
    statsRow->addStretch(1);
    column->addLayout(statsRow);

    // Milestone
    m_milestoneSlot = new QVBoxLayout;
    m_milestoneSlot->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    column->addLayout(m_milestoneSlot);
    // Needs m_milestoneSlot from the line above. With no milestone, the early return in
    // setMilestone fires because m_milestone is empty and no card exists yet.
    setMilestone(milestone);

    m_encouragement->setObjectName(QStringLiteral("encouragement"));
    m_encouragement->setNaturalWidthLimit(WrappingLabel::windowRowWidth);
    m_encouragement->setHierarchy(theme::Hierarchy::secondary);
    m_encouragement->setAlignment(Qt::AlignHCenter);
    auto *encouragementRow = new QHBoxLayout;
    encouragementRow->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    encouragementRow->addWidget(m_encouragement);
    column->addLayout(encouragementRow);
    column->addStretch(1);

    m_done->setObjectName(QStringLiteral("doneButton"));
    m_done->setTint(theme::SystemColor::cyan);
    m_done->setControlSize(ControlSize::large);
    m_done->setFixedWidth(200);
    // Checking m_onDismiss turns an empty callback into a no-op instead of a
    // std::bad_function_call.
    connect(m_done, &QAbstractButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    column->addWidget(m_done, 0, Qt::AlignHCenter);
    PinnedFooter::pin(m_done);

    // Hides the texts and the card's fill until the entrance animation in showEvent runs.
    setStatsOpacity(0);
}

void MainWindowSessionSummaryView::setMilestone(std::optional<FocusMilestone> milestone) {
    // Returns only when the milestone is unchanged and the card's presence already matches it. For
    // example, nullopt to nullopt with no card returns, while the first real milestone passes
    // through and builds the card.
    if (milestone == m_milestone && (m_milestoneCard != nullptr) == milestone.has_value())
        return;
    m_milestone = milestone;
    if (m_milestoneCard) {
        m_milestoneCard->hide();
        // hide() removes the old card at once, because deleteLater frees it only back in the event
        // loop. The three inner pointers are cleared because they are its children and would
        // dangle.
        m_milestoneCard->deleteLater();
        m_milestoneCard = nullptr;
        m_milestoneSymbol = nullptr;
        m_milestoneTitle = nullptr;
        m_milestoneText = nullptr;
    }
    if (!milestone)
        return;
    const MainWindowSummaryRules::MilestoneCard card = MainWindowSummaryRules::milestoneCard(*milestone);
    m_milestoneCard = new MilestoneBackground;
    m_milestoneCard->setObjectName(QStringLiteral("milestoneCard"));
    auto *cardRow = new QHBoxLayout(m_milestoneCard);
    cardRow->setContentsMargins(theme::standardPadding, theme::standardPadding, theme::standardPadding,
                                theme::standardPadding);
    cardRow->setSpacing(theme::standardSpacing);
    m_milestoneSymbol =
        new SymbolView(card.symbol, theme::SystemColor::yellow, theme::pixelSize(theme::TextStyle::title2));
    cardRow->addWidget(m_milestoneSymbol);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_milestoneTitle = new ElidedLabel(card.title, theme::TextStyle::headline);
    m_milestoneText = new WrappingLabel(card.text, theme::TextStyle::caption);
    m_milestoneText->setHierarchy(theme::Hierarchy::secondary);
    m_milestoneText->setNaturalWidthLimit(WrappingLabel::windowRowWidth);
    texts->addWidget(m_milestoneTitle);
    texts->addWidget(m_milestoneText);
    // A stretch of 1 gives the text column all the width left beside the symbol.
    cardRow->addLayout(texts, 1);
    m_milestoneSlot->addWidget(m_milestoneCard);
}

// Sets one opacity on the title, encouragement, stat values and captions, and the task row when it
// exists; the milestone card's texts are not faded here.
void MainWindowSessionSummaryView::setStatsOpacity(qreal opacity) {
    m_statsOpacity = opacity;
    m_title->setTextOpacity(opacity);
    m_encouragement->setTextOpacity(opacity);
    for (ElidedLabel *label : m_values)
        label->setTextOpacity(opacity);
    for (ElidedLabel *label : m_captions)
        label->setTextOpacity(opacity);
    if (m_taskText)
        m_taskText->setTextOpacity(opacity);
    if (m_taskSymbol)
        m_taskSymbol->setSymbolOpacity(opacity);
    // The card's own fill fades with its contents.
    if (auto *card = qobject_cast<Card *>(m_stats))
        card->setFill([alpha = 0.05 * std::clamp<qreal>(opacity, 0, 1)](const QWidget *w) {
            return theme::withAlpha(theme::primary(w), alpha);
        });
}

// Show events repeat each time the view is hidden and shown again, so m_started limits the
// entrance to the first one.
void MainWindowSessionSummaryView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // The entrance: a spring after 0.1 s grows and fades the checkmark in with the texts; at 0.3 s the bounce.
    m_showStats = true;
    const MotionCurve spring = MotionCurve::spring(0.5, 0.7);
    Motion::animate(m_check, "symbolScale", 1.0, spring, 0.1);
    Motion::animate(m_check, "symbolOpacity", 1.0, spring, 0.1);
    // The clamp keeps any curve value outside 0..1 out of the opacities; the checkmark's scale
    // above is not clamped.
    Motion::animateValue(
        this, 0.0, 1.0, spring, [this](qreal value) { setStatsOpacity(std::clamp<qreal>(value, 0, 1)); }, 0.1);
    // The milestone symbol bounces only if a card exists 0.3 s after showing; a milestone set
    // later by setMilestone gets no bounce.
    Motion::after(this, 0.3, [this] {
        m_triggerCheckmark = true;
        m_check->setBounceTrigger(true);
        if (m_milestoneSymbol)
            m_milestoneSymbol->setBounceUpTrigger(true);
    });
}

QStringList MainWindowSessionSummaryView::statValues() const {
    QStringList values;
    for (ElidedLabel *label : m_values)
        values.append(label->text());
    return values;
}

// Index 1 holds the Blocked value, built second in the constructor; all three stats always exist.
QColor MainWindowSessionSummaryView::blockedColor() const {
    return m_values.at(1)->shownColor();
}

std::optional<QString> MainWindowSessionSummaryView::taskLine() const {
    if (!m_taskText)
        return std::nullopt;
    return m_taskText->text();
}

QColor MainWindowSessionSummaryView::taskSymbolColor() const {
    // Gives an invalid QColor when the session had no tasks.
    return m_taskSymbol ? m_taskSymbol->shownColor() : QColor();
}

QString MainWindowSessionSummaryView::encouragement() const {
    return m_encouragement->text();
}

QString MainWindowSessionSummaryView::milestoneTitle() const {
    // Both milestone accessors give an empty string while no card is shown.
    return m_milestoneTitle ? m_milestoneTitle->text() : QString();
}

QString MainWindowSessionSummaryView::milestoneText() const {
    return m_milestoneText ? m_milestoneText->text() : QString();
}

} // namespace halvane
