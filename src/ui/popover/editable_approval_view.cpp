/*
 * Builds the editable review screen, whose app lists, sites, anchor and reasoning all live in the
 * popover flow. The view redraws from the flow's change signals and writes back only through the
 * flow's setters. Search mode swaps the task block, the sites editor and the info line for a
 * search row and filters both app columns by its text. Clicking an app moves it to the other
 * column through a queued update of both lists in the flow. The Tab order is rebuilt whenever the
 * sites editor is rebuilt or its chips change.
 */
#include "ui/popover/editable_approval_view.h"

#include "ui/common/card.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/mode_accent.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/tab_chain.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/wrapping_label.h"
#include "ui/popover/app_column_view.h"
#include "ui/popover/approval_rules.h"
#include "ui/popover/editable_blocked_domains_section.h"
#include "ui/popover/popover_flow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace halvane {

namespace {

// The two-column box keeps this height however many apps it holds.
constexpr int columnsHeight = 160;

// The two columns: tinted halves, a rule between, clipped to a rounded rectangle and outlined.
class Columns final : public QWidget {
public:
    explicit Columns(QWidget *parent) : QWidget(parent) { setFixedHeight(columnsHeight); }

protected:
    // The mask is rebuilt from the same rounded shape on every resize. It is rounded to whole
    // points, so the cut edge is stepped while the outline drawn over it is antialiased.
    void resizeEvent(QResizeEvent *event) override {
        // Scrolled rows are clipped at the rounded corners too.
        setMask(QRegion(theme::continuousRoundedRect(QRectF(rect()), 8).toFillPolygon().toPolygon()));
        QWidget::resizeEvent(event);
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = theme::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8);
        // Leaves a one-point gap for the Rule between the tints. With width 201, half is 100:
        // green fills 0 to 100 and red fills 101 to 201.
        const qreal half = (width() - 1) / 2.0;
        painter.save();
        painter.setClipPath(shape);
        painter.fillRect(QRectF(0, 0, half, height()), theme::withAlpha(theme::green(this), 0.03));
        painter.fillRect(QRectF(half + 1, 0, width() - half - 1, height()), theme::withAlpha(theme::red(this), 0.03));
        painter.restore();
    }
};

// The outline over the columns (children paint over their parent, so it lies on top of them).
class Outline final : public QWidget {
public:
    // A child of the columns that watches them resize, so it always covers them and sits above the
    // lists, which are their children too.
    explicit Outline(QWidget *columns) : QWidget(columns) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        columns->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // raise() after each resize keeps it above the lists. Returning false lets the columns
        // handle every event as usual.
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return false;
    }
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme::withAlpha(theme::secondary(this), 0.2), 1));
        painter.drawPath(theme::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8));
    }
};

// The one-point line between the two lists, in the outline's colour.
class Rule final : public QWidget {
public:
    explicit Rule(QWidget *parent) : QWidget(parent) { setFixedWidth(1); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).fillRect(rect(), theme::withAlpha(theme::secondary(this), 0.2));
    }
};

// Wraps a widget in a row with the screen's side padding and optional top and bottom margins.
QHBoxLayout *padded(QWidget *widget, int top = 0, int bottom = 0) {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(theme::standardPadding, top, theme::standardPadding, bottom);
    row->addWidget(widget);
    return row;
}

KitButton *symbolButton(const QString &symbol, QWidget *parent) {
    auto *button = new KitButton(QString(), ButtonStyle::plain, parent);
    button->setSymbol(symbol);
    button->setContentColor(theme::Hierarchy::secondary);
    return button;
}

// Returns the tinted cell and hands its text label out through `label`; rebuildColumns later fills
// that label with the column's heading.
QWidget *headingCell(const QString &icon, theme::SystemColor color, ElidedLabel *&label, QWidget *parent) {
    auto *cell =
        new Card([color](const QWidget *card) { return theme::withAlpha(theme::color(color, card), 0.1); }, 0, parent);
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    row->addWidget(new SymbolView(icon, color, theme::pixelSize(theme::TextStyle::caption), cell));
    label = new ElidedLabel(QString(), theme::TextStyle::caption, cell);
    label->setTextStyle(theme::TextStyle::caption, QFont::Medium);
    row->addWidget(label);
    row->addStretch(1);
    return cell;
}

// Appends the label to `labels`, so infoTexts can read the info line back in the order the rows
// were made.
QHBoxLayout *infoLabel(const QString &icon, const QString &text, QList<ElidedLabel *> &labels, QWidget *parent) {
    auto *row = new QHBoxLayout;
    row->setSpacing(3);
    auto *glyph = new SymbolView(icon, QColor(), theme::pixelSize(theme::TextStyle::caption), parent);
    glyph->setHierarchy(theme::Hierarchy::secondary);
    row->addWidget(glyph);
    auto *label = new ElidedLabel(text, theme::TextStyle::caption, parent);
    label->setHierarchy(theme::Hierarchy::secondary);
    labels.append(label);
    row->addWidget(label);
    return row;
}

} // namespace

// Builds the blocks in order, then fills the columns, the sites and the search state from the
// flow, and only after that connects the flow's change signals.
EditableApprovalView::EditableApprovalView(const DiveMode &mode, PopoverFlow &flow, QWidget *parent)
    : QWidget(parent), m_mode(mode), m_flow(flow) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(8);

    // 1. Header.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    m_back = symbolButton(QStringLiteral("chevron.left"), this);
    m_back->setToolTip(QStringLiteral("Back"));
    // Back closes the review through the flow; the view does not hide itself.
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_flow.closeApproval(); });
    header->addWidget(m_back);
    header->addStretch(1);
    auto *title = new ElidedLabel(QStringLiteral("Review Setup"), theme::TextStyle::headline, this);
    title->setTextStyle(theme::TextStyle::headline, QFont::DemiBold);
    header->addWidget(title);
    header->addStretch(1);
    // The icon shows the closed state here; applySearchState swaps it whenever search opens or
    // closes.
    m_searchToggle = symbolButton(ApprovalRules::searchToggleIcon(false), this);
    m_searchToggle->setToolTip(QStringLiteral("Search apps"));
    connect(m_searchToggle, &QAbstractButton::clicked, this, &EditableApprovalView::toggleSearch);
    header->addWidget(m_searchToggle);
    column->addLayout(header);

    // 2. Search row.
    m_searchRow = new Card([](const QWidget *card) { return theme::quaternary(card); }, 8, this);
    auto *search = new QHBoxLayout(m_searchRow);
    search->setContentsMargins(8, 8, 8, 8);
    search->setSpacing(6);
    auto *glass = new SymbolView(QStringLiteral("magnifyingglass"), QColor(), theme::pixelSize(theme::TextStyle::body),
                                 m_searchRow);
    glass->setHierarchy(theme::Hierarchy::secondary);
    search->addWidget(glass);
    auto *searchField = new TextField(QStringLiteral("Search apps..."), m_searchRow);
    searchField->setLook(TextField::Look::plain);
    m_search = searchField;
    search->addWidget(m_search, 1);
    m_clearSearch = symbolButton(QStringLiteral("xmark.circle.fill"), m_searchRow);
    m_clearSearch->setToolTip(QStringLiteral("Clear search"));
    connect(m_clearSearch, &QAbstractButton::clicked, this, &EditableApprovalView::clearSearch);
    search->addWidget(m_clearSearch);
    // textChanged also fires for clear() and setText, so clearing or setting the search refreshes
    // the clear button and both columns just as typing does.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clearSearch->setVisible(!text.isEmpty());
        rebuildColumns();
    });
    column->addLayout(padded(m_searchRow));

    // 3. Task block.
    m_taskBlock = new QWidget(this);
    auto *task = new QVBoxLayout(m_taskBlock);
    task->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    task->setSpacing(4);
    // The text is derived from the anchor by the flow's taskText and refreshed on each
    // anchorChanged.
    m_task = new WrappingLabel(PopoverFlow::taskText(flow.anchor()), theme::TextStyle::caption, m_taskBlock);
    m_task->setTextStyle(theme::TextStyle::caption, QFont::Medium);
    m_task->setHierarchy(theme::Hierarchy::secondary);
    m_task->setAlignment(Qt::AlignHCenter);
    task->addWidget(m_task);
    m_reasoning =
        new Card([](const QWidget *card) { return theme::withAlpha(theme::purple(card), 0.1); }, 4, m_taskBlock);
    auto *reasoning = new QHBoxLayout(m_reasoning);
    reasoning->setContentsMargins(8, 4, 8, 4);
    reasoning->setSpacing(4);
    auto *sparkles = new SymbolView(QStringLiteral("sparkles"), theme::SystemColor::purple,
                                    theme::pixelSize(theme::TextStyle::caption2), m_reasoning);
    sparkles->setRotating(true);
    reasoning->addWidget(sparkles, 0, Qt::AlignTop);
    // value_or leaves the label empty when the flow has no reasoning, and the card is hidden in
    // that case.
    auto *why = new WrappingLabel(flow.aiReasoning().value_or(QString()), theme::TextStyle::caption2, m_reasoning);
    why->setHierarchy(theme::Hierarchy::secondary);
    why->setMaximumLines(2);
    reasoning->addWidget(why, 1);
    m_reasoning->setVisible(flow.aiReasoning().has_value());
    task->addWidget(m_reasoning);
    m_keptNote = new WrappingLabel(QString(), theme::TextStyle::caption2, m_taskBlock);
    m_keptNote->setObjectName(QStringLiteral("keptAllowedNote"));
    m_keptNote->setHierarchy(theme::Hierarchy::secondary);
    m_keptNote->setAlignment(Qt::AlignHCenter);
    task->addWidget(m_keptNote);
    column->addWidget(m_taskBlock);

    // 4. Column headings.
    auto *headings = new QHBoxLayout;
    headings->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    headings->setSpacing(0);
    headings->addWidget(
        headingCell(QStringLiteral("checkmark.circle.fill"), theme::SystemColor::green, m_allowedHeading, this), 1);
    headings->addWidget(
        headingCell(QStringLiteral("xmark.circle.fill"), theme::SystemColor::red, m_blockedHeading, this), 1);
    column->addLayout(headings);

    // 5. Columns.
    auto *columns = new Columns(this);
    auto *columnsRow = new QHBoxLayout(columns);
    columnsRow->setContentsMargins(0, 0, 0, 0);
    columnsRow->setSpacing(0);
    // app is captured by value and the flow's lists are copied only when the queued call runs. The
    // move therefore applies to the lists as they stand at that moment, not at the click.
    auto move = [this](const InstalledApp &app, bool fromAllowed) {
        // After the click returns: the column is refilled.
        QMetaObject::invokeMethod(
            this,
            [this, app, fromAllowed] {
                // The app is moved between local copies first, so both setters receive lists that
                // already agree with each other.
                QList<InstalledApp> allowedNow = m_flow.allowedApps();
                QList<InstalledApp> blockedNow = m_flow.blockedApps();
                if (fromAllowed)
                    ApprovalRules::move(app, allowedNow, blockedNow);
                else
                    ApprovalRules::move(app, blockedNow, allowedNow);
                // Both setters run while the flow's Batch object is alive; it ends at the closing
                // brace of this lambda.
                PopoverFlow::Batch batch(m_flow);
                m_flow.setAllowedApps(allowedNow);
                m_flow.setBlockedApps(blockedNow);
            },
            Qt::QueuedConnection);
    };
    // true marks the allowed column. Each column reports a clicked app through its callback, and
    // the callback moves that app to the other column.
    m_allowedList = new AppColumnView(
        true, [move](const InstalledApp &app) { move(app, true); }, columns);
    m_blockedList = new AppColumnView(
        false, [move](const InstalledApp &app) { move(app, false); }, columns);
    // Only the allowed column gets this rule, which asks the flow about each app id.
    m_allowedList->setAlwaysAllowedRule([this](const QString &id) { return m_flow.isAlwaysAllowed(id); });
    columnsRow->addWidget(m_allowedList, 1);
    columnsRow->addWidget(new Rule(columns));
    columnsRow->addWidget(m_blockedList, 1);
    // Made after the lists, so it starts above them; it also raises itself on every resize.
    new Outline(columns);
    column->addLayout(padded(columns));

    // 6. Blocked sites.
    m_domainsHolder = new QWidget(this);
    auto *holder = new QVBoxLayout(m_domainsHolder);
    holder->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    column->addWidget(m_domainsHolder);

    // 7. Info line.
    m_info = new QWidget(this);
    auto *info = new QHBoxLayout(m_info);
    info->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    info->addLayout(infoLabel(QStringLiteral("clock"), ApprovalRules::durationText(mode), m_infoLabels, m_info));
    info->addStretch(1);
    info->addLayout(infoLabel(QStringLiteral("arrow.down.to.line"), displayName(mode.depth), m_infoLabels, m_info));
    info->addStretch(1);
    info->addLayout(infoLabel(QStringLiteral("square.stack"), ApprovalRules::tabsText(mode), m_infoLabels, m_info));
    column->addWidget(m_info);

    // 8. Dive In.
    m_dive = new KitButton(QStringLiteral("Dive In"), ButtonStyle::borderedProminent, this);
    m_dive->setSymbol(QStringLiteral("figure.pool.swim"));
    m_dive->setControlSize(ControlSize::large);
    // The button's tint is recomputed from the mode's accent whenever the appearance changes.
    theme::followAppearance(m_dive, [button = m_dive, mode] { button->setTint(modeAccentColor(mode, button)); });
    m_dive->setFullWidth(true);
    // The mode the screen was built with, even if the selection changed since.
    connect(m_dive, &QAbstractButton::clicked, this, [this] { m_flow.startDive(m_mode); });
    column->addLayout(padded(m_dive));

    // rebuildDomains also chains the Tab order, which includes m_dive, so it must run after Dive
    // In exists.
    rebuildColumns();
    rebuildDomains();
    applySearchState();
    // An empty note hides the label, and keptAllowedNote() then reads back an empty string.
    const auto refreshKeptNote = [this] {
        const QString note = m_flow.keptAllowedNote();
        m_keptNote->setText(note);
        m_keptNote->setVisible(!note.isEmpty());
    };
    refreshKeptNote();
    // Every change of the flow's apps redraws both headings and columns and refreshes the note.
    connect(&flow, &PopoverFlow::appsChanged, this, &EditableApprovalView::rebuildColumns);
    connect(&flow, &PopoverFlow::appsChanged, this, refreshKeptNote);
    // Only reloads the current section; the section itself is replaced only in rebuildDomains.
    connect(&flow, &PopoverFlow::blockedDomainsChanged, this, [this] {
        if (m_domains)
            m_domains->reload();
    });
    connect(&flow, &PopoverFlow::anchorChanged, this,
            [this] { m_task->setText(PopoverFlow::taskText(m_flow.anchor())); });
    connect(&flow, &PopoverFlow::aiReasoningChanged, this, [this, why] {
        why->setText(m_flow.aiReasoning().value_or(QString()));
        m_reasoning->setVisible(m_flow.aiReasoning().has_value());
    });
}

// Headings count the full lists, while the columns show only the apps that match the search. With
// 12 allowed apps and a search matching 3, the heading is built from 12 and the column lists 3.
void EditableApprovalView::rebuildColumns() {
    const QString search = m_search->text();
    const QList<InstalledApp> &allowed = m_flow.allowedApps();
    const QList<InstalledApp> &blocked = m_flow.blockedApps();
    m_allowedHeading->setText(ApprovalRules::allowedHeading(allowed.size()));
    m_blockedHeading->setText(ApprovalRules::blockedHeading(blocked.size()));

    // The empty text is chosen from the search, so an empty column can tell no apps apart from no
    // matches.
    m_allowedList->setApps(ApprovalRules::filtered(allowed, search), ApprovalRules::emptyColumnText(search));
    m_blockedList->setApps(ApprovalRules::filtered(blocked, search), ApprovalRules::emptyColumnText(search));
}

// Replaces the section with a new one that reads and writes the flow's blocked domains through the
// two lambdas, inside the holder's layout.
void EditableApprovalView::rebuildDomains() {
    delete m_domains;
    m_domains = new EditableBlockedDomainsSection({[this] { return m_flow.blockedDomains(); },
                                                   [this](const QStringList &list) { m_flow.setBlockedDomains(list); }},
                                                  m_domainsHolder);
    m_domainsHolder->layout()->addWidget(m_domains);
    // The chips change whenever the list does, so the Tab chain is rebuilt along with them.
    connect(m_domains, &EditableBlockedDomainsSection::chipsRebuilt, this, &EditableApprovalView::chainTabStops);
    chainTabStops();
}

void EditableApprovalView::chainTabStops() {
    // The sites' chips are made after Dive In: Tab still reads the screen from top to bottom.
    QList<QWidget *> stops{m_back, m_searchToggle, m_search, m_clearSearch, m_allowedList, m_blockedList};
    // Without a section the chain runs straight from the blocked column to Dive In.
    if (m_domains)
        stops += m_domains->tabStops();
    stops << m_dive;
    chainTabOrder(stops);
}

// In search mode only the header, the search row, the headings, the columns and Dive In stay
// visible. The clear button shows only while there is text.
void EditableApprovalView::applySearchState() {
    m_searchRow->setVisible(m_showingSearch);
    m_clearSearch->setVisible(!m_search->text().isEmpty());
    m_taskBlock->setVisible(!m_showingSearch);
    m_domainsHolder->setVisible(!m_showingSearch);
    m_info->setVisible(!m_showingSearch);
    m_searchToggle->setSymbol(ApprovalRules::searchToggleIcon(m_showingSearch));
}

// Closing search clears the text, which through textChanged refills both columns unfiltered, and
// rebuilds the sites editor. Opening it puts focus in the search field.
void EditableApprovalView::toggleSearch() {
    m_showingSearch = !m_showingSearch;
    if (!m_showingSearch) {
        m_search->clear();
        // The site editor comes back collapsed and with an empty entry.
        rebuildDomains();
    }
    applySearchState();
    if (m_showingSearch)
        m_search->setFocus(Qt::OtherFocusReason);
}

// clear() emits textChanged, which hides this button and refills both columns.
void EditableApprovalView::clearSearch() {
    m_search->clear();
}

QString EditableApprovalView::searchText() const {
    return m_search->text();
}

// Goes through the same textChanged path as typing, so the columns and the clear button follow.
void EditableApprovalView::setSearchText(const QString &text) {
    m_search->setText(text);
}

QStringList EditableApprovalView::allowedColumn() const {
    return m_allowedList->names();
}

QStringList EditableApprovalView::blockedColumn() const {
    return m_blockedList->names();
}

QString EditableApprovalView::allowedHeading() const {
    return m_allowedHeading->text();
}

QString EditableApprovalView::blockedHeading() const {
    return m_blockedHeading->text();
}

QString EditableApprovalView::allowedEmptyText() const {
    return m_allowedList->emptyText();
}

QString EditableApprovalView::blockedEmptyText() const {
    return m_blockedList->emptyText();
}

QString EditableApprovalView::taskText() const {
    return m_task->text();
}

// A hidden note reads as empty, the same as when the flow has no note.
QString EditableApprovalView::keptAllowedNote() const {
    return m_keptNote->isHidden() ? QString() : m_keptNote->text();
}

// Search hides the whole task block, so this is false during search even when the flow has
// reasoning.
bool EditableApprovalView::reasoningShown() const {
    return !m_taskBlock->isHidden() && !m_reasoning->isHidden();
}

// Duration, depth, tabs: the order the labels were appended in the constructor.
QStringList EditableApprovalView::infoTexts() const {
    QStringList texts;
    for (const ElidedLabel *label : m_infoLabels)
        texts.append(label->text());
    return texts;
}

} // namespace halvane
