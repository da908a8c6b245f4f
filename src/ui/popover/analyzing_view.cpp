/*
 * Builds the analysis loading screen: a diver picture switched by a user setting, over a card with
 * a stage message, the quoted task and four depth bars. The integer depth level picks the message
 * and is animated into the real-valued shownLevel property, which the bars read on every paint, so
 * setting that property must repaint them. On the first show only, a fade-in starts and four timed
 * calls step the level from 0 to 3 at half-second intervals. The picture follows the stored
 * setting at construction and again whenever that key changes.
 */
#include "ui/popover/analyzing_view.h"

#include "platform/user_defaults.h"
#include "ui/common/card.h"
#include "ui/common/elided_label.h"
#include "ui/common/gif_image_view.h"
#include "ui/common/motion.h"
#include "ui/common/theme.h"
#include "ui/popover/reveal_effect.h"
#include "ui/popover/wrapping_label.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace halvane {

namespace {

// Four bars, lit up to the shown level (a fraction eases a bar in).
class DepthBars final : public QWidget {
public:
    // Four 20-pixel bars with 4-pixel gaps: 4 * 20 + 3 * 4 = 92 pixels wide, matching the 24-pixel
    // step used when painting.
    explicit DepthBars(AnalyzingView *view) : QWidget(view), m_view(view) { setFixedSize(4 * 20 + 3 * 4, 4); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor off = QColor::fromRgbF(1, 1, 1, 0.3);
        const QColor on = theme::cyan(this);
        for (int i = 0; i < 4; ++i) {
            // Bar i is fully lit once shownLevel reaches i, dark at i - 1 or below, and mixed in
            // between. At shownLevel 1.4, bars 0 and 1 get 1, bar 2 gets 0.4 and bar 3 gets 0. So
            // level 0 lights one bar, as litBars() says.
            const qreal lit = std::clamp(m_view->shownLevel() - i + 1, 0.0, 1.0);
            painter.fillPath(theme::continuousRoundedRect(QRectF(i * 24, 0, 20, 4), 2), theme::mix(off, on, lit));
        }
    }

private:
    AnalyzingView *m_view;
};

} // namespace

const QString AnalyzingView::showLoadingAnimationKey = QStringLiteral("showLoadingAnimation");

const QStringList &AnalyzingView::depthMessages() {
    static const QStringList messages{QStringLiteral("Scanning your apps..."), QStringLiteral("Diving deeper..."),
                                      QStringLiteral("Curating your workspace..."),
                                      QStringLiteral("Setting your focus...")};
    return messages;
}

AnalyzingView::AnalyzingView(const QString &task, UserDefaults &defaults, QWidget *parent)
    : QWidget(parent), m_defaults(defaults) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_picture = new GIFImageView(QStringLiteral("diver-loading"), this);
    column->addWidget(m_picture);

    m_card = new Card(theme::oceanMid(), 0, this);
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(0, 12, 0, 12);
    card->setSpacing(6);
    m_message = new ElidedLabel(QString(), theme::TextStyle::subheadline, m_card);
    m_message->setTextStyle(theme::TextStyle::subheadline, QFont::Medium);
    m_message->setColor(Qt::white);
    m_message->setAlignment(Qt::AlignCenter);
    card->addWidget(m_message);
    m_task = new WrappingLabel(QStringLiteral("\"") + task + QStringLiteral("\""), theme::TextStyle::caption, m_card);
    m_task->setColor(QColor::fromRgbF(1, 1, 1, 0.7));
    m_task->setAlignment(Qt::AlignHCenter);
    m_task->setMaximumLines(2);
    auto *taskRow = new QVBoxLayout;
    taskRow->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    taskRow->addWidget(m_task);
    card->addLayout(taskRow);
    // Parented to the view first because the bars read shownLevel through that pointer, then moved
    // into the card so the card's layout holds them.
    m_bars = new DepthBars(this);
    m_bars->setParent(m_card);
    card->addSpacing(6);
    card->addWidget(m_bars, 0, Qt::AlignHCenter);
    column->addWidget(m_card);

    // Sets the first message and starts the bars towards level 0 before the timeline runs.
    setDepthLevel(0);
    applySetting();
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == showLoadingAnimationKey)
            applySetting();
    });
    RevealEffect::hold(this, {0, 1, 0});
}

void AnalyzingView::applySetting() {
    // With no stored value the picture shows.
    m_picture->setVisible(m_defaults.boolOr(showLoadingAnimationKey, true));
}

bool AnalyzingView::showsPicture() const {
    // isHidden reflects the explicit setting, so this answers correctly even before the widget is
    // on screen, unlike isVisible.
    return !m_picture->isHidden();
}

void AnalyzingView::setDepthLevel(int level) {
    // Negative levels clamp to 0. Levels past the last message keep the last one: level 5 shows
    // "Setting your focus..." while the bars animate to 5, all lit.
    m_depthLevel = std::max(0, level);
    const QStringList &messages = depthMessages();
    m_message->setText(messages.at(std::min<qsizetype>(m_depthLevel, messages.size() - 1)));
    Motion::animate(this, "shownLevel", static_cast<qreal>(m_depthLevel), MotionCurve::easeInOut(0.3));
}

void AnalyzingView::setShownLevel(qreal level) {
    m_shownLevel = level;
    m_bars->update();
}

QString AnalyzingView::message() const {
    return m_message->text();
}

QString AnalyzingView::taskLine() const {
    return m_task->text();
}

void AnalyzingView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Later shows change nothing, so showing the screen again does not restart the timeline.
    if (m_started)
        return;
    m_started = true;
    // Fade in, then the four stages, each measured from now.
    RevealEffect::reveal(this, {0, 1, 0}, MotionCurve::easeIn(0.3));
    // Delays count from this show, so the last stage arrives 1.5 seconds after the screen first
    // appears.
    Motion::after(this, 0.0, [this] { setDepthLevel(0); });
    Motion::after(this, 0.5, [this] { setDepthLevel(1); });
    Motion::after(this, 1.0, [this] { setDepthLevel(2); });
    Motion::after(this, 1.5, [this] { setDepthLevel(3); });
}

void AnalyzingView::paintEvent(QPaintEvent *) {
    QPainter(this).fillRect(rect(), theme::oceanDark());
}

} // namespace halvane
