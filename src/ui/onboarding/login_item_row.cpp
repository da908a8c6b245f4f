/*
 * Draws and drives one row of the startup review. The constructor builds a PlainButton holding the
 * state symbol, a category placeholder card with a hidden icon label beside it, the name over a
 * caption, and the badge chip. refresh() sets the symbol, the outline and the badge from m_locked
 * and m_selected, and runs again on every appearance change. The real icon is fetched once, one
 * event-loop turn after the row is first shown, and replaces the placeholder only on success. A
 * click becomes toggled() only on an unlocked row; the parent decides the new state and pushes it
 * back through setSelected().
 */
#include "ui/onboarding/login_item_row.h"

#include "ui/common/card.h"
#include "ui/common/chip.h"
#include "ui/common/elided_label.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"
#include "ui/onboarding/login_items_setup_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace halvane {

// Normalises the category through InstalledApp::knownCategory, then looks it up. Anything outside
// the seven listed names falls back to the widget's secondary colour. The table is built once, on
// the first call.
QColor LoginItemRow::categoryColor(const QString &category, const QWidget *widget) {
    static const QHash<QString, theme::SystemColor> colors = {
        {QStringLiteral("communication"), theme::SystemColor::blue},
        {QStringLiteral("entertainment"), theme::SystemColor::purple},
        {QStringLiteral("coding"), theme::SystemColor::orange},
        {QStringLiteral("design"), theme::SystemColor::pink},
        {QStringLiteral("writing"), theme::SystemColor::teal},
        {QStringLiteral("browser"), theme::SystemColor::cyan},
        {QStringLiteral("system"), theme::SystemColor::gray},
    };
    const auto it = colors.constFind(InstalledApp::knownCategory(category));
    return it == colors.cend() ? theme::secondary(widget) : theme::color(*it, widget);
}

LoginItemRow::LoginItemRow(const InstalledApp &app, bool isSelected, bool isLocked, IconLookup iconLookup,
                           QWidget *parent)
    : QWidget(parent), m_app(app), m_selected(isSelected), m_locked(isLocked), m_iconLookup(std::move(iconLookup)),
      m_button(new PlainButton(this, HoverFeedback::Transition::instant)) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_button);
    m_button->setAccessibleName(app.name);
    m_button->setObjectName(QStringLiteral("loginItemRow"));

    auto *row = new QHBoxLayout(m_button);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);

    // Symbol and colour are left empty here; refresh() picks them from the lock and selection
    // state.
    m_state = new SymbolView(QString(), QColor(), theme::pixelSize(theme::TextStyle::title3), m_button);
    row->addWidget(m_state, 0, Qt::AlignVCenter);

    // The category is copied into a local so the lambdas below capture their own string rather
    // than the app.
    const QString category = app.category;
    m_placeholder = new Card(
        [category](const QWidget *card) { return theme::withAlpha(categoryColor(category, card), 0.15); }, 8, m_button);
    m_placeholder->setFixedSize(36, 36);
    auto *placeholderLayout = new QHBoxLayout(m_placeholder);
    placeholderLayout->setContentsMargins(0, 0, 0, 0);
    auto *categorySymbol = new SymbolView(LoginItemsSetupModel::categoryIcon(category), QColor(), 16, m_placeholder);
    // The symbol's colour is set in this appearance callback rather than once, so it changes with
    // the theme just as the card's fill does.
    theme::followAppearance(categorySymbol, [categorySymbol, category] {
        categorySymbol->setColor(categoryColor(category, categorySymbol));
    });
    placeholderLayout->addWidget(categorySymbol, 0, Qt::AlignCenter);
    m_icon = new QLabel(m_button);
    m_icon->setFixedSize(36, 36);
    m_icon->setScaledContents(true);
    // The label stays hidden until loadIcon() gets a usable pixmap; until then the placeholder
    // holds the icon's spot in the row.
    m_icon->hide();
    row->addWidget(m_placeholder, 0, Qt::AlignVCenter);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new ElidedLabel(app.name, theme::TextStyle::subheadline, m_button);
    name->setTextStyle(theme::TextStyle::subheadline, QFont::Medium);
    m_caption =
        new ElidedLabel(LoginItemsSetupModel::categoryTitle(app.category), theme::TextStyle::caption2, m_button);
    m_caption->setHierarchy(theme::Hierarchy::tertiary);
    texts->addWidget(name);
    texts->addWidget(m_caption);
    row->addLayout(texts, 1);

    m_badge = new Chip(QStringLiteral("Always Allowed"), m_button);
    m_badge->setTextStyle(theme::TextStyle::caption2);
    m_badge->setCapsule(true);
    m_badge->setPadding(8, 4);
    m_badge->setBodyClickable(false);
    // The badge only displays. Mouse events pass through it to the button underneath and it takes
    // no focus, so pressing on the badge toggles the row like any other part of it.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);

    // A locked row swallows the click: no signal goes out, so the model is never asked to change
    // it.
    connect(m_button, &PlainButton::clicked, this, [this] {
        if (!m_locked)
            Q_EMIT toggled();
    });
    theme::followAppearance(this, [this] { refresh(); });
}

QString LoginItemRow::caption() const {
    return m_caption->text();
}

void LoginItemRow::setCaption(const QString &text) {
    m_caption->setText(text);
}

bool LoginItemRow::showsBadge() const {
    return !m_badge->isHidden();
}

// A repeat of the current state returns early, so the parent can push the model's selection into
// every row and only the changed ones repaint.
void LoginItemRow::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    refresh();
}

// Locked takes precedence for the symbol: a locked row shows the green lock even while m_selected
// is false. The outline and the badge still follow m_selected alone.
void LoginItemRow::refresh() {
    const QColor green = theme::green(this);
    if (m_locked) {
        m_state->setSymbol(QStringLiteral("lock.fill"));
        m_state->setColor(green);
    } else if (m_selected) {
        m_state->setSymbol(QStringLiteral("checkmark.circle.fill"));
        m_state->setColor(green);
    } else {
        m_state->setSymbol(QStringLiteral("circle"));
        m_state->setColor(QColor());
        m_state->setHierarchy(theme::Hierarchy::secondary);
    }
    // The same stroke goes into both looks handed to the button: 30% green when selected,
    // transparent otherwise. The second look adds a 5% fill of the primary colour.
    const QColor stroke = m_selected ? theme::withAlpha(green, 0.3) : QColor(Qt::transparent);
    m_button->setCardLook({Qt::transparent, stroke}, {theme::withAlpha(theme::primary(this), 0.05), stroke}, 10);
    m_badge->setColors(green, theme::withAlpha(green, 0.1));
    m_badge->setVisible(m_selected);
}

// m_iconRequested limits the lookup to one per row, however often the row is hidden and shown
// again.
void LoginItemRow::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_iconRequested)
        return;
    m_iconRequested = true;
    // Looked up after the row is drawn, so a long list shows at once.
    Motion::after(this, 0, [this] { loadIcon(); });
}

// Each early return leaves the placeholder on screen and m_hasIcon false: there may be no lookup,
// a null icon or a null pixmap.
void LoginItemRow::loadIcon() {
    if (!m_iconLookup)
        return;
    const QIcon icon = m_iconLookup(m_app.appId);
    if (icon.isNull())
        return;
    const qreal dpr = devicePixelRatioF();
    // The pixmap is asked for at 36x36 logical pixels and the widget's device pixel ratio. On a
    // 2.0 display it is therefore 72x72 device pixels, and the scaled label draws it sharply.
    QPixmap pixmap = icon.pixmap(QSize(36, 36), dpr);
    if (pixmap.isNull())
        return;
    m_icon->setPixmap(pixmap);
    m_icon->show();
    m_placeholder->hide();
    m_hasIcon = true;
}

} // namespace halvane
