/*
 * Builds the running-dive screen: a vertically centred column of tank, titles, anchor, break hint
 * and two stat badges, with a row of sound, O₂, tasks and Surface buttons at the bottom. refresh()
 * reads the engine's current session and gets the display values from MainWindowActiveDiveRules.
 * It pushes those values into the widgets, then sets up the sound button from the engine's audio
 * flags. It runs on session, audio and appearance changes, and on engine ticks through a SeenTick.
 * The buttons call either the engine directly or the optional callbacks held in Actions.
 */
#include "ui/main_window/main_window_active_dive_view.h"

#include "session/dive_manager.h"
#include "ui/common/disabled_reason.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/mode_accent.h"
#include "ui/common/plain_button.h"
#include "ui/common/seen_tick.h"
#include "ui/common/stat_badge.h"
#include "ui/common/symbol_view.h"
#include "ui/common/wrapping_label.h"
#include "ui/in_dive/scuba_tank_view.h"
#include "ui/main_window/main_window_active_dive_rules.h"
#include "ui/main_window/main_window_widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace halvane {

namespace {

// "O₂": the O at title-3 size, medium weight, and the ₂ at 10 points lowered by 4, in cyan.
class OxygenLabel final : public QWidget {
public:
    OxygenLabel() {
        // Clicks pass through the label to the oxygen button it sits in.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_big = theme::font(theme::TextStyle::title3, QFont::Medium);
        m_small = theme::font(theme::TextStyle::caption, QFont::Medium);
        const QFontMetricsF big(m_big);
        const QFontMetricsF small(m_small);
        // Width is the two advances plus one pixel. Height is the big font's height plus the 4
        // pixels the subscript drops, so the lowered ₂ is not clipped.
        setFixedSize(qCeil(big.horizontalAdvance(QStringLiteral("O")) + small.horizontalAdvance(QStringLiteral("₂"))) +
                         1,
                     qCeil(big.height() + 4));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(theme::cyan(this));
        const QFontMetricsF big(m_big);
        // Both glyphs use the big font's ascent as the baseline. The ₂ starts at the O's advance
        // and sits 4 pixels lower.
        const qreal baseline = big.ascent();
        painter.setFont(m_big);
        painter.drawText(QPointF(0, baseline), QStringLiteral("O"));
        painter.setFont(m_small);
        painter.drawText(QPointF(big.horizontalAdvance(QStringLiteral("O")), baseline + 4), QStringLiteral("₂"));
    }

private:
    QFont m_big;
    QFont m_small;
};

} // namespace

// Every widget is created here and then placed in the body. Each one is reparented to this view as
// its layout lands on it.
MainWindowActiveDiveView::MainWindowActiveDiveView(DiveManager &engine, Actions actions, QWidget *parent)
    : QWidget(parent), m_engine(engine), m_actions(std::move(actions)), m_tank(new ScubaTankView),
      m_title(new ElidedLabel(QString(), theme::TextStyle::title2)),
      m_subtitle(new ElidedLabel(QString(), theme::TextStyle::subheadline)),
      m_anchorSymbol(new SymbolView(QStringLiteral("anchor"), QColor(), theme::pixelSize(theme::TextStyle::caption))),
      m_anchor(new WrappingLabel(QString(), theme::TextStyle::body)),
      m_breakHint(new ElidedLabel(MainWindowActiveDiveRules::breakHint(), theme::TextStyle::subheadline)),
      m_blocked(new StatBadge(QStringLiteral("hand.raised"), QStringLiteral("0"), QStringLiteral("blocked"), 0)),
      m_elapsed(new StatBadge(QStringLiteral("timer"), QStringLiteral("0:00"), QStringLiteral("elapsed"))) {
    // The stretches before the tank and after the stats keep the content vertically centred, while
    // the controls row stays pinned below the lower stretch.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addStretch(1);

    // The tank at one and a half times its natural size.
    m_tank->setObjectName(QStringLiteral("tank"));
    m_tank->setFixedSize(ScubaTankView::naturalSize * 1.5);
    column->addWidget(m_tank, 0, Qt::AlignHCenter);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(8);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setTextStyle(theme::TextStyle::title2, QFont::DemiBold);
    m_title->setAlignment(Qt::AlignCenter);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setHierarchy(theme::Hierarchy::secondary);
    m_subtitle->setAlignment(Qt::AlignCenter);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    column->addLayout(titles);

    auto *anchorBlock = new QVBoxLayout;
    anchorBlock->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    anchorBlock->setSpacing(4);
    auto *anchorLabel = new QHBoxLayout;
    anchorLabel->setSpacing(4);
    anchorLabel->addStretch(1);
    m_anchorSymbol->setHierarchy(theme::Hierarchy::tertiary);
    auto *yourAnchor = new ElidedLabel(QStringLiteral("Your anchor"), theme::TextStyle::caption);
    yourAnchor->setHierarchy(theme::Hierarchy::tertiary);
    anchorLabel->addWidget(m_anchorSymbol);
    anchorLabel->addWidget(yourAnchor);
    anchorLabel->addStretch(1);
    anchorBlock->addLayout(anchorLabel);
    m_anchor->setObjectName(QStringLiteral("anchor"));
    // Unlike the elided title lines, the anchor wraps, and its natural width is held to the
    // window's row width.
    m_anchor->setNaturalWidthLimit(WrappingLabel::windowRowWidth);
    m_anchor->setAlignment(Qt::AlignHCenter);
    anchorBlock->addWidget(m_anchor);
    column->addLayout(anchorBlock);

    m_breakHint->setObjectName(QStringLiteral("breakHint"));
    m_breakHint->setColor(theme::SystemColor::green);
    m_breakHint->setAlignment(Qt::AlignCenter);
    column->addWidget(m_breakHint);

    auto *stats = new QHBoxLayout;
    stats->setSpacing(32);
    stats->addStretch(1);
    stats->addWidget(m_blocked);
    stats->addWidget(m_elapsed);
    stats->addStretch(1);
    column->addLayout(stats);
    column->addStretch(1);

    // Controls
    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(0, 0, 0, theme::standardPadding);
    controls->setSpacing(16);
    controls->addStretch(1);
    const qreal title2 = theme::pixelSize(theme::TextStyle::title2);
    // The button starts with the not-playing symbol; the first refresh() replaces it with the
    // engine's actual audio state.
    m_sound = window_parts::symbolButton(MainWindowActiveDiveRules::soundSymbol(false), theme::Hierarchy::secondary, title2,
                                         QStringLiteral("Sound"));
    m_sound->setObjectName(QStringLiteral("soundButton"));
    soundSymbol()->setReplaceTransition(true);
    // The label is a child of the sound button and sits in the button's layout, so its text
    // appears inside the button. It stays hidden until refresh() gives it text, and it ignores the
    // mouse so clicks still reach the button.
    m_soundLabel = new ElidedLabel(QString(), theme::TextStyle::subheadline, m_sound);
    m_soundLabel->setHierarchy(theme::Hierarchy::secondary);
    m_soundLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_soundLabel->hide();
    m_sound->layout()->addWidget(m_soundLabel);
    connect(m_sound, &QAbstractButton::clicked, &m_engine, &DiveManager::toggleAudio);
    m_timer = new PlainButton;
    m_timer->setObjectName(QStringLiteral("oxygenButton"));
    m_timer->setAccessibleName(QStringLiteral("Show O₂ tank"));
    m_timer->setToolTip(QStringLiteral("Show O₂ tank"));
    m_timer->setCursor(Qt::PointingHandCursor);
    auto *oxygen = new QHBoxLayout(m_timer);
    oxygen->setContentsMargins(0, 0, 0, 0);
    oxygen->addWidget(new OxygenLabel);
    // showTimer and toggleTaskList may be empty. A click on either button then does nothing.
    connect(m_timer, &QAbstractButton::clicked, this, [this] {
        if (m_actions.showTimer)
            m_actions.showTimer();
    });
    m_tasks =
        window_parts::symbolButton(QStringLiteral("checklist"), theme::SystemColor::cyan, title2, QStringLiteral("Tasks"));
    m_tasks->setObjectName(QStringLiteral("taskListButton"));
    connect(m_tasks, &QAbstractButton::clicked, this, [this] {
        if (m_actions.toggleTaskList)
            m_actions.toggleTaskList();
    });
    m_surface = new KitButton(QStringLiteral("Surface"), ButtonStyle::bordered);
    m_surface->setObjectName(QStringLiteral("surfaceButton"));
    m_surface->setSymbol(QStringLiteral("arrow.up.to.line"));
    m_surface->setMinimumHeight(36);
    // refresh() disables this button when the rules forbid surfacing, which is the case on an
    // abyss dive.
    connect(m_surface, &QAbstractButton::clicked, this, [this] { m_engine.surface(true); });
    for (QWidget *control : {static_cast<QWidget *>(m_sound), static_cast<QWidget *>(m_timer),
                             static_cast<QWidget *>(m_tasks), static_cast<QWidget *>(m_surface)})
        controls->addWidget(control, 0, Qt::AlignVCenter);
    controls->addStretch(1);
    column->addLayout(controls);

    // refresh() takes no arguments, so each connected signal simply triggers a full re-read of the
    // engine's state.
    connect(&m_engine, &DiveManager::currentSessionChanged, this, &MainWindowActiveDiveView::refresh);
    // Closed (the dive goes on without it) or minimised, the window's seconds are seen by no one.
    connect(&m_engine, &DiveManager::ticked, new SeenTick(this, [this] { refresh(); }), &SeenTick::tick);
    connect(&m_engine, &DiveManager::isAudioPlayingChanged, this, &MainWindowActiveDiveView::refresh);
    connect(&m_engine, &DiveManager::isAudioUnavailableChanged, this, &MainWindowActiveDiveView::refresh);
    // The tank's accent is worked out for the appearance.
    theme::followAppearance(this, [this] { refresh(); });
}

SymbolView *MainWindowActiveDiveView::soundSymbol() const {
    return window_parts::buttonSymbol(m_sound);
}

QString MainWindowActiveDiveView::titleLine() const {
    return m_title->text();
}

QString MainWindowActiveDiveView::subtitleLine() const {
    return m_subtitle->text();
}

QString MainWindowActiveDiveView::anchorText() const {
    return m_anchor->text();
}

qreal MainWindowActiveDiveView::anchorOpacity() const {
    return m_anchor->textOpacity();
}

bool MainWindowActiveDiveView::showsBreakHint() const {
    // isHidden rather than isVisible, so the answer reflects the hint's own flag even while the
    // whole screen is not shown.
    return !m_breakHint->isHidden();
}

void MainWindowActiveDiveView::refresh() {
    // With no session, every widget keeps whatever it last showed.
    const std::optional<SessionState> &session = m_engine.currentSession();
    if (!session)
        return; // the root replaces the screen
    // A single clock reading feeds every value, so the tank level, time text and elapsed text
    // agree for the same instant.
    const MainWindowActiveDiveDisplay shown = MainWindowActiveDiveRules::display(*session, m_engine.clock().now());
    // The accent depends on both the mode and this widget, which is why an appearance change calls
    // refresh() too.
    m_tank->setValues(shown.oxygenLevel, shown.timeText, shown.isOnBreak, modeAccentColor(session->mode, this));
    m_title->setText(shown.titleLine);
    m_subtitle->setText(shown.subtitleLine);
    m_anchor->setText(session->anchor);
    m_anchor->setTextOpacity(shown.anchorOpacity);
    m_anchorSymbol->setBreathing(shown.anchorBreathes);
    m_breakHint->setVisible(shown.showsBreakHint);
    // The same count is shown and passed as the wiggle trigger, so the trigger value changes
    // exactly when a new distraction attempt is counted.
    m_blocked->setValue(QString::number(session->distractionAttempts));
    m_blocked->setWiggleTrigger(static_cast<int>(session->distractionAttempts));
    m_elapsed->setValue(shown.elapsedText);

    // The playing and unavailable flags combine into one SoundControl state. That state picks the
    // symbol, colour, enabled state, label and description below.
    const SoundControl::State state = SoundControl::state(m_engine.isAudioPlaying(), m_engine.isAudioUnavailable());
    SymbolView *sound = soundSymbol();
    sound->setSymbol(SoundControl::symbol(state));
    // Only the playing state gets the cyan colour. Every other state is set back to the secondary
    // hierarchy.
    if (state == SoundControl::State::playing)
        sound->setColor(theme::SystemColor::cyan);
    else
        sound->setHierarchy(theme::Hierarchy::secondary);
    m_sound->setEnabled(SoundControl::isEnabled(state));
    m_soundLabel->setText(SoundControl::label(state));
    // An empty label is hidden, so it takes no room inside the button.
    m_soundLabel->setVisible(!m_soundLabel->text().isEmpty());
    m_sound->setToolTip(SoundControl::description(state));
    m_sound->setAccessibleName(SoundControl::description(state));

    // The reason text goes with the disabled state. The tint is orange while surfacing is allowed
    // and gray otherwise.
    setEnabledOrSayWhy(m_surface, shown.canSurface,
                       QStringLiteral("An abyss dive cannot be ended early: it surfaces when its time is up"));
    m_surface->setTint(shown.canSurface ? theme::SystemColor::orange : theme::SystemColor::gray);
}

} // namespace halvane
