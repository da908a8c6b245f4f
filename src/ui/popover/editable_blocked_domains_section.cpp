/*
 * Builds the blocked-site editor and keeps it in step with a list it does not own: a heading
 * button that folds and unfolds the section, an entry row with a plus button and a refusal line, a
 * wrapping scroll area of site chips, an empty hint and a one-line summary. Each change reads the
 * owner's list through the binding's get, edits a copy with BlockedDomainsRules, writes it back
 * through set and calls reload. reload rebuilds the chips before refreshState sets the texts, the
 * visibility and the chip area's height, and that order matters because refreshState measures the
 * flow layout that rebuildChips fills. Resizes rerun refreshState so the height follows the width.
 */
#include "ui/popover/editable_blocked_domains_section.h"

#include "blocking/blocked_host_matcher.h"

#include "ui/common/disabled_reason.h"
#include "ui/common/slim_scroll_bar.h"

#include "ui/common/card.h"
#include "ui/common/chip.h"
#include "ui/common/elided_label.h"
#include "ui/common/flow_layout.h"
#include "ui/common/kit_button.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/tab_chain.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/wrapping_label.h"
#include "ui/popover/blocked_domain_chip.h"
#include "ui/popover/blocked_domains_rules.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvane {

namespace {

// Used twice in refreshState: as the ceiling of the chip area's fixed height and as the point past
// which its vertical scroll bar appears.
constexpr int maxChipAreaHeight = 60;

} // namespace

// The binding is moved in. Its get may be unset, and refreshState, rebuildChips and addDomain then
// work on an empty list.
EditableBlockedDomainsSection::EditableBlockedDomainsSection(Binding binding, QWidget *parent)
    : QWidget(parent), m_binding(std::move(binding)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    // 1. Heading.
    m_heading = new PlainButton(this);
    auto *heading = new QHBoxLayout(m_heading);
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(4);
    auto *globe = new SymbolView(QStringLiteral("globe"), theme::SystemColor::orange,
                                 theme::pixelSize(theme::TextStyle::caption), m_heading);
    heading->addWidget(globe);
    m_headingLabel = new ElidedLabel(QString(), theme::TextStyle::caption, m_heading);
    m_headingLabel->setTextStyle(theme::TextStyle::caption, QFont::Medium);
    m_headingLabel->setColor(theme::SystemColor::orange);
    heading->addWidget(m_headingLabel);
    heading->addStretch(1);
    m_chevron = new SymbolView(QStringLiteral("chevron.down"), QColor(), theme::pixelSize(theme::TextStyle::caption2),
                               m_heading);
    m_chevron->setHierarchy(theme::Hierarchy::secondary);
    heading->addWidget(m_chevron);
    // Every child of the heading ignores the mouse, so a press on the globe, label or chevron
    // reaches the PlainButton and emits clicked. It runs after the last child is added, because
    // children added later would not be covered.
    for (QWidget *child : m_heading->findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_heading, &QAbstractButton::clicked, this, &EditableBlockedDomainsSection::toggleExpanded);
    column->addWidget(m_heading);

    // 2. Expanded part.
    m_expandedPart = new QWidget(this);
    auto *expanded = new QVBoxLayout(m_expandedPart);
    expanded->setContentsMargins(0, 0, 0, 0);
    expanded->setSpacing(6);
    auto *entryRow = new QHBoxLayout;
    entryRow->setSpacing(6);
    // The card gets its fill from the lambda, which it calls with itself, rather than from a fixed
    // colour.
    auto *field = new Card([](const QWidget *card) { return theme::quaternary(card); }, 4, m_expandedPart);
    auto *fieldLayout = new QHBoxLayout(field);
    fieldLayout->setContentsMargins(8, 4, 8, 4);
    auto *entry = new TextField(QStringLiteral("Add domain..."), field);
    entry->setLook(TextField::Look::plain);
    entry->setTextStyle(theme::TextStyle::caption);
    m_entry = entry;
    fieldLayout->addWidget(m_entry);
    entryRow->addWidget(field, 1);
    m_add = new KitButton(QString(), ButtonStyle::plain, m_expandedPart);
    m_add->setSymbol(QStringLiteral("plus.circle.fill"));
    m_add->setTint(theme::SystemColor::orange);
    m_add->setAccessibleName(QStringLiteral("Add domain"));
    entryRow->addWidget(m_add);
    expanded->addLayout(entryRow);
    m_refusal = new WrappingLabel(QString(), theme::TextStyle::caption2, m_expandedPart);
    m_refusal->setColor(theme::SystemColor::orange);
    m_refusal->hide();
    expanded->addWidget(m_refusal);
    connect(m_entry, &QLineEdit::returnPressed, this, &EditableBlockedDomainsSection::addDomain);
    connect(m_add, &QAbstractButton::clicked, this, &EditableBlockedDomainsSection::addDomain);
    // Any edit hides a refusal left from the last attempt. The plus is enabled only while canAdd
    // accepts the text, and otherwise it carries the hint as the reason it is off.
    connect(m_entry, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_refusal->hide();
        setEnabledOrSayWhy(m_add, BlockedDomainsRules::canAdd(text),
                           QStringLiteral("Type a site to add, such as example.com"));
    });

    // Tab skips the scroll area and lands on the chips inside it. The horizontal bar stays off
    // because the flow layout wraps, and widgetResizable gives the chip box the viewport's width.
    m_chipScroll = new QScrollArea(m_expandedPart);
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setFocusPolicy(Qt::NoFocus);
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setAutoFillBackground(false);
    m_chipScroll->viewport()->setAutoFillBackground(false);
    m_chipBox = new QWidget(m_chipScroll);
    m_flow = new FlowLayout(4, flow::ReportedWidth::proposed, m_chipBox);
    m_flow->setContentsMargins(0, 0, 0, 0);
    SlimScrollBar::install(m_chipScroll, SlimScrollBar::popoverLook);
    m_chipScroll->setWidget(m_chipBox);
    expanded->addWidget(m_chipScroll);
    m_emptyHint = new ElidedLabel(QStringLiteral("No sites blocked"), theme::TextStyle::caption2, m_expandedPart);
    m_emptyHint->setHierarchy(theme::Hierarchy::tertiary);
    expanded->addWidget(m_emptyHint);
    column->addWidget(m_expandedPart);

    // 3. Collapsed summary.
    m_summary = new ElidedLabel(QString(), theme::TextStyle::caption2, this);
    m_summary->setHierarchy(theme::Hierarchy::secondary);
    column->addWidget(m_summary);

    // The field starts empty, so the plus is disabled here by hand, before the first reload fills
    // the chips and texts from the owner's list.
    setEnabledOrSayWhy(m_add, false, QStringLiteral("Type a site to add, such as example.com"));
    reload();
}

void EditableBlockedDomainsSection::reload() {
    rebuildChips();
    refreshState();
}

void EditableBlockedDomainsSection::refreshState() {
    // The list is read again on every call, never cached, so a change made by the owner shows on
    // the next reload or resize.
    const QStringList domains = m_binding.get ? m_binding.get() : QStringList{};
    // The number in the heading is BlockedHostMatcher::appliedCount of the list, not the list's
    // length.
    m_headingLabel->setText(BlockedDomainsRules::heading(BlockedHostMatcher::appliedCount(domains)));
    m_chevron->setSymbol(m_expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
    m_expandedPart->setVisible(m_expanded);
    // With no sites the chip area hides and the hint shows. Both sit inside the expanded part, so
    // neither is seen while collapsed, and the summary shows only when collapsed with at least one
    // site.
    m_chipScroll->setVisible(!domains.isEmpty());
    m_emptyHint->setVisible(domains.isEmpty());
    m_summary->setText(BlockedDomainsRules::collapsedSummary(domains));
    m_summary->setVisible(!m_expanded && !domains.isEmpty());
    if (!domains.isEmpty()) {
        // The popover's column inside its margins until the section has its own width.
        const int width = this->width() > 50 ? this->width() : 268;
        const int wanted = m_flow->heightForWidth(width);
        // For example, chips that want 90 pixels get an area 60 high with a scroll bar as needed,
        // while chips that want 40 get 40 and no bar.
        m_chipScroll->setFixedHeight(std::min(wanted, maxChipAreaHeight));
        m_chipScroll->setVerticalScrollBarPolicy(wanted > maxChipAreaHeight ? Qt::ScrollBarAsNeeded
                                                                            : Qt::ScrollBarAlwaysOff);
    }
}

void EditableBlockedDomainsSection::rebuildChips() {
    QList<QWidget *> oldChips;
    for (Chip *chip : chips())
        oldChips.append(chip);
    // The index among the old chips of the one that holds the focus, taken before they go. It
    // stays negative when none does.
    const int focused = focusedStopIndex(oldChips);
    // The old chips go at once from sight; the layout deletes them a moment later.
    for (int i = 0; i < m_flow->count(); ++i) {
        if (QWidget *old = m_flow->itemAt(i)->widget())
            old->hide();
    }
    m_flow->clear();
    const QStringList domains = m_binding.get ? m_binding.get() : QStringList{};
    for (const QString &domain : domains) {
        Chip *chip = BlockedDomainChip::create(
            domain,
            [this, domain] {
                // Later: the chip that asked goes with the rebuild.
                QMetaObject::invokeMethod(
                    this,
                    [this, domain] {
                        // The list is read when the queued call runs, not when the chip was made,
                        // so the removal applies to the list as it stands then.
                        QStringList list = m_binding.get();
                        BlockedDomainsRules::remove(list, domain);
                        m_binding.set(list);
                        reload();
                    },
                    Qt::QueuedConnection);
            },
            m_chipBox);
        m_flow->addWidget(chip);
    }
    // A site removed by keyboard hands the focus to the one that takes its place (or the entry, when none is left).
    QList<QWidget *> newChips;
    for (Chip *chip : chips()) {
        // Chips are shown at once only when focus must move and the box is visible. Otherwise they
        // appear as the layout shows them.
        if (focused >= 0 && !m_chipBox->isHidden())
            chip->show(); // at once, not when the layout gets round to it: a hidden chip cannot take the focus
        newChips.append(chip);
    }
    handFocusOn(newChips, focused, m_entry);
    emit chipsRebuilt(); // the owner chains the Tab stops, these among its own
}

QList<QWidget *> EditableBlockedDomainsSection::tabStops() const {
    // The stops include the entry, the plus and the chips even while the section is collapsed and
    // they are hidden.
    QList<QWidget *> stops{m_heading, m_entry, m_add};
    for (Chip *chip : chips())
        stops.append(chip);
    return stops;
}

void EditableBlockedDomainsSection::toggleExpanded() {
    // Only the flag and the visible state change. The chips are not rebuilt.
    m_expanded = !m_expanded;
    refreshState();
}

void EditableBlockedDomainsSection::addDomain() {
    // A site that would block every site under it stays in the field, with the reason under it.
    if (const QString refusal = BlockedDomainsRules::refusal(m_entry->text()); !refusal.isEmpty()) {
        // The refusal stays shown until the text changes, because the textChanged handler hides
        // it.
        m_refusal->setText(refusal);
        m_refusal->show();
        return;
    }
    QStringList list = m_binding.get ? m_binding.get() : QStringList{};
    // add edits the copy and reports whether it changed it. set and reload run only when it did,
    // so a rejected entry leaves the owner's list and the chips untouched.
    const bool added = BlockedDomainsRules::add(list, m_entry->text());
    // Clearing emits textChanged, which also hides the refusal and disables the plus.
    m_entry->clear(); // emptied also when nothing was added
    if (added && m_binding.set) {
        m_binding.set(list);
        reload();
    }
}

void EditableBlockedDomainsSection::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A new width can change how many rows the chips wrap into, so the chip area's height is
    // measured again.
    refreshState();
}

QString EditableBlockedDomainsSection::newDomain() const {
    return m_entry->text();
}

void EditableBlockedDomainsSection::setNewDomain(const QString &text) {
    m_entry->setText(text);
}

QString EditableBlockedDomainsSection::refusalText() const {
    // A hidden refusal still keeps its old text, so the visibility check makes this read empty.
    return m_refusal->isHidden() ? QString() : m_refusal->text();
}

QString EditableBlockedDomainsSection::headingText() const {
    return m_headingLabel->text();
}

QString EditableBlockedDomainsSection::summaryText() const {
    return m_summary->text();
}

bool EditableBlockedDomainsSection::summaryShown() const {
    return !m_summary->isHidden();
}

bool EditableBlockedDomainsSection::emptyHintShown() const {
    // The hint's own hidden flag stays false while the whole expanded part is hidden, so the
    // collapsed state is checked separately.
    return m_expanded && !m_emptyHint->isHidden();
}

QList<Chip *> EditableBlockedDomainsSection::chips() const {
    QList<Chip *> list;
    for (int i = 0; i < m_flow->count(); ++i) {
        // Only Chip items are kept, in layout order, and any other item in the layout is skipped.
        if (auto *chip = qobject_cast<Chip *>(m_flow->itemAt(i)->widget()))
            list.append(chip);
    }
    return list;
}

} // namespace halvane
