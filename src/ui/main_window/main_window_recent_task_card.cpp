/*
 * Builds one recent-task card as a PlainButton filling the widget: up to two lines of task text
 * over an apps fact and, only when the entry has sites, a sites fact. A tap calls onTap. When
 * onDelete is non-empty, a delete button is laid over the card's top-right corner, starting hidden
 * and fully transparent; hovering fades it in and out, and the Delete key on the card calls
 * onDelete too. m_deleteShown holds the wanted state, so showDelete neither restarts a fade
 * already under way nor hides a button that was shown again before its fade-out ended.
 */
#include "ui/main_window/main_window_recent_task_card.h"

#include "ui/common/delete_key.h"
#include "ui/common/hover_feedback.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"
#include "ui/common/wrapping_label.h"
#include "ui/main_window/main_window_surface_model.h"
#include "ui/main_window/main_window_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvane {

MainWindowRecentTaskCard::MainWindowRecentTaskCard(const TaskHistoryEntry &entry, std::function<void()> onTap,
                                       std::function<void()> onDelete, QWidget *parent)
    : QWidget(parent), m_entry(entry), m_button(new PlainButton(this, HoverFeedback::Transition::easeInOut)) {
    setFixedWidth(theme::scaled(cardWidth)); // wider with a larger text
    // Every card of the row as high as the tallest.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_button);

    m_button->setObjectName(QStringLiteral("recentCard"));
    m_button->setAccessibleName(entry.task);
    m_button->setToolTip(entry.task);
    m_button->setCursor(Qt::PointingHandCursor);
    // As wide as the row gives, never wider: the texts elide.
    m_button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Re-run on each appearance change, so the card's colours follow light and dark.
    theme::followAppearance(this, [this] {
        m_button->setCardLook({theme::withAlpha(theme::primary(this), 0.04), theme::withAlpha(theme::cyan(this), 0.2)},
                              10);
    });
    auto *column = new QVBoxLayout(m_button);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto *task = new WrappingLabel(entry.task, theme::TextStyle::subheadline);
    task->setMaximumLines(2);
    task->setTextStyle(theme::TextStyle::subheadline, QFont::Medium);
    // Minus 24 for the column's 12 px left and right margins: at the unscaled width of 160 the
    // text wraps at 136.
    task->setPreferredWidth(theme::scaled(cardWidth) - 24);
    column->addWidget(task);
    auto *facts = new QHBoxLayout;
    facts->setSpacing(8);
    facts->addWidget(window_parts::iconLabel(QStringLiteral("app.badge.checkmark"), MainWindowSurfaceModel::appsText(entry),
                                     theme::TextStyle::caption2, theme::Hierarchy::secondary));
    // No sites text means no globe fact at all, not an empty one.
    if (const std::optional<QString> sites = MainWindowSurfaceModel::sitesText(entry))
        facts->addWidget(
            window_parts::iconLabel(QStringLiteral("globe"), *sites, theme::TextStyle::caption2, theme::Hierarchy::secondary));
    facts->addStretch(1);
    column->addLayout(facts);
    column->addStretch(1);
    connect(m_button, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });

    if (onDelete) {
        // Parented to the button but kept out of any layout; resizeEvent positions it by hand.
        m_delete = window_parts::symbolButton(QStringLiteral("xmark.circle.fill"), theme::SystemColor::red, 14,
                                      QStringLiteral("Remove from recent sessions"), m_button);
        m_delete->setObjectName(QStringLiteral("deleteButton"));
        m_deleteSymbol = window_parts::buttonSymbol(m_delete);
        // Invisible and hidden at first, so the first hover fades it in from nothing.
        m_deleteSymbol->setSymbolOpacity(0);
        m_delete->hide();
        onDeleteKey(m_button, onDelete);
        m_button->setAccessibleDescription(QStringLiteral("Delete removes it from the recent sessions"));
        connect(m_delete, &QAbstractButton::clicked, this, [onDelete = std::move(onDelete)] { onDelete(); });
        connect(m_button->hover(), &HoverFeedback::hoveredChanged, this, [this](bool hovered) { showDelete(hovered); });
    }
}

bool MainWindowRecentTaskCard::isDeleteShown() const {
    return m_deleteShown;
}

void MainWindowRecentTaskCard::showDelete(bool shown) {
    // Without a delete button, or when the state is unchanged, nothing happens, so repeated hover
    // signals start no new fade.
    if (!m_delete || shown == m_deleteShown)
        return;
    m_deleteShown = shown;
    if (shown) {
        m_delete->show();
        // Raised so it is drawn above the button's laid-out children.
        m_delete->raise();
    }
    Motion::animate(m_deleteSymbol, "symbolOpacity", shown ? 1.0 : 0.0,
                    MotionCurve::easeInOut(HoverFeedback::easeSeconds), 0, [this, shown] {
                        // Hides only if the card still wants it hidden when the fade ends; a hover
                        // that came back meanwhile keeps it visible.
                        if (!shown && !m_deleteShown)
                            m_delete->hide();
                    });
}

void MainWindowRecentTaskCard::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_delete) {
        const QSize size = m_delete->sizeHint();
        // Kept 4 px in from the top and right edges at its size hint, recomputed on every resize.
        m_delete->setGeometry(width() - size.width() - 4, 4, size.width(), size.height());
    }
}

} // namespace halvane
