/*
 * Builds the analysing screen: the diver animation above a panel holding the current message, the
 * quoted task and a depth gauge. On its first showing it schedules four level steps half a second
 * apart. Each step swaps the message, fading it in when the level changed, and moves the gauge
 * bars toward lit or unlit. The animation's visibility follows the "showLoadingAnimation" default,
 * read at construction and again whenever that key changes.
 */
#include "ui/main_window/main_window_analyzing_view.h"

#include "platform/user_defaults.h"
#include "ui/common/elided_label.h"
#include "ui/common/gif_image_view.h"
#include "ui/common/motion.h"
#include "ui/common/theme.h"
#include "ui/common/wrapping_label.h"
#include "ui/main_window/main_window_analyzing_rules.h"

#include <QPainter>
#include <QVBoxLayout>

namespace halvane {

namespace {

// The message panel on the middle ocean colour.
class Panel final : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.fillRect(rect(), theme::oceanMid());
    }
};

// Four bars, 30 by 6, 6 apart; bar i is cyan once the level reaches it, each bar fading over 0.3 s.
class DepthGauge final : public QWidget {
public:
    DepthGauge() {
        // Four bars of 30 plus three gaps of 6 gives a width of 138.
        setFixedSize(4 * 30 + 3 * 6, 6);
        m_lit.fill(0.0);
        // Bar 0 starts lit because level 0 lights it, so the level-0 step finds nothing to
        // animate.
        m_lit[0] = 1.0;
    }
    void setLevel(int level) {
        for (int bar = 0; bar < MainWindowAnalyzingRules::levels; ++bar) {
            const qreal target = MainWindowAnalyzingRules::isBarLit(bar, level) ? 1.0 : 0.0;
            // Adding 1 to both sides lets qFuzzyCompare, which cannot match values near zero,
            // treat 0 and 0 as equal; a bar already at its target is skipped so no fade restarts.
            if (qFuzzyCompare(target + 1, m_lit[bar] + 1))
                continue;
            // Each fade starts from the bar's current value, so a step arriving mid-fade carries
            // on from where the bar is.
            Motion::animateValue(this, m_lit[bar], target, MotionCurve::easeInOut(0.3), [this, bar](qreal value) {
                m_lit[bar] = value;
                update();
            });
        }
    }
    int litBars() const {
        // A bar counts as lit once past halfway: 0.6 counts, 0.4 does not.
        return static_cast<int>(std::count_if(m_lit.cbegin(), m_lit.cend(), [](qreal v) { return v > 0.5; }));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QColor off = theme::white(0.3);
        const QColor on = theme::color(theme::SystemColor::cyan, theme::Appearance::dark);
        for (int bar = 0; bar < MainWindowAnalyzingRules::levels; ++bar) {
            // The bar's 0-to-1 value blends the dim white toward cyan.
            painter.setBrush(theme::mix(off, on, m_lit[bar]));
            // Bar i starts at i * 36, its width of 30 plus the gap of 6.
            painter.drawPath(theme::continuousRoundedRect(QRectF(bar * 36, 0, 30, 6), 3));
        }
    }

private:
    std::array<qreal, MainWindowAnalyzingRules::levels> m_lit{};
};

} // namespace

MainWindowAnalyzingView::MainWindowAnalyzingView(const QString &task, UserDefaults &defaults, QWidget *parent)
    : QWidget(parent), m_defaults(defaults), m_gif(new GIFImageView(QStringLiteral("diver-loading"))),
      m_message(new ElidedLabel(MainWindowAnalyzingRules::message(0), theme::TextStyle::headline)),
      m_task(new WrappingLabel(MainWindowAnalyzingRules::quotedTask(task), theme::TextStyle::subheadline)),
      m_gauge(new DepthGauge) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch(1);
    m_gif->setObjectName(QStringLiteral("diver"));
    column->addWidget(m_gif);

    auto *panel = new Panel;
    panel->setObjectName(QStringLiteral("messagePanel"));
    auto *stack = new QVBoxLayout(panel);
    stack->setContentsMargins(theme::standardPadding, 16, theme::standardPadding, 16);
    stack->setSpacing(10);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setColor(theme::white());
    m_message->setAlignment(Qt::AlignCenter);
    m_task->setObjectName(QStringLiteral("task"));
    m_task->setMaximumLines(2);
    m_task->setNaturalWidthLimit(WrappingLabel::windowRowWidth);
    m_task->setColor(theme::white(0.7));
    m_task->setAlignment(Qt::AlignHCenter);
    stack->addWidget(m_message);
    stack->addWidget(m_task);
    stack->addSpacing(8);
    stack->addWidget(m_gauge, 0, Qt::AlignHCenter);
    column->addWidget(panel);
    column->addStretch(1);

    refreshAnimation();
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == MainWindowAnalyzingRules::showLoadingAnimationKey())
            refreshAnimation();
    });
}

QString MainWindowAnalyzingView::message() const {
    return m_message->text();
}

QString MainWindowAnalyzingView::shownTask() const {
    return m_task->text();
}

bool MainWindowAnalyzingView::showsAnimation() const {
    return !m_gif->isHidden();
}

int MainWindowAnalyzingView::litBars() const {
    // The cast holds because the constructor always creates m_gauge as a DepthGauge.
    return static_cast<DepthGauge *>(m_gauge)->litBars();
}

void MainWindowAnalyzingView::refreshAnimation() {
    // An unset key counts as on, so the diver shows by default.
    m_gif->setVisible(m_defaults.boolOr(MainWindowAnalyzingRules::showLoadingAnimationKey(), true));
}

void MainWindowAnalyzingView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Four steps half a second apart from the first showing; not cancelled, they end with the screen.
    if (m_started)
        return;
    // Setting the flag keeps a later hide and show from scheduling the steps again.
    m_started = true;
    for (int level = 0; level < MainWindowAnalyzingRules::levels; ++level)
        Motion::after(this, level * MainWindowAnalyzingRules::stepSeconds, [this, level] { setDepthLevel(level); });
}

void MainWindowAnalyzingView::setDepthLevel(int level) {
    // Compared before m_depthLevel is overwritten; the level-0 step matches the initial 0, so the
    // first message does not fade in.
    const bool changed = level != m_depthLevel;
    m_depthLevel = level;
    m_message->setText(MainWindowAnalyzingRules::message(level));
    static_cast<DepthGauge *>(m_gauge)->setLevel(level);
    if (changed) {
        // Dropping the opacity to 0 first makes the animation to 1 a fade-in of the new text.
        m_message->setTextOpacity(0.0);
        Motion::animate(m_message, "textOpacity", 1.0, MotionCurve::easeInOut(0.3));
    }
}

void MainWindowAnalyzingView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), theme::oceanDark());
}

} // namespace halvane
