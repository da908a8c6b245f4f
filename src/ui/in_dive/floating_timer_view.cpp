/*
 * A fixed-size floating panel for the running dive. It shows a close button, the scuba tank, the
 * session's anchor text, the pomodoro cycle dots, and Surface and Tasks buttons. refresh rebuilds
 * a FloatingTimerState from the engine's current session and clock, then pushes it into the child
 * views. refresh runs at construction, on each session change, and on engine ticks relayed through
 * SeenTick. Inside a FloatingWindow the panel also paints the window's material, keeping it in a
 * cached picture. Hiding the timer and toggling the tasks go through the Actions callbacks, each
 * checked for emptiness; Surface calls the engine directly.
 */
#include "ui/in_dive/floating_timer_view.h"

#include "session/dive_manager.h"
#include "ui/common/elided_label.h"
#include "ui/common/floating_window.h"
#include "ui/common/mode_accent.h"
#include "ui/common/plain_button.h"
#include "ui/common/seen_tick.h"
#include "ui/common/still_picture.h"
#include "ui/common/symbol_view.h"
#include "ui/in_dive/in_dive_colors.h"
#include "ui/in_dive/in_dive_controls.h"
#include "ui/in_dive/scuba_tank_view.h"

#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace halvane {

using namespace in_dive_colors;

namespace {

// One 5-point dot per pomodoro cycle, 3 points apart.
class CycleDots final : public QWidget {
public:
    // Holds a reference to the state rather than a copy, so it draws whatever refresh last stored
    // there.
    explicit CycleDots(const FloatingTimerState &state, QWidget *parent = nullptr) : QWidget(parent), m_state(state) {}

    QSize sizeHint() const override {
        const int n = static_cast<int>(m_state.cycleDots.size());
        // n dots of 5 plus n − 1 gaps of 3. Four cycles give 20 + 9 = 29 wide, and no cycles give
        // 0.
        return {n > 0 ? n * 5 + (n - 1) * 3 : 0, 5};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The row of dots is centred horizontally in whatever width the layout gives.
        const qreal left = (width() - sizeHint().width()) / 2.0;
        qreal x = left;
        for (const CycleDot dot : m_state.cycleDots) {
            // Finished cycles are full accent, the running one is accent at 0.6, and later ones
            // are faint white.
            p.setBrush(dot == CycleDot::finished ? accent() : dot == CycleDot::current ? accent(0.6) : white(0.2));
            p.drawEllipse(QRectF(x, (height() - 5) / 2.0, 5, 5));
            // One dot's 5 points plus the 3-point gap.
            x += 8;
        }
    }

private:
    const FloatingTimerState &m_state;
};

} // namespace

FloatingTimerView::FloatingTimerView(DiveManager &engine, Actions actions, QWidget *parent)
    : QWidget(parent), m_engine(engine), m_actions(std::move(actions)) {
    setFixedSize(panelSize);
    theme::applyAppearance(this, theme::Appearance::dark);
    // Only inside a FloatingWindow does the panel paint the window's material. It then marks
    // itself as painting every pixel, so Qt draws nothing beneath it first.
    if (qobject_cast<FloatingWindow *>(parent)) {
        m_paintsMaterial = true;
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 4, 10, 7);
    column->setSpacing(3);

    auto *closeRow = new QHBoxLayout;
    closeRow->setContentsMargins(0, 0, 0, 0);
    closeRow->addStretch();
    m_close = in_dive_controls::symbolButton(QStringLiteral("xmark.circle.fill"), white(0.4), 14,
                                             QStringLiteral("Hide oxygen bottle"));
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_actions.hideTimer)
            m_actions.hideTimer();
    });
    closeRow->addWidget(m_close);
    column->addLayout(closeRow);

    m_tank = new ScubaTankView;
    m_tank->setFixedSize(ScubaTankView::naturalSize);
    column->addWidget(m_tank, 0, Qt::AlignHCenter);

    m_anchor = new ElidedLabel;
    m_anchor->setFont(theme::font(theme::TextStyle::caption2, QFont::Medium));
    m_anchor->setColor(white(0.8));
    m_anchor->setAlignment(Qt::AlignCenter);
    // Long anchor texts are held to at most 70 wide.
    m_anchor->setMaximumWidth(70);
    column->addWidget(m_anchor, 0, Qt::AlignHCenter);

    // Given m_state by reference, so the dots follow each refresh without being handed the state.
    m_dots = new CycleDots(m_state);
    column->addWidget(m_dots, 0, Qt::AlignHCenter);

    // The stretch pushes the buttons to the bottom of the fixed-size panel.
    column->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addStretch();
    m_surface = new PlainButton;
    m_surface->setCapsule(true);
    m_surface->setCardLook({white(0.1), Qt::transparent}, {white(0.16), Qt::transparent}, 0);
    m_surface->setCursor(Qt::PointingHandCursor);
    m_surface->setFocusPolicy(Qt::NoFocus);
    auto *surfaceLabel = new QHBoxLayout(m_surface);
    surfaceLabel->setContentsMargins(8, 4, 8, 4);
    surfaceLabel->setSpacing(3);
    m_surfaceSymbol = new SymbolView(QStringLiteral("arrow.up.circle.fill"), white(0.7), 10);
    m_surfaceText = new ElidedLabel(QStringLiteral("Surface"));
    m_surfaceText->setFont(theme::font(theme::TextStyle::caption2, QFont::Medium));
    m_surfaceText->setColor(white(0.7));
    for (QWidget *part : {static_cast<QWidget *>(m_surfaceSymbol), static_cast<QWidget *>(m_surfaceText)}) {
        // Clicks on the symbol and the label reach the button beneath them.
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        surfaceLabel->addWidget(part);
    }
    // Calls the engine directly. For abyss dives refresh disables the button, and a disabled
    // button emits no clicked.
    connect(m_surface, &QAbstractButton::clicked, this, [this] { m_engine.surface(true); });
    buttons->addWidget(m_surface);
    m_tasks = in_dive_controls::symbolButton(QStringLiteral("checklist"), white(0.5), 14, QStringLiteral("Tasks"));
    connect(m_tasks, &QAbstractButton::clicked, this, [this] {
        if (m_actions.toggleTasks)
            m_actions.toggleTasks();
    });
    buttons->addWidget(m_tasks);
    buttons->addStretch();
    column->addLayout(buttons);

    // Closed, the panel's seconds are seen by no one: it catches up as it shows again.
    connect(&m_engine, &DiveManager::ticked, new SeenTick(this, [this] { refresh(); }), &SeenTick::tick);
    // A new or ended session refreshes at once, without waiting for a tick.
    connect(&m_engine, &DiveManager::currentSessionChanged, this, &FloatingTimerView::refresh);
    // Fills the views before the first show, so they never display the construction defaults.
    refresh();
}

void FloatingTimerView::paintEvent(QPaintEvent *event) {
    auto *window = qobject_cast<FloatingWindow *>(parentWidget());
    // Without the material flag or a FloatingWindow parent, the default painting is used.
    if (!m_paintsMaterial || !window)
        return QWidget::paintEvent(event);
    const qreal ratio = devicePixelRatioF();
    const QSize size = window->size();
    // The picture is rendered again only when it is missing, when the window's size differs, or
    // when its translucency flips; otherwise it is reused.
    if (m_material.isNull() || m_material.deviceIndependentSize().toSize() != size ||
        m_materialTranslucent != window->isTranslucent()) {
        m_materialTranslucent = window->isTranslucent();
        // Drawn anew for every frame of the slide in, as the window grows.
        m_material = still_picture::render(size, ratio, [&](QPainter &painter) {
            theme::paintMaterial(painter, QRectF(QPointF(0, 0), size), window->material(), theme::Appearance::dark,
                                 window->cornerRadius(), m_materialTranslucent);
        });
    }
    // The picture covers the window, see-through corners included: copied as it is over the area to repaint (the
    // painter starts clipped to it).
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Drawn at minus this widget's position, so the window-sized picture lines up with the window
    // even though the panel sits inside its layout.
    painter.drawPixmap(-pos(), m_material);
}

void FloatingTimerView::refresh() {
    // Copied before the state is replaced, so the dots can be compared afterwards.
    const auto dotsBefore = m_state.cycleDots;
    m_state = FloatingTimerState::from(m_engine.currentSession(), m_engine.clock().now());
    // With no accent mode, as when there is no session, the theme's cyan is used.
    const QColor accentColor = m_state.accentMode ? modeAccentColor(*m_state.accentMode, this) : theme::cyan(this);
    m_tank->setValues(m_state.oxygenLevel, m_state.timeText, m_state.isOnBreak, accentColor);

    // The anchor line shows only while a session exists.
    m_anchor->setVisible(m_state.hasSession);
    m_anchor->setText(m_state.anchor);
    // The dots are hidden when there are none, as in a dive without pomodoro.
    m_dots->setVisible(!m_state.cycleDots.isEmpty());
    // Most ticks leave the dots as they were: neither laid out nor drawn again then.
    if (m_state.cycleDots != dotsBefore) {
        m_dots->updateGeometry();
        m_dots->update();
    }

    // An abyss dive cannot be ended early: the button stays, dimmed and disabled.
    m_surface->setEnabled(m_state.canSurface);
    // Symbol and label dim to 0.3 white while surfacing is not allowed.
    const QColor content = white(m_state.canSurface ? 0.7 : 0.3);
    m_surfaceSymbol->setColor(content);
    m_surfaceText->setColor(content);
    // The tooltip explains only the disabled state; an empty string removes it.
    m_surface->setToolTip(m_state.canSurface ? QString()
                                             : QStringLiteral("An abyss dive lasts until its time is done"));
}

} // namespace halvane
