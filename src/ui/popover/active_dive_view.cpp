/*
 * Builds the popover screen shown during a running dive and keeps it in step with DiveManager.
 * refresh() rebuilds ActiveDiveRules from the current session and the engine's clock and copies
 * every value into the widgets. refreshTime() updates only the time-dependent parts: the tank, the
 * bar value and the elapsed badge. It runs on each engine tick through a SeenTick. Session, audio
 * and palette changes cause a full refresh. The buttons call the engine directly, or the optional
 * Actions callbacks. While no session exists, both paths return without touching any widget.
 */
#include "ui/popover/active_dive_view.h"

#include "session/dive_manager.h"
#include "ui/common/disabled_reason.h"
#include "ui/common/divider.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/linear_progress_bar.h"
#include "ui/common/plain_button.h"
#include "ui/common/seen_tick.h"
#include "ui/common/stat_badge.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"
#include "ui/common/wrapping_label.h"
#include "ui/popover/active_dive_rules.h"
#include "ui/popover/oxygen_tank_view.h"
#include "ui/popover/popover_tone_color.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace halvane {

namespace {

// One dot per pomodoro cycle: done, current (half), ahead (faint).
class CycleDots final : public QWidget {
public:
    explicit CycleDots(QWidget *parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); }

    // Unchanged input returns early with no repaint. updateGeometry is called only when the count
    // changes, because sizeHint depends on the count alone.
    void setDots(const QList<ActiveDiveRules::Dot> &dots, const QColor &accent) {
        if (dots == m_dots && accent == m_accent)
            return;
        const bool resized = dots.size() != m_dots.size();
        m_dots = dots;
        m_accent = accent;
        if (resized)
            updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        const int count = static_cast<int>(m_dots.size());
        // Dots are 8 pixels wide with 4-pixel gaps. Three dots give 3*8 + 2*4 = 32 by 8. No dots
        // gives a width of zero.
        return {count > 0 ? count * 8 + (count - 1) * 4 : 0, 8};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        qreal x = 0;
        // Each dot steps 12 pixels, which is its width plus the gap, matching sizeHint. Done dots
        // use the full accent. The current dot uses half the accent's alpha. Dots ahead use 30% of
        // the secondary colour's alpha.
        for (ActiveDiveRules::Dot dot : m_dots) {
            QColor fill = m_accent;
            if (dot == ActiveDiveRules::Dot::current)
                fill = theme::withAlpha(m_accent, m_accent.alphaF() * 0.5);
            else if (dot == ActiveDiveRules::Dot::ahead)
                fill = theme::withAlpha(theme::secondary(this), theme::secondary(this).alphaF() * 0.3);
            painter.setBrush(fill);
            painter.drawEllipse(QRectF(x, 0, 8, 8));
            x += 12;
        }
    }

private:
    QList<ActiveDiveRules::Dot> m_dots;
    QColor m_accent;
};

// Wraps a single widget in a row with the standard left and right padding. The top and bottom
// margins default to zero.
QHBoxLayout *sideMargins(QWidget *widget, int top = 0, int bottom = 0) {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(theme::standardPadding, top, theme::standardPadding, bottom);
    row->addWidget(widget);
    return row;
}

} // namespace

ActiveDiveView::ActiveDiveView(DiveManager &engine, Actions actions, QWidget *parent)
    : QWidget(parent), m_engine(engine), m_actions(std::move(actions)) {
    const int pad = theme::standardPadding;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(12);

    // 1. Header.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(pad, 12, pad, 0);
    header->setSpacing(theme::standardSpacing);
    m_headerIcon = new SymbolView(QString(), QColor(), theme::pixelSize(theme::TextStyle::title2), this);
    m_headerIcon->setReplaceTransition(true);
    header->addWidget(m_headerIcon, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = new ElidedLabel(QString(), theme::TextStyle::headline, this);
    m_title->setTextStyle(theme::TextStyle::headline, QFont::DemiBold);
    m_subtitle = new ElidedLabel(QString(), theme::TextStyle::caption, this);
    m_subtitle->setHierarchy(theme::Hierarchy::secondary);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    column->addLayout(header);

    // 2. Tank.
    auto *tankRow = new QHBoxLayout;
    tankRow->setContentsMargins(0, 4, 0, 4);
    tankRow->addStretch(1);
    // Starts as a full tank with no text. The first refresh() at the end of the constructor fills
    // in the real values.
    m_tank = new OxygenTankView(1.0, QString(), false, QColor(), this);
    // The times tick on the screen's plain background, nothing painted between: each second repaints them alone.
    m_tank->setDrawsBackdrop(true);
    tankRow->addWidget(m_tank);
    tankRow->addStretch(1);
    column->addLayout(tankRow);

    // 3. Progress.
    m_progressRow = new QWidget(this);
    auto *progress = new QVBoxLayout(m_progressRow);
    progress->setContentsMargins(pad, 0, pad, 0);
    progress->setSpacing(4);
    m_progress = new LinearProgressBar(m_progressRow);
    m_progress->setDrawsBackdrop(true);
    progress->addWidget(m_progress);
    m_dots = new CycleDots(m_progressRow);
    progress->addWidget(m_dots, 0, Qt::AlignHCenter);
    column->addWidget(m_progressRow);

    column->addWidget(new Divider(Qt::Horizontal, this));

    // 5. Anchor.
    auto *anchorBlock = new QVBoxLayout;
    anchorBlock->setContentsMargins(pad, 0, pad, 0);
    anchorBlock->setSpacing(4);
    auto *anchorLabel = new QHBoxLayout;
    anchorLabel->setSpacing(4);
    m_anchorSymbol =
        new SymbolView(QStringLiteral("anchor"), QColor(), theme::pixelSize(theme::TextStyle::caption), this);
    m_anchorSymbol->setHierarchy(theme::Hierarchy::secondary);
    anchorLabel->addWidget(m_anchorSymbol);
    auto *yourAnchor = new ElidedLabel(QStringLiteral("Your anchor"), theme::TextStyle::caption, this);
    yourAnchor->setHierarchy(theme::Hierarchy::secondary);
    anchorLabel->addWidget(yourAnchor);
    anchorLabel->addStretch(1);
    anchorBlock->addLayout(anchorLabel);
    m_anchor = new WrappingLabel(QString(), theme::TextStyle::subheadline, this);
    m_anchor->setMaximumLines(2);
    anchorBlock->addWidget(m_anchor);
    column->addLayout(anchorBlock);

    // 6. Break hint.
    auto *hint = new ElidedLabel(QStringLiteral("Step away, stretch, hydrate"), theme::TextStyle::caption, this);
    hint->setColor(theme::SystemColor::green);
    m_breakHint = new QWidget(this);
    m_breakHint->setLayout(sideMargins(hint));
    column->addWidget(m_breakHint);

    column->addWidget(new Divider(Qt::Horizontal, this));

    // 8. Statistics.
    auto *stats = new QHBoxLayout;
    stats->setContentsMargins(pad, 0, pad, 0);
    m_blocked = new StatBadge(QStringLiteral("hand.raised"), QString(), QStringLiteral("blocked"), 0, this);
    m_elapsed = new StatBadge(QStringLiteral("timer"), QString(), QStringLiteral("elapsed"), std::nullopt, this);
    m_blocked->setDrawsBackdrop(true);
    m_elapsed->setDrawsBackdrop(true);
    stats->addWidget(m_blocked);
    stats->addStretch(1);
    stats->addWidget(m_elapsed);
    column->addLayout(stats);

    column->addWidget(new Divider(Qt::Horizontal, this));

    // 10. Controls.
    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(pad, 0, pad, 0);
    controls->setSpacing(theme::standardSpacing);
    m_sound = new KitButton(QString(), ButtonStyle::plain, this);
    m_sound->setToolTip(QStringLiteral("Sound"));
    // Only the engine is toggled here. The button's new look comes back through
    // isAudioPlayingChanged and refresh().
    connect(m_sound, &QAbstractButton::clicked, this, [this] { m_engine.toggleAudio(); });
    controls->addWidget(m_sound);

    m_oxygen = new PlainButton(this);
    m_oxygen->setToolTip(QStringLiteral("Show O₂ tank"));
    auto *o2 = new QHBoxLayout(m_oxygen);
    o2->setContentsMargins(2, 0, 2, 0);
    o2->setSpacing(0);
    auto *oxygenO = new ElidedLabel(QStringLiteral("O"), theme::TextStyle::caption, m_oxygen);
    oxygenO->setTextStyle(theme::TextStyle::caption, QFont::Medium);
    oxygenO->setColor(theme::SystemColor::cyan);
    auto *oxygenTwo = new QLabel(QStringLiteral("₂"), m_oxygen);
    oxygenTwo->setTextFormat(Qt::PlainText);
    oxygenTwo->setFont(theme::font(theme::TextStyle::caption2, QFont::Medium));
    theme::setTextColor(oxygenTwo, theme::SystemColor::cyan);
    oxygenTwo->setContentsMargins(0, 3, 0, 0); // below the baseline
    o2->addWidget(oxygenO, 0, Qt::AlignVCenter);
    o2->addWidget(oxygenTwo, 0, Qt::AlignVCenter);
    // The Actions callbacks are optional, so an empty function makes the click do nothing.
    connect(m_oxygen, &QAbstractButton::clicked, this, [this] {
        if (m_actions.showOxygenTank)
            m_actions.showOxygenTank();
    });
    controls->addWidget(m_oxygen);

    m_checklist = new KitButton(QString(), ButtonStyle::plain, this);
    m_checklist->setSymbol(QStringLiteral("checklist"));
    m_checklist->setTint(theme::SystemColor::cyan);
    connect(m_checklist, &QAbstractButton::clicked, this, [this] {
        if (m_actions.toggleChecklist)
            m_actions.toggleChecklist();
    });
    controls->addWidget(m_checklist);
    controls->addStretch(1);

    m_surface = new KitButton(QStringLiteral("Surface"), ButtonStyle::bordered, this);
    m_surface->setSymbol(QStringLiteral("arrow.up.to.line"));
    m_surface->setControlSize(ControlSize::small);
    // For an abyss dive, refresh() disables this button through setEnabledOrSayWhy, which also
    // attaches the reason.
    connect(m_surface, &QAbstractButton::clicked, this, [this] { m_engine.surface(true); });
    controls->addWidget(m_surface);
    column->addLayout(controls);

    // The engine's second: a hidden popover reads nothing; it catches up as it shows.
    connect(&engine, &DiveManager::ticked, new SeenTick(this, [this] { refreshTime(); }), &SeenTick::tick);
    connect(&engine, &DiveManager::currentSessionChanged, this, &ActiveDiveView::refresh);
    connect(&engine, &DiveManager::isAudioPlayingChanged, this, &ActiveDiveView::refresh);
    connect(&engine, &DiveManager::isAudioUnavailableChanged, this, &ActiveDiveView::refresh);
    // Set only after every member exists. changeEvent checks it, so a palette change during
    // construction cannot reach refresh() with unset pointers.
    m_built = true;
    // Fills every widget once, because the signals above fire only on later changes.
    refresh();
}

void ActiveDiveView::refresh() {
    const std::optional<SessionState> &current = m_engine.currentSession();
    if (!current)
        return; // the root leaves this screen
    const SessionState &session = *current;
    // One clock read serves the whole refresh. refreshTime(), called below, builds its own rules
    // from a second read.
    const ActiveDiveRules rules(session, m_engine.clock().now());
    // Green during a pomodoro break, otherwise the mode's accent. The same colour tints the
    // header, bar and dots.
    const QColor accent = toneColor(rules.accentTone(), session.mode, this);

    m_headerIcon->setSymbol(rules.headerIcon());
    m_headerIcon->setColor(accent);
    m_headerIcon->setBreathing(rules.headerBreathes());
    m_title->setText(rules.title());
    // The depth's display name is shown only when pomodoro is off. The rules otherwise ignore it.
    m_subtitle->setText(rules.subtitle(displayName(session.mode.depth)));

    refreshTime();

    const std::optional<double> bar = rules.progressBar();
    const QList<ActiveDiveRules::Dot> dots = rules.cycleDots();
    m_progress->setVisible(bar.has_value());
    m_progress->setTint(accent);
    // m_dots was created as a CycleDots in the constructor.
    static_cast<CycleDots *>(m_dots)->setDots(dots, accent);
    m_dots->setVisible(!dots.isEmpty());
    // The row stays visible if either the bar or the dots apply. When the bar is absent and
    // pomodoro is off, the whole row is hidden.
    m_progressRow->setVisible(bar.has_value() || !dots.isEmpty());

    m_anchorSymbol->setBreathing(rules.anchorLabelBreathes());
    m_anchor->setText(session.anchor);
    m_anchor->setTextOpacity(rules.anchorOpacity());
    m_breakHint->setVisible(rules.showsBreakHint());

    m_blocked->setValue(rules.blockedValue());
    m_blocked->setWiggleTrigger(static_cast<int>(session.distractionAttempts));

    // Combines playing and unavailable into one state, which then decides the symbol, colour,
    // enabled flag, label and description.
    const SoundControl::State sound = SoundControl::state(m_engine.isAudioPlaying(), m_engine.isAudioUnavailable());
    m_sound->setSymbol(SoundControl::symbol(sound));
    m_sound->setContentColor(
        toneColor(ActiveDiveRules::soundTone(sound == SoundControl::State::playing), session.mode, this));
    m_sound->setEnabled(SoundControl::isEnabled(sound));
    m_sound->setText(SoundControl::label(sound));
    // Each sends its own event (tooltips, assistive technology): only when the text changes.
    const QString description = SoundControl::description(sound);
    if (m_sound->toolTip() != description)
        m_sound->setToolTip(description);
    if (m_sound->accessibleName() != description)
        m_sound->setAccessibleName(description);

    // Disabled only for an abyss dive. The given sentence explains why.
    setEnabledOrSayWhy(m_surface, rules.canSurface(),
                       QStringLiteral("An abyss dive cannot be ended early: it surfaces when its time is up"));
    m_surface->setTint(toneColor(rules.surfaceTone(), session.mode, this));
}

void ActiveDiveView::refreshTime() {
    const std::optional<SessionState> &current = m_engine.currentSession();
    if (!current)
        return;
    const ActiveDiveRules rules(*current, m_engine.clock().now());
    const ActiveDiveRules::Tank tank = rules.tank();
    // The tank always uses the mode accent, even during a break, unlike the header.
    m_tank->setValues(tank.progress, tank.timeText, tank.isOnBreak,
                      toneColor(PopoverTone::modeAccent, current->mode, this));
    // An absent fraction sets zero. refresh() has already hidden the bar in that case.
    m_progress->setValue(rules.progressBar().value_or(0));
    m_elapsed->setValue(rules.elapsedValue());
}

// The base class handles the event first. Only palette changes after construction trigger a full
// re-read.
void ActiveDiveView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The tints are worked out from the palette: a new appearance reads everything again.
    if (event->type() == QEvent::PaletteChange && m_built)
        refresh();
}

QString ActiveDiveView::title() const {
    return m_title->text();
}

QString ActiveDiveView::subtitle() const {
    return m_subtitle->text();
}

QString ActiveDiveView::anchorText() const {
    return m_anchor->text();
}

bool ActiveDiveView::breakHintShown() const {
    // This reports the flag refresh() set, even while the view itself is not on screen.
    return !m_breakHint->isHidden();
}

} // namespace halvane
