/*
 * Builds the panel's advanced options as four stacked sections under a header: commitment level
 * buttons, a tab limit slider, the reactive focus card and the blocked domains editor. Each
 * control writes straight into QuickStartFlow, and three flow signals bring the state back:
 * advancedOptionsChanged refreshes the depth buttons, the card and the slider,
 * blockedDomainsChanged rebuilds the domain chips, and newDomainChanged syncs the field, the add
 * button and the refusal line. The constructor refreshes once at the end, because those signals
 * only report later changes. tabStops gives the keyboard order, and tabStopsChanged follows every
 * chip rebuild.
 */
#include "ui/quick_start/quick_advanced_options.h"

#include "ui/common/card.h"
#include "ui/common/chip.h"
#include "ui/common/disabled_reason.h"
#include "ui/common/elided_label.h"
#include "ui/common/flow_layout.h"
#include "ui/common/mode_accent.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/tab_chain.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"
#include "ui/common/wrapping_label.h"
#include "ui/quick_start/quick_start_flow.h"

#include <QHBoxLayout>
#include <QSlider>
#include <QVBoxLayout>

namespace halvane {

namespace {

ElidedLabel *smallCaption(const QString &text) {
    auto *label = new ElidedLabel(text, theme::TextStyle::caption2);
    label->setHierarchy(theme::Hierarchy::tertiary);
    return label;
}

// Sets only the font, for captions whose text is filled in later by a refresh.
ElidedLabel *tinyText(const QString &text) {
    auto *label = new ElidedLabel(text);
    label->setFont(theme::font(theme::TextStyle::caption2));
    label->setHierarchy(theme::Hierarchy::tertiary);
    return label;
}

} // namespace

QuickAdvancedOptions::QuickAdvancedOptions(QuickStartFlow &flow, QWidget *parent) : QWidget(parent), m_flow(flow) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new SymbolView(QStringLiteral("gearshape.fill"), theme::SystemColor::cyan,
                                     theme::pixelSize(theme::TextStyle::caption)));
    auto *title = new ElidedLabel(QStringLiteral("Advanced Options"), theme::TextStyle::caption);
    title->setTextStyle(theme::TextStyle::caption, QFont::Medium);
    title->setHierarchy(theme::Hierarchy::secondary);
    header->addWidget(title, 1);
    column->addLayout(header);

    // Added in the same order as tabStops lists their controls.
    column->addWidget(buildDepthPicker());
    column->addWidget(buildTabLimit());
    column->addWidget(buildReactiveCard());
    column->addWidget(buildDomains());

    connect(&m_flow, &QuickStartFlow::advancedOptionsChanged, this, [this] {
        refreshDepth();
        refreshReactive();
        // QSlider emits valueChanged only when the value differs, so pushing the flow's value back
        // does not loop into setTabLimit.
        m_slider->setValue(m_flow.tabLimit());
        m_tabValue->setText(tabLimitText());
    });
    connect(&m_flow, &QuickStartFlow::blockedDomainsChanged, this, &QuickAdvancedOptions::rebuildChips);
    connect(&m_flow, &QuickStartFlow::newDomainChanged, this, [this] {
        // Rewritten only when it differs, so the user's own typing is not reset by its echo;
        // setText does not fire textEdited, so this never writes back to the flow.
        if (m_domainField->text() != m_flow.newDomain())
            m_domainField->setText(m_flow.newDomain());
        setEnabledOrSayWhy(m_add, m_flow.canAddDomain(), QStringLiteral("Type a site to add, such as example.com"));
        m_domainRefusal->setText(m_flow.domainRefusal());
        // The refusal line takes space only while the flow has a refusal to show.
        m_domainRefusal->setVisible(!m_flow.domainRefusal().isEmpty());
    });
    refreshDepth();
    refreshReactive();
    rebuildChips();
}

QWidget *QuickAdvancedOptions::buildDepthPicker() {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(smallCaption(QStringLiteral("Commitment Level")));
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    // One equal-width button per level, in allDepthLevels order, each stored in m_depthButtons
    // under its level.
    for (const DepthLevel depth : allDepthLevels()) {
        auto *button = new PlainButton;
        button->setObjectName(QStringLiteral("depth_") + rawValue(depth));
        button->setAccessibleName(displayName(depth));
        auto *inner = new QVBoxLayout(button);
        inner->setContentsMargins(0, 6, 0, 6);
        inner->setSpacing(2);
        auto *symbol = new SymbolView(depthSymbol(depth), QColor(), 12);
        // refreshDepth finds the symbol and the label again by these two object names, so the
        // names must stay as they are.
        symbol->setObjectName(QStringLiteral("symbol"));
        auto *label = new ElidedLabel(displayName(depth));
        label->setObjectName(QStringLiteral("label"));
        label->setFont(theme::font(theme::TextStyle::caption2));
        label->setAlignment(Qt::AlignCenter);
        inner->addWidget(symbol, 0, Qt::AlignHCenter);
        inner->addWidget(label);
        // The click only tells the flow; the button's look changes in refreshDepth when
        // advancedOptionsChanged arrives.
        connect(button, &QAbstractButton::clicked, this, [this, depth] { m_flow.setSelectedDepth(depth); });
        m_depthButtons.insert(depth, button);
        row->addWidget(button, 1);
    }
    column->addLayout(row);
    m_depthCaption = tinyText(QString());
    column->addWidget(m_depthCaption);
    return box;
}

void QuickAdvancedOptions::refreshDepth() {
    for (auto it = m_depthButtons.cbegin(); it != m_depthButtons.cend(); ++it) {
        // The selected level is tinted in its own depth colour, with the fill at 20 %, the border
        // at 50 % and the content at full strength; the other levels get a faint white fill, no
        // border and secondary content.
        const bool selected = it.key() == m_flow.selectedDepth();
        const QColor color = depthColor(it.key(), this);
        const QColor content = selected ? color : theme::secondary(this);
        it.value()->setCardLook({selected ? theme::withAlpha(color, 0.2) : theme::withAlpha(Qt::white, 0.05),
                                 selected ? theme::withAlpha(color, 0.5) : QColor(Qt::transparent)},
                                6);
        it.value()->findChild<SymbolView *>(QStringLiteral("symbol"))->setColor(content);
        it.value()->findChild<ElidedLabel *>(QStringLiteral("label"))->setColor(content);
    }
    // The caption under the buttons is the flow's text for the selected level.
    m_depthCaption->setText(QuickStartFlow::depthCaption(m_flow.selectedDepth()));
}

QString QuickAdvancedOptions::depthCaption() const {
    return m_depthCaption->text();
}

QWidget *QuickAdvancedOptions::buildTabLimit() {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *row = new QHBoxLayout;
    row->addWidget(smallCaption(QStringLiteral("Browser Tab Limit")), 1);
    m_tabValue = new ElidedLabel(tabLimitText(), theme::TextStyle::caption);
    m_tabValue->setTextStyle(theme::TextStyle::caption, QFont::Medium);
    m_tabValue->setColor(theme::SystemColor::cyan);
    m_tabValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_tabValue);
    column->addLayout(row);
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("tabLimit"));
    // Page steps are one tab as well, so a click on the groove moves by a single tab.
    m_slider->setRange(QuickStartFlow::minimumTabLimit, QuickStartFlow::maximumTabLimit);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    // Set before valueChanged is connected, so the first value is not written back to the flow.
    m_slider->setValue(m_flow.tabLimit());
    QPalette palette = m_slider->palette();
    // Cyan as the highlight, for styles that draw the filled part of the groove with it.
    palette.setColor(QPalette::Highlight, theme::cyan(this));
    m_slider->setPalette(palette);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) { m_flow.setTabLimit(value); });
    column->addWidget(m_slider);
    return box;
}

QString QuickAdvancedOptions::tabLimitText() const {
    // Read from the flow rather than the slider, so it shows the value the flow holds.
    return QString::number(m_flow.tabLimit());
}

QWidget *QuickAdvancedOptions::buildReactiveCard() {
    // No fill yet: refreshReactive sets the fill and the border from the flow's reactive state.
    m_reactiveCard = new Card(QColor(), 8);
    auto *row = new QHBoxLayout(m_reactiveCard);
    row->setContentsMargins(10, 10, 10, 10);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    titleRow->addWidget(new SymbolView(QStringLiteral("sparkles"), theme::SystemColor::purple,
                                       theme::pixelSize(theme::TextStyle::caption2)));
    auto *title = new ElidedLabel(QStringLiteral("AI Reactive Focus"), theme::TextStyle::caption);
    title->setTextStyle(theme::TextStyle::caption, QFont::Medium);
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);
    m_reactiveCaption = tinyText(QString());
    column->addWidget(m_reactiveCaption);
    row->addLayout(column, 1);
    m_reactive = new ToggleSwitch;
    m_reactive->setObjectName(QStringLiteral("reactiveFocus"));
    m_reactive->setAccessibleName(QStringLiteral("AI Reactive Focus"));
    m_reactive->setControlSize(ControlSize::small);
    m_reactive->setTint(theme::SystemColor::purple);
    // toggled also fires on setChecked, so refreshReactive only calls it when the switch disagrees
    // with the flow.
    connect(m_reactive, &QAbstractButton::toggled, this, [this](bool on) { m_flow.setAiReactiveFocusEnabled(on); });
    row->addWidget(m_reactive, 0, Qt::AlignVCenter);
    return m_reactiveCard;
}

void QuickAdvancedOptions::refreshReactive() {
    const bool on = m_flow.aiReactiveFocusEnabled();
    const QColor purple = theme::purple(this);
    // On: purple at 10 % fill and 30 % border; off: white at 5 % and 10 %.
    m_reactiveCard->setFill(on ? theme::withAlpha(purple, 0.1) : theme::withAlpha(Qt::white, 0.05));
    m_reactiveCard->setStroke(on ? theme::withAlpha(purple, 0.3) : theme::withAlpha(Qt::white, 0.1));
    m_reactiveCaption->setText(m_flow.reactiveFocusCaption());
    if (m_reactive->isChecked() != on)
        m_reactive->setChecked(on);
}

QString QuickAdvancedOptions::reactiveCaption() const {
    return m_reactiveCaption->text();
}

QWidget *QuickAdvancedOptions::buildDomains() {
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(smallCaption(QStringLiteral("Additional Blocked Domains")));
    m_chipBox = new QWidget;
    m_chipBox->setObjectName(QStringLiteral("domainChips"));
    m_chips = new FlowLayout(4, flow::ReportedWidth::widestRow, m_chipBox);
    m_chips->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_chipBox);

    auto *input = new Card(theme::withAlpha(Qt::white, 0.05), 6);
    auto *row = new QHBoxLayout(input);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    m_domainField = new TextField(QStringLiteral("example.com"));
    m_domainField->setObjectName(QStringLiteral("domainField"));
    m_domainField->setLook(TextField::Look::plain);
    m_domainField->setTextStyle(theme::TextStyle::caption);
    // textEdited fires only for the user's edits, so the flow hears the user and not the field's
    // own updates.
    connect(m_domainField, &QLineEdit::textEdited, this, [this](const QString &text) { m_flow.setNewDomain(text); });
    // Return in the field is passed on as submitted; it does not add the domain.
    connect(m_domainField, &QLineEdit::returnPressed, this, &QuickAdvancedOptions::submitted);
    row->addWidget(m_domainField, 1);
    m_add = new PlainButton;
    m_add->setObjectName(QStringLiteral("addDomain"));
    m_add->setAccessibleName(QStringLiteral("Add domain"));
    auto *plus = new QHBoxLayout(m_add);
    plus->setContentsMargins(0, 0, 0, 0);
    plus->addWidget(new SymbolView(QStringLiteral("plus.circle.fill"), theme::SystemColor::cyan,
                                   theme::pixelSize(theme::TextStyle::caption)));
    // Off until newDomainChanged arrives with canAddDomain true.
    setEnabledOrSayWhy(m_add, false, QStringLiteral("Type a site to add, such as example.com"));
    // "+" turns itself off once the field is empty: the keyboard stays in the field for the next site.
    connect(m_add, &QAbstractButton::clicked, this,
            [this] { pressKeepingKeyboard(m_add, m_domainField, [this] { m_flow.addDomain(); }); });
    row->addWidget(m_add, 0, Qt::AlignVCenter);
    column->addWidget(input);
    m_domainRefusal = new WrappingLabel(QString(), theme::TextStyle::caption2);
    m_domainRefusal->setObjectName(QStringLiteral("domainRefusal"));
    m_domainRefusal->setColor(theme::SystemColor::orange);
    // Hidden until newDomainChanged brings a refusal.
    m_domainRefusal->hide();
    column->addWidget(m_domainRefusal);
    return box;
}

void QuickAdvancedOptions::rebuildChips() {
    // The layout deletes them later; until then they must not show.
    for (int i = 0; i < m_chips->count(); ++i)
        if (QWidget *old = m_chips->itemAt(i)->widget())
            old->hide();
    m_chips->clear();
    const QColor orange = theme::orange(this);
    // One chip per blocked domain, in the flow's order; only the trailing x removes it, since the
    // body does not react to clicks.
    for (const QString &domain : m_flow.blockedDomains()) {
        auto *chip = new Chip(domain);
        chip->setFont(theme::font(theme::TextStyle::caption));
        chip->setTrailingSymbol(QStringLiteral("xmark"), 7);
        chip->setColors(orange, theme::withAlpha(orange, 0.15));
        chip->setRadius(4);
        chip->setPadding(6, 3);
        chip->setSpacing(3);
        chip->setBodyClickable(false);
        chip->setAccessibleName(domain);
        // The domain is captured by value, because the chip is gone after the rebuild that its
        // removal triggers.
        connect(chip, &Chip::trailingClicked, this, [this, domain] {
            // The chip goes with the rebuild: act after its click has been handled.
            QMetaObject::invokeMethod(
                this, [this, domain] { m_flow.removeDomain(domain); }, Qt::QueuedConnection);
        });
        m_chips->addWidget(chip);
    }
    // The empty chip box is hidden so the column shows no gap when there are no domains.
    m_chipBox->setVisible(!m_flow.blockedDomains().isEmpty());
    // Chips are tab stops, so the owner must read tabStops again after every rebuild.
    emit tabStopsChanged();
}

QList<QWidget *> QuickAdvancedOptions::tabStops() const {
    // Order: depth buttons, slider, switch, chips in layout order, then the field and the add
    // button.
    QList<QWidget *> stops;
    for (const DepthLevel depth : allDepthLevels())
        stops.append(m_depthButtons.value(depth));
    stops << m_slider << m_reactive;
    for (int i = 0; i < m_chips->count(); ++i)
        if (auto *chip = qobject_cast<Chip *>(m_chips->itemAt(i)->widget()))
            stops.append(chip);
    stops << m_domainField << m_add;
    return stops;
}

QString QuickAdvancedOptions::domainRefusalText() const {
    // Empty while the line is hidden, even if it still holds an older text.
    return m_domainRefusal->isHidden() ? QString() : m_domainRefusal->text();
}

// Each chip's accessible name is its domain, so this gives the domains in the order shown.
QStringList QuickAdvancedOptions::chipTexts() const {
    QStringList texts;
    for (int i = 0; i < m_chips->count(); ++i)
        if (auto *chip = qobject_cast<Chip *>(m_chips->itemAt(i)->widget()))
            texts.append(chip->accessibleName());
    return texts;
}

} // namespace halvane
