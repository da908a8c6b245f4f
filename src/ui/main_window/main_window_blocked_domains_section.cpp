/*
 * Builds and keeps current the collapsible blocked-sites section: a header button that opens or
 * closes a body holding the grouping buttons, the domain field with its "+" button and refusal
 * line, and the domain chips, plus a one-line summary that shows while collapsed. Each edit reads
 * the list through the binding, changes a copy with MainWindowBlockedDomainsRules, writes it back
 * and then calls refresh(). refresh() redraws the header count, the grouping states, the chips and
 * the summary. Rebuilding the groupings or the chips chains Tab through tabStops() again and emits
 * tabStopsChanged so an owner can follow. The constructor must create m_flow and m_chipRow before
 * its closing rebuildGroupings() and refresh() calls, because both use them.
 */
#include "ui/main_window/main_window_blocked_domains_section.h"

#include "blocking/blocked_host_matcher.h"

#include "ui/common/chip.h"
#include "ui/common/disabled_reason.h"
#include "ui/common/divider.h"
#include "ui/common/elided_label.h"
#include "ui/common/flow_layout.h"
#include "ui/common/grouping_button.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/tab_chain.h"
#include "ui/common/text_field.h"
#include "ui/common/wrapping_label.h"
#include "ui/main_window/main_window_blocked_domains_rules.h"
#include "ui/main_window/main_window_domain_chip.h"
#include "ui/main_window/main_window_widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace halvane {

MainWindowBlockedDomainsSection::MainWindowBlockedDomainsSection(Binding<QStringList> blockedDomains,
                                                     QList<WebsiteGrouping> groupings,
                                                     std::function<bool(const WebsiteGrouping &)> isGroupingActive,
                                                     std::function<void(const WebsiteGrouping &)> onToggleGrouping,
                                                     QWidget *parent)
    : QWidget(parent), m_domains(std::move(blockedDomains)), m_groupings(std::move(groupings)),
      m_isActive(std::move(isGroupingActive)), m_onToggle(std::move(onToggleGrouping)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // Header
    const auto orange = theme::SystemColor::orange;
    // The whole header row is one button, so a click on the globe, the text or the chevron toggles
    // the body.
    m_header = new PlainButton(this);
    m_header->setObjectName(QStringLiteral("blockedSitesHeader"));
    m_header->setCursor(Qt::PointingHandCursor);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(4);
    auto *globe = new SymbolView(QStringLiteral("globe"), orange, theme::pixelSize(theme::TextStyle::caption));
    m_headerText = new ElidedLabel(QString(), theme::TextStyle::caption);
    m_headerText->setTextStyle(theme::TextStyle::caption, QFont::Medium);
    m_headerText->setColor(orange);
    m_chevron = new SymbolView(QStringLiteral("chevron.down"), QColor(), theme::pixelSize(theme::TextStyle::caption2));
    m_chevron->setHierarchy(theme::Hierarchy::secondary);
    headerRow->addWidget(globe);
    headerRow->addWidget(m_headerText);
    headerRow->addStretch(1);
    headerRow->addWidget(m_chevron);
    connect(m_header, &QAbstractButton::clicked, this, &MainWindowBlockedDomainsSection::toggleExpanded);
    column->addWidget(m_header);

    // Body, while expanded
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("blockedSitesBody"));
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(6);
    auto *groups = new QVBoxLayout;
    groups->setContentsMargins(0, 4, 0, 4);
    groups->setSpacing(6);
    auto *groupsTitle = new ElidedLabel(QStringLiteral("Quick Add Groups"), theme::TextStyle::caption2);
    groupsTitle->setHierarchy(theme::Hierarchy::tertiary);
    groups->addWidget(groupsTitle);
    auto *flowBox = new QWidget;
    // Holds the grouping buttons; rebuildGroupings() empties and refills it.
    m_flow = new FlowLayout(4);
    m_flow->setContentsMargins(0, 0, 0, 0);
    flowBox->setLayout(m_flow);
    groups->addWidget(flowBox);
    body->addLayout(groups);
    body->addWidget(new Divider);

    auto *addRow = new QHBoxLayout;
    addRow->setSpacing(6);
    m_field = new TextField(QStringLiteral("Add individual domain..."));
    m_field->setObjectName(QStringLiteral("domainField"));
    m_field->setTextStyle(theme::TextStyle::caption);
    m_field->setCornerRadius(4);
    // Every keystroke re-evaluates the "+" button, and the connection further down hides the
    // refusal, so a refusal only ever describes text that has not been edited since.
    connect(m_field, &QLineEdit::textChanged, this, &MainWindowBlockedDomainsSection::refreshAddButton);
    // Return and "+" share addDomain(), so both paths refuse, add and clear in the same way.
    connect(m_field, &QLineEdit::returnPressed, this, &MainWindowBlockedDomainsSection::addDomain);
    m_add = window_parts::symbolButton(QStringLiteral("plus.circle.fill"), orange, theme::pixelSize(theme::TextStyle::body),
                               QStringLiteral("Add domain"));
    m_add->setObjectName(QStringLiteral("addDomainButton"));
    connect(m_add, &QAbstractButton::clicked, this, &MainWindowBlockedDomainsSection::addDomain);
    addRow->addWidget(m_field, 1);
    addRow->addWidget(m_add);
    body->addLayout(addRow);
    m_refusal = new WrappingLabel(QString(), theme::TextStyle::caption2);
    m_refusal->setObjectName(QStringLiteral("domainRefusal"));
    m_refusal->setNaturalWidthLimit(WrappingLabel::windowRowWidth);
    m_refusal->setColor(orange);
    m_refusal->hide();
    connect(m_field, &QLineEdit::textChanged, m_refusal, &QWidget::hide);
    body->addWidget(m_refusal);

    // Every domain in full: the chips wrap onto further lines rather than running off the edge.
    m_chipRow = new QWidget;
    m_chipRow->setObjectName(QStringLiteral("chipStrip"));
    // Parented to m_chipRow, so m_chipRow->layout() returns this FlowLayout; tabStops() and
    // rebuildChips() rely on that when they static_cast it.
    auto *chips = new FlowLayout(4, flow::ReportedWidth::proposed, m_chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    // m_chipStrip and m_chipRow are one widget: refresh() sets visibility through the first name
    // and the chip code reaches the layout through the second.
    m_chipStrip = m_chipRow;
    body->addWidget(m_chipStrip);
    // m_expanded starts false, so the body starts hidden and toggleExpanded() first shows it.
    m_body->hide();
    column->addWidget(m_body);

    // Collapsed summary
    m_collapsed = new ElidedLabel(QString(), theme::TextStyle::caption2);
    m_collapsed->setObjectName(QStringLiteral("collapsedSummary"));
    m_collapsed->setHierarchy(theme::Hierarchy::secondary);
    column->addWidget(m_collapsed);

    // The buttons must exist before refresh() sets their active states. With an empty list,
    // refresh() builds no chips, because it matches the empty m_chipDomains.
    rebuildGroupings();
    refresh();
}

QString MainWindowBlockedDomainsSection::refusalText() const {
    // A hidden refusal reports empty even though its label still holds the last reason.
    return m_refusal->isHidden() ? QString() : m_refusal->text();
}

QString MainWindowBlockedDomainsSection::headerText() const {
    return m_headerText->text();
}

QStringList MainWindowBlockedDomainsSection::chipDomains() const {
    return m_chipDomains;
}

QString MainWindowBlockedDomainsSection::collapsedText() const {
    return m_collapsed->text();
}

bool MainWindowBlockedDomainsSection::showsCollapsedText() const {
    return !m_collapsed->isHidden();
}

bool MainWindowBlockedDomainsSection::showsChips() const {
    // The strip's own hidden flag stays clear while the body is collapsed, so m_expanded is
    // checked as well.
    return m_expanded && !m_chipStrip->isHidden();
}

void MainWindowBlockedDomainsSection::toggleExpanded() {
    m_expanded = !m_expanded;
    m_chevron->setSymbol(m_expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    if (m_expanded) {
        // The maximum height is pinned to 0 before show() so the body appears with no height.
        // refresh() fills it before sizeHint() is measured. When the animation ends, the cap is
        // lifted so chips added later can grow the body.
        m_body->setMaximumHeight(0);
        m_body->show();
        refresh();
        const int target = m_body->sizeHint().height();
        Motion::animateValue(
            m_body, 0, target, MotionCurve::easeInOut(0.2),
            [this](qreal h) { m_body->setMaximumHeight(static_cast<int>(h)); }, 0,
            [this] { m_body->setMaximumHeight(QWIDGETSIZE_MAX); });
    } else {
        // Refreshing first shows the collapsed summary at once, because m_expanded is already
        // false. The finishing step hides the body only if it is still collapsed, so a second
        // click during the animation leaves it shown.
        refresh();
        Motion::animateValue(
            m_body, m_body->height(), 0, MotionCurve::easeInOut(0.2),
            [this](qreal h) { m_body->setMaximumHeight(static_cast<int>(h)); }, 0,
            [this] {
                if (!m_expanded) {
                    m_body->hide();
                    m_body->setMaximumHeight(QWIDGETSIZE_MAX);
                }
            });
    }
    // Emitted as the animation starts, not when it ends.
    emit expandedChanged(m_expanded);
}

void MainWindowBlockedDomainsSection::addDomain() {
    // A site that would block every site under it stays in the field, with the reason under it.
    if (const QString refusal = MainWindowBlockedDomainsRules::refusal(m_field->text()); !refusal.isEmpty()) {
        m_refusal->setText(refusal);
        m_refusal->show();
        return;
    }
    // The list is written back only when add() reports a change. The field is cleared in every
    // non-refused case: typing a site that is already listed empties the field and leaves the list
    // as it was.
    QStringList domains = m_domains.get();
    if (MainWindowBlockedDomainsRules::add(domains, m_field->text()))
        m_domains.set(domains);
    m_field->clear();
    refresh();
}

void MainWindowBlockedDomainsSection::removeBlockedDomainAnimated(const QString &domain) {
    // The list is written back even when no entry matched.
    QStringList domains = m_domains.get();
    MainWindowBlockedDomainsRules::remove(domains, domain);
    m_domains.set(domains);
    refresh();
}

void MainWindowBlockedDomainsSection::setGroupings(const QList<WebsiteGrouping> &groupings) {
    // An equal list keeps the existing buttons, and with them any focus they hold.
    if (groupings == m_groupings)
        return;
    m_groupings = groupings;
    rebuildGroupings();
}

void MainWindowBlockedDomainsSection::rebuildGroupings() {
    m_flow->clear();
    m_groupingButtons.clear();
    for (const WebsiteGrouping &grouping : m_groupings) {
        // With no isGroupingActive predicate, a button starts inactive. After the caller's toggle
        // runs, refresh() rereads every button's state, the header and the chips from the caller.
        auto *button = new GroupingButton(grouping, m_isActive && m_isActive(grouping), [this, grouping] {
            if (m_onToggle)
                m_onToggle(grouping);
            refresh();
        });
        // For example, a grouping named "Social" gives "grouping_Social".
        button->setObjectName(QStringLiteral("grouping_") + grouping.name);
        m_flow->addWidget(button);
        m_groupingButtons.append(button);
    }
    chainTabOrder(tabStops());
    emit tabStopsChanged();
}

QList<QWidget *> MainWindowBlockedDomainsSection::tabStops() const {
    // The order follows the drawing: header, each grouping's chip then its delete button, field,
    // "+", then the site chips.
    QList<QWidget *> stops{m_header};
    for (GroupingButton *button : m_groupingButtons)
        stops << button->chip() << button->deleteButton();
    stops << m_field << m_add;
    // qobject_cast skips any layout item whose widget is not a domain chip.
    auto *row = static_cast<FlowLayout *>(m_chipRow->layout());
    for (int i = 0; i < row->count(); ++i)
        if (auto *chip = qobject_cast<MainWindowDomainChip *>(row->itemAt(i)->widget()))
            stops.append(chip->chip());
    return stops;
}

void MainWindowBlockedDomainsSection::refresh() {
    const QStringList domains = m_domains.get();
    // The count comes from BlockedHostMatcher::appliedCount over the list, not from the list's
    // size.
    m_headerText->setText(MainWindowBlockedDomainsRules::heading(BlockedHostMatcher::appliedCount(domains)));
    for (GroupingButton *button : m_groupingButtons)
        button->setActive(m_isActive && m_isActive(button->grouping()));
    // The chips are rebuilt only when the list differs from the one they were built from, so an
    // unchanged list keeps its chip widgets and keyboard focus.
    if (domains != m_chipDomains)
        rebuildChips();
    // With an empty list, both the chip strip and the summary hide. The summary shows only while
    // collapsed and non-empty.
    m_chipStrip->setVisible(!domains.isEmpty());
    m_collapsed->setText(MainWindowBlockedDomainsRules::collapsedSummary(domains));
    m_collapsed->setVisible(!m_expanded && !domains.isEmpty());
    // The field may just have been cleared by addDomain(), so the "+" state is checked again.
    refreshAddButton();
}

void MainWindowBlockedDomainsSection::rebuildChips() {
    auto *row = static_cast<FlowLayout *>(m_chipRow->layout());
    const auto chipStops = [row] {
        QList<QWidget *> stops;
        for (int i = 0; i < row->count(); ++i)
            if (auto *chip = qobject_cast<MainWindowDomainChip *>(row->itemAt(i)->widget()))
                stops.append(chip->chip());
        return stops;
    };
    // The focused chip's position is taken before the old chips are deleted; a value below 0 means
    // no chip held the focus.
    const int focused = focusedStopIndex(chipStops());
    // takeAt(0) until it returns null empties the layout. Each widget is hidden now, so it leaves
    // the layout at once, and deleted later from the event loop.
    while (QLayoutItem *item = row->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Read from the binding again, so the next refresh() compares against exactly the list these
    // chips show.
    m_chipDomains = m_domains.get();
    for (const QString &domain : m_chipDomains) {
        row->addWidget(new MainWindowDomainChip(domain, [this, domain] {
            // The chip goes with its domain: remove it after its own click has been handled.
            QMetaObject::invokeMethod(
                this, [this, domain] { removeBlockedDomainAnimated(domain); }, Qt::QueuedConnection);
        }));
    }
    // Tab reaches the sites after the field, where they are seen; a site removed by keyboard hands the focus to the
    // one that takes its place (or the field, when none is left).
    const QList<QWidget *> stops = chipStops();
    chainTabOrder(tabStops());
    emit tabStopsChanged();
    // chip() returns an inner widget; its parent MainWindowDomainChip is the one shown.
    if (focused >= 0)
        for (QWidget *chip : stops)
            chip->parentWidget()->show(); // at once: a chip not yet shown cannot take the focus
    // For example, removing the third of four chips by keyboard puts the focus on the new third
    // chip, the one that followed it.
    handFocusOn(stops, focused, m_field);
}

void MainWindowBlockedDomainsSection::refreshAddButton() {
    // Text of only spaces or tabs, such as "  ", leaves the button disabled.
    const bool can = MainWindowBlockedDomainsRules::canAdd(m_field->text());
    // When disabled, the button is given this text as the reason.
    setEnabledOrSayWhy(m_add, can, QStringLiteral("Type a site to add, such as example.com"));
    // The button's symbol is dimmed to 40% while adding is not possible.
    window_parts::buttonSymbol(m_add)->setSymbolOpacity(can ? 1.0 : 0.4);
}

} // namespace halvane
