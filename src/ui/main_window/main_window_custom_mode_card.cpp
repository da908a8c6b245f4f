/*
 * Builds the home screen's custom-session card: a PlainButton fills the widget and shows a circled
 * slider symbol, a title, a tagline, two icon captions and a chevron. A DashedOutline sits over
 * the button as a sibling outside the layout. It is raised above the button, stretched to the
 * widget's full rect on every resize, and lets mouse events pass through so the button still gets
 * them. A click calls the action given to the constructor, if one was given.
 */
#include "ui/main_window/main_window_custom_mode_card.h"

#include "ui/common/elided_label.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/main_window/main_window_circle_symbol.h"
#include "ui/main_window/main_window_widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace halvane {

namespace {

// The dashed outline over the card: 1 wide, dashes of 6, cyan at 30 %.
class DashedOutline final : public QWidget {
public:
    // Lying on top of the card, the outline must ignore the mouse, or it would swallow the
    // button's clicks and hover.
    explicit DashedOutline(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(theme::withAlpha(theme::cyan(this), 0.3), 1);
        pen.setDashPattern({6, 6});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset centres the 1-wide stroke on whole pixels: for a 300×80 widget the
        // path runs from 0.5 to 299.5, so neither edge is clipped in half.
        painter.drawPath(theme::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12));
    }
};

} // namespace

MainWindowCustomModeCard::MainWindowCustomModeCard(std::function<void()> action, QWidget *parent)
    : QWidget(parent), m_button(new PlainButton(this, HoverFeedback::Transition::easeInOut)),
      m_outline(new DashedOutline(this)) {
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_button);

    m_button->setObjectName(QStringLiteral("customCard"));
    m_button->setAccessibleName(QStringLiteral("Custom Session"));
    m_button->setCursor(Qt::PointingHandCursor);
    // As wide as the row gives, never wider: the texts elide.
    m_button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(m_button);
    row->setContentsMargins(theme::standardPadding, theme::standardPadding - 4, theme::standardPadding,
                            theme::standardPadding - 4);
    row->setSpacing(16);
    auto *badge = new MainWindowCircleSymbol(QStringLiteral("slider.horizontal.3"), QColor(), QColor(), 50,
                                             theme::pixelSize(theme::TextStyle::title2));
    row->addWidget(badge);
    // The badge is created with empty colours, so its colours and the card's two cyan looks exist
    // only once this callback has run.
    theme::followAppearance(this, [this, badge] {
        const QColor cyan = theme::cyan(this);
        m_button->setCardLook({theme::withAlpha(cyan, 0.03)}, {theme::withAlpha(cyan, 0.08)}, 12);
        badge->setColors(cyan, theme::withAlpha(cyan, 0.2));
    });
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new ElidedLabel(QStringLiteral("Custom Session"), theme::TextStyle::headline));
    auto *tagline = new ElidedLabel(QStringLiteral("Your focus, your rules"), theme::TextStyle::caption);
    tagline->setHierarchy(theme::Hierarchy::secondary);
    texts->addWidget(tagline);
    auto *facts = new QHBoxLayout;
    facts->setSpacing(12);
    facts->addWidget(window_parts::iconLabel(QStringLiteral("gear"), QStringLiteral("Configure"), theme::TextStyle::caption2,
                                     theme::Hierarchy::secondary));
    facts->addWidget(window_parts::iconLabel(QStringLiteral("app.badge"), QStringLiteral("Apps & Sites"),
                                     theme::TextStyle::caption2, theme::Hierarchy::secondary));
    facts->addStretch(1);
    texts->addLayout(facts);
    row->addLayout(texts, 1);
    auto *chevron =
        new SymbolView(QStringLiteral("chevron.right"), QColor(), theme::pixelSize(theme::TextStyle::caption));
    theme::followAppearance(chevron, [chevron] { chevron->setColor(theme::withAlpha(theme::gray(chevron), 0.5)); });
    row->addWidget(chevron);
    // The outline was created before any of the button's contents, so it has to be raised
    // explicitly to be drawn over them.
    m_outline->raise();
    // An empty action is allowed; the click then does nothing.
    connect(m_button, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void MainWindowCustomModeCard::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The outline is not in any layout, so only this keeps it covering the whole card.
    m_outline->setGeometry(rect());
}

} // namespace halvane
