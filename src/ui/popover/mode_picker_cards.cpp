/*
 * Builds the mode picker's cards as PlainButtons: a dive mode card, a saved session card, the
 * custom card and a recent task chip. Each factory lays out an icon and texts inside the button
 * and makes the button's direct children ignore the mouse so the button takes the click. It wires
 * clicked to the given callback, which may be empty and is checked only on the click. Colours that
 * depend on the theme are set inside theme::followAppearance callbacks. A recent task chip may
 * carry a delete button that hover reveals, and deleteButtonOf later finds it by its object name.
 */
#include "ui/popover/mode_picker_cards.h"

#include "ui/common/delete_key.h"
#include "ui/common/elided_label.h"
#include "ui/common/hover_feedback.h"
#include "ui/common/mode_accent.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"
#include "ui/common/wrapping_label.h"
#include "ui/popover/mode_picker_rules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace halvane {

namespace {

// This object name is the one link between the delete button, passThrough, which must leave it
// clickable, and deleteButtonOf, which looks it up.
const QString deleteButtonName = QStringLiteral("recentTaskDelete");

// The colour is left as an invalid QColor, and callers set a hierarchy or a colour afterwards.
SymbolView *symbol(const QString &name, theme::TextStyle style, QWidget *parent) {
    return new SymbolView(name, QColor(), theme::pixelSize(style), parent);
}

// A symbol and a text in one colour level, side by side (a SwiftUI label).
QHBoxLayout *labelRow(const QString &icon, const QString &text, theme::TextStyle style, QWidget *parent) {
    auto *row = new QHBoxLayout;
    row->setSpacing(3);
    SymbolView *glyph = symbol(icon, style, parent);
    glyph->setHierarchy(theme::Hierarchy::secondary);
    row->addWidget(glyph);
    auto *label = new ElidedLabel(text, style, parent);
    label->setHierarchy(theme::Hierarchy::secondary);
    row->addWidget(label);
    return row;
}

SymbolView *chevron(QWidget *parent) {
    SymbolView *glyph = symbol(QStringLiteral("chevron.right"), theme::TextStyle::caption, parent);
    glyph->setHierarchy(theme::Hierarchy::tertiary);
    return glyph;
}

// The row is created as the card's own layout, with 12 between the icon, the texts and the
// chevron.
QHBoxLayout *cardRow(PlainButton *card, int horizontal, int vertical) {
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(horizontal, vertical, horizontal, vertical);
    row->setSpacing(12);
    return row;
}

// Everything inside a card lets the card take the click and the pointer.
void passThrough(QWidget *card) {
    // Only direct children are changed. A widget that ignores the mouse also passes it on for its
    // own children, so nested glyphs are covered, and the delete button is skipped by name so it
    // still takes its own clicks.
    for (QWidget *child : card->findChildren<QWidget *>()) {
        if (child->objectName() != deleteButtonName && child->parentWidget() == card)
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

// The custom card's round icon: a cyan disc with the sliders symbol.
class SliderDisc final : public QWidget {
public:
    explicit SliderDisc(QWidget *parent) : QWidget(parent) {
        // It is 32 square, matching the 32-pixel icon column of the other cards, so the texts line
        // up.
        setFixedSize(32, 32);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SymbolView(QStringLiteral("slider.horizontal.3"), theme::SystemColor::cyan, 14, this), 0,
                          Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::withAlpha(theme::cyan(this), 0.2));
        painter.drawEllipse(QRectF(rect()));
    }
};

// The custom card's dashed outline, laid over the card without taking the pointer.
class DashedOutline final : public QWidget {
public:
    explicit DashedOutline(QWidget *card) : QWidget(card) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The outline follows the card's size through this filter, and the filter returns false so
        // the card still gets its resize.
        card->installEventFilter(this);
        setGeometry(card->rect());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(theme::withAlpha(theme::cyan(this), 0.3), 1);
        pen.setDashPattern({4, 4});
        painter.setPen(pen);
        // The radius of 8 matches the custom card's look, and the half-pixel inset keeps the
        // dashed stroke inside the widget.
        painter.drawPath(theme::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8));
    }
};

} // namespace

PlainButton *ModePickerCards::diveMode(const DiveMode &mode, std::function<void()> action, QWidget *parent) {
    auto *card = new PlainButton(parent);
    card->setAccessibleName(mode.name);
    theme::followAppearance(card, [card] {
        // The fill is the quaternary colour at half of its own alpha. For example, an alpha of 0.2
        // becomes 0.1.
        card->setCardLook({theme::withAlpha(theme::quaternary(card), theme::quaternary(card).alphaF() * 0.5)}, 8);
    });
    QHBoxLayout *row = cardRow(card, 12, 8);
    auto *icon = new SymbolView(mode.icon, QColor(), theme::pixelSize(theme::TextStyle::title2), card);
    // The mode is captured by value, so the accent is worked out again from the same mode each
    // time the appearance changes.
    theme::followAppearance(icon, [icon, mode] { icon->setColor(modeAccentColor(mode, icon)); });
    icon->setFixedWidth(32);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new WrappingLabel(mode.name, theme::TextStyle::subheadline, card);
    name->setTextStyle(theme::TextStyle::subheadline, QFont::Medium);
    texts->addWidget(name);
    auto *facts = new QHBoxLayout;
    facts->setSpacing(8);
    facts->addLayout(
        labelRow(QStringLiteral("clock"), ModePickerRules::modeDurationText(mode), theme::TextStyle::caption, card));
    facts->addLayout(
        labelRow(QStringLiteral("arrow.down.to.line"), displayName(mode.depth), theme::TextStyle::caption, card));
    facts->addStretch(1);
    texts->addLayout(facts);
    row->addLayout(texts, 1);
    row->addWidget(chevron(card), 0, Qt::AlignVCenter);
    passThrough(card);
    // The callback moves into the lambda and is checked when clicked, so an empty one makes a card
    // that does nothing.
    QObject::connect(card, &QAbstractButton::clicked, card, [action = std::move(action)] {
        if (action)
            action();
    });
    return card;
}

PlainButton *ModePickerCards::savedSession(const DiveMode &session, std::function<void()> action, QWidget *parent) {
    auto *card = new PlainButton(parent);
    card->setAccessibleName(session.name);
    theme::followAppearance(card, [card] { card->setCardLook({theme::withAlpha(theme::cyan(card), 0.05)}, 10); });
    QHBoxLayout *row = cardRow(card, 12, 8);
    auto *icon = new SymbolView(QStringLiteral("bookmark.fill"), theme::SystemColor::cyan,
                                theme::pixelSize(theme::TextStyle::title3), card);
    icon->setFixedWidth(32);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new ElidedLabel(session.name, theme::TextStyle::subheadline, card);
    name->setTextStyle(theme::TextStyle::subheadline, QFont::Medium);
    texts->addWidget(name);
    auto *facts = new QHBoxLayout;
    facts->setSpacing(8);
    const QString minutes = ModePickerRules::savedSessionDurationText(session);
    // The duration fact is left out when its text is empty. The blocked count is always shown.
    if (!minutes.isEmpty())
        facts->addLayout(labelRow(QStringLiteral("clock"), minutes, theme::TextStyle::caption2, card));
    facts->addLayout(labelRow(QStringLiteral("xmark.shield"), ModePickerRules::blockedCountText(session),
                              theme::TextStyle::caption2, card));
    facts->addStretch(1);
    texts->addLayout(facts);
    row->addLayout(texts, 1);
    row->addWidget(chevron(card), 0, Qt::AlignVCenter);
    passThrough(card);
    QObject::connect(card, &QAbstractButton::clicked, card, [action = std::move(action)] {
        if (action)
            action();
    });
    return card;
}

PlainButton *ModePickerCards::custom(std::function<void()> action, QWidget *parent) {
    auto *card = new PlainButton(parent, HoverFeedback::Transition::easeInOut);
    card->setAccessibleName(QStringLiteral("Custom"));
    theme::followAppearance(card, [card] {
        card->setCardLook({theme::withAlpha(theme::cyan(card), 0.03)}, {theme::withAlpha(theme::cyan(card), 0.08)}, 8);
    });
    QHBoxLayout *row = cardRow(card, 12, 8);
    row->addWidget(new SliderDisc(card), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new ElidedLabel(QStringLiteral("Custom"), theme::TextStyle::subheadline, card);
    title->setTextStyle(theme::TextStyle::subheadline, QFont::Medium);
    texts->addWidget(title);
    auto *tagline = new ElidedLabel(QStringLiteral("Your focus, your rules"), theme::TextStyle::caption, card);
    tagline->setHierarchy(theme::Hierarchy::secondary);
    texts->addWidget(tagline);
    row->addLayout(texts, 1);
    SymbolView *arrow = symbol(QStringLiteral("chevron.right"), theme::TextStyle::caption, card);
    theme::followAppearance(arrow, [arrow] { arrow->setColor(theme::withAlpha(theme::gray(arrow), 0.5)); });
    row->addWidget(arrow, 0, Qt::AlignVCenter);
    passThrough(card);
    // The outline is made after passThrough and sets its own mouse transparency. As the last child
    // made, it lies over the other children.
    new DashedOutline(card);
    QObject::connect(card, &QAbstractButton::clicked, card, [action = std::move(action)] {
        if (action)
            action();
    });
    return card;
}

PlainButton *ModePickerCards::recentTask(const TaskHistoryEntry &entry, std::function<void()> onTap,
                                         std::function<void()> onDelete, QWidget *parent) {
    auto *chip = new PlainButton(parent, HoverFeedback::Transition::easeInOut);
    chip->setAccessibleName(entry.task);
    theme::followAppearance(chip, [chip] {
        const QColor fill = theme::withAlpha(theme::quaternary(chip), theme::quaternary(chip).alphaF() * 0.6);
        chip->setCardLook({fill, theme::withAlpha(theme::cyan(chip), 0.3)}, 8);
    });
    auto *column = new QVBoxLayout(chip);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(2);
    auto *task = new ElidedLabel(entry.task, theme::TextStyle::caption, chip);
    task->setTextStyle(theme::TextStyle::caption, QFont::Medium);
    task->setMaximumWidth(theme::scaled(170)); // one line; long tasks are cut
    column->addWidget(task);
    auto *apps = new ElidedLabel(ModePickerRules::appsCountText(entry), theme::TextStyle::caption2, chip);
    apps->setHierarchy(theme::Hierarchy::secondary);
    column->addWidget(apps);
    passThrough(chip);
    QObject::connect(chip, &QAbstractButton::clicked, chip, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    // Without onDelete the chip has no delete button, and deleteButtonOf returns null for it.
    if (!onDelete)
        return chip;

    auto *remove = new PlainButton(chip);
    remove->setObjectName(deleteButtonName);
    remove->setAccessibleName(QStringLiteral("Delete"));
    auto *removeLayout = new QHBoxLayout(remove);
    removeLayout->setContentsMargins(3, 3, 3, 3);
    auto *cross = new SymbolView(QStringLiteral("xmark.circle.fill"), theme::SystemColor::red, 12, remove);
    cross->setAttribute(Qt::WA_TransparentForMouseEvents);
    removeLayout->addWidget(cross);
    remove->adjustSize();
    // It stays hidden until the hover progress first rises above zero.
    remove->hide();
    // At the chip's top-right corner, fading with the chip's hover.
    auto place = [chip, remove] { remove->move(chip->width() - remove->width(), 0); };
    QObject::connect(chip->hover(), &HoverFeedback::progressChanged, remove, [chip, remove, cross, place](qreal t) {
        // t is the hover progress. The button shows while it is above zero, the cross fades with
        // it and raise keeps the button above the chip's labels.
        remove->setVisible(t > 0);
        cross->setSymbolOpacity(t);
        place();
        remove->raise();
        Q_UNUSED(chip)
    });
    // onDeleteKey receives onDelete here, before the lambda below moves it out. Swapped, it would
    // get a moved-from function.
    onDeleteKey(chip, onDelete);
    chip->setAccessibleDescription(QStringLiteral("Delete removes it from the recent tasks"));
    QObject::connect(remove, &QAbstractButton::clicked, remove, [onDelete = std::move(onDelete)] {
        if (onDelete)
            onDelete();
    });
    return chip;
}

PlainButton *ModePickerCards::deleteButtonOf(PlainButton *chip) {
    // A null chip gives null, and so does a chip built without a delete button.
    return chip ? chip->findChild<PlainButton *>(deleteButtonName) : nullptr;
}

} // namespace halvane
