/*
 * Lays out the always-allowed step and keeps it in step with its LoginItemsSetupModel. The
 * constructor builds a header, a stacked layout that switches between a spinner page and the lists
 * page, and the main and skip buttons. It then connects the model's signals and starts the scan.
 * listsChanged recreates every row, searchTextChanged recreates only the search result rows, and
 * selectionChanged updates ticks and the summary without rebuilding. Rows are replaced rather than
 * reused, so after each rebuild the tab order is chained again and keyboard focus is handed on to
 * a new row.
 */
#include "ui/onboarding/login_items_setup_view.h"
#include "ui/common/pinned_footer.h"

#include "ui/common/card.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/plain_button.h"
#include "ui/common/progress_spinner.h"
#include "ui/common/symbol_view.h"
#include "ui/common/tab_chain.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/onboarding/onboarding_widgets.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace halvane {

namespace {

// Removes items from the front until the layout is empty and deletes each layout item. Spacers and
// nested layouts have no widget and go with their item.
void clearLayout(QVBoxLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Gone from sight at once; deleted later, as the row may be the one sending.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

LoginItemsSetupView::LoginItemsSetupView(LoginItemsSetupModel::Dependencies dependencies,
                                         LoginItemRow::IconLookup iconLookup, QWidget *parent)
    : QWidget(parent), m_model(std::move(dependencies)), m_iconLookup(std::move(iconLookup)) {
    setObjectName(QStringLiteral("loginItemsSetup"));
    // It takes the keys itself while the apps load (kept for the search), so a screen change leaves it the focus;
    // not a Tab stop.
    setFocusPolicy(Qt::ClickFocus);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, theme::standardPadding, 0, 0);
    stack->setSpacing(20);

    // Header.
    auto *header = new QVBoxLayout;
    header->setSpacing(8);
    header->addWidget(new SymbolView(QStringLiteral("app.badge.checkmark"), theme::SystemColor::cyan, 40, this), 0,
                      Qt::AlignHCenter);
    auto *title = new ElidedLabel(QStringLiteral("Always Allowed Apps"), theme::TextStyle::title3, this);
    title->setTextStyle(theme::TextStyle::title3, QFont::DemiBold);
    header->addWidget(title, 0, Qt::AlignHCenter);
    auto *explanation = onboarding::wrappedText(
        QStringLiteral("Select apps that should always stay accessible during focus sessions. These are typically "
                       "essential utilities."),
        theme::TextStyle::caption, theme::Hierarchy::secondary, Qt::AlignHCenter, QFont::Normal, this);
    explanation->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    header->addWidget(explanation);
    stack->addLayout(header);

    // Loading or the lists.
    auto *states = new QWidget(this);
    m_states = new QStackedLayout(states);
    m_loading = buildLoading();
    m_lists = buildLists();
    m_states->addWidget(m_loading);
    m_states->addWidget(m_lists);
    stack->addWidget(states, 1);

    // Buttons.
    auto *buttons = new QVBoxLayout;
    buttons->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, theme::standardPadding);
    buttons->setSpacing(12);
    // The text is left empty here; refreshButtons() sets it from the model before the view is
    // shown.
    m_main = new KitButton(QString(), ButtonStyle::borderedProminent, this);
    m_main->setTint(theme::SystemColor::cyan);
    m_main->setControlSize(ControlSize::large);
    m_main->setSymbol(QStringLiteral("checkmark"));
    m_main->setFullWidth(true);
    m_main->setMinimumHeight(m_main->sizeHint().height() + 10);
    m_skip = new KitButton(QStringLiteral("Skip for now"), ButtonStyle::plain, this);
    m_main->setObjectName(QStringLiteral("saveAndContinueButton"));
    m_skip->setObjectName(QStringLiteral("skipForNowButton"));
    m_skip->setFont(theme::font(theme::TextStyle::caption));
    m_skip->setContentColor(theme::Hierarchy::secondary);
    buttons->addWidget(m_main);
    PinnedFooter::pin(m_main);
    buttons->addWidget(m_skip, 0, Qt::AlignHCenter);
    stack->addLayout(buttons);

    // Leaving the step replaces it: the click is left first.
    connect(m_main, &KitButton::clicked, &m_model, &LoginItemsSetupModel::saveAndContinue, Qt::QueuedConnection);
    connect(m_skip, &KitButton::clicked, &m_model, &LoginItemsSetupModel::skip, Qt::QueuedConnection);
    // The model's completed is re-emitted as the view's own signal.
    connect(&m_model, &LoginItemsSetupModel::completed, this, &LoginItemsSetupView::completed);
    // While loading, the spinner page shows. When loading ends, the lists page replaces it and the
    // skip button may appear. If the view itself holds the focus, which it uses to collect keys
    // typed during the scan, the search field takes it over.
    connect(&m_model, &LoginItemsSetupModel::loadingChanged, this, [this] {
        m_states->setCurrentWidget(m_model.isLoading() ? m_loading : m_lists);
        refreshButtons();
        if (hasFocus() && !m_model.isLoading())
            m_search->setFocus(Qt::OtherFocusReason);
    });
    connect(&m_model, &LoginItemsSetupModel::listsChanged, this, &LoginItemsSetupView::rebuildLists);
    connect(&m_model, &LoginItemsSetupModel::selectionChanged, this, &LoginItemsSetupView::refreshSelection);
    connect(&m_model, &LoginItemsSetupModel::searchTextChanged, this, &LoginItemsSetupView::rebuildResults);
    // Called before the scan, so the main button never shows without a title.
    refreshButtons();
    // The setup makes this view each time the step comes on screen: the scan starts with it.
    m_model.loadApps();
}

// Gaining the focus after loading passes it straight on to the search field. While loading, the
// view keeps it so keyPressEvent can collect typing.
void LoginItemsSetupView::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    if (!m_model.isLoading() && m_search->isVisible())
        m_search->setFocus(Qt::OtherFocusReason);
}

void LoginItemsSetupView::keyPressEvent(QKeyEvent *event) {
    // Typed while the apps load: kept in the search, which takes the focus once the lists show.
    const QString text = event->text();
    // Only printable text without Control or Alt goes to the search. Shortcuts, Tab, Enter and
    // arrows carry no such text and still reach QWidget's handling.
    if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // insert() puts the text at the cursor and emits textChanged, so the model's search text
        // follows even while the lists page is hidden.
        m_search->insert(text);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Equal stretches above and below centre the spinner and its label in the space the stack gives
// them.
QWidget *LoginItemsSetupView::buildLoading() {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(new ProgressSpinner(20, QColor(), page), 0, Qt::AlignHCenter);
    auto *label = new ElidedLabel(QStringLiteral("Scanning apps..."), theme::TextStyle::body, page);
    label->setHierarchy(theme::Hierarchy::secondary);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

// With a colour, both the symbol and the title take it; without one, both use the secondary
// hierarchy. An empty trailing string adds no note. The row is created without a parent and gets
// one when the caller adds it to a layout.
QWidget *LoginItemsSetupView::sectionHeader(const QString &symbol, const QString &title,
                                            std::optional<theme::SystemColor> color, const QString &trailing) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    layout->setSpacing(4);
    auto *icon = new SymbolView(symbol, QColor(), theme::pixelSize(theme::TextStyle::caption), row);
    layout->addWidget(icon);
    auto *label = new ElidedLabel(title, theme::TextStyle::caption, row);
    label->setTextStyle(theme::TextStyle::caption, QFont::Medium);
    if (color) {
        icon->setColor(*color);
        label->setColor(*color);
    } else {
        icon->setHierarchy(theme::Hierarchy::secondary);
        label->setHierarchy(theme::Hierarchy::secondary);
    }
    layout->addWidget(label);
    layout->addStretch(1);
    if (!trailing.isEmpty()) {
        auto *note = new ElidedLabel(trailing, theme::TextStyle::caption2, row);
        note->setHierarchy(theme::Hierarchy::tertiary);
        layout->addWidget(note);
    }
    return row;
}

// Built once. The three allowed sections start empty and are filled by rebuildLists(). The summary
// line sits below the scroll area rather than inside it, so it stays in sight while the lists
// scroll.
QWidget *LoginItemsSetupView::buildLists() {
    auto *page = new QWidget(this);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(8);

    auto *content = new QWidget;
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 8, 0, 8);
    sections->setSpacing(16);

    // The section widget and its inner row layout are written through the reference parameters, so
    // the members point at them for later fills.
    const auto makeSection = [&](QWidget *&section, QVBoxLayout *&rows, QWidget *header) {
        section = new QWidget(content);
        auto *layout = new QVBoxLayout(section);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(header);
        rows = new QVBoxLayout;
        rows->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
        rows->setSpacing(8);
        layout->addLayout(rows);
        sections->addWidget(section);
    };
    makeSection(m_essentialSection, m_essentialRows,
                sectionHeader(QStringLiteral("lock.fill"), QStringLiteral("Essential Apps"), theme::SystemColor::green,
                              QStringLiteral("Always allowed")));
    makeSection(m_startupSection, m_startupRows,
                sectionHeader(QStringLiteral("power"), QStringLiteral("Startup Apps"), theme::SystemColor::cyan,
                              QStringLiteral("Suggested")));
    makeSection(m_otherSection, m_otherRows,
                sectionHeader(QStringLiteral("checkmark.circle.fill"), QStringLiteral("Also Allowed"),
                              theme::SystemColor::green, QStringLiteral("Chosen before or in Settings")));

    // All Apps: the search field, then its results.
    auto *all = new QWidget(content);
    auto *allLayout = new QVBoxLayout(all);
    allLayout->setContentsMargins(0, 0, 0, 0);
    allLayout->setSpacing(8);
    allLayout->addWidget(sectionHeader(QStringLiteral("magnifyingglass"), QStringLiteral("All Apps"),
                                       std::nullopt, QString()));
    auto *searchRow = new Card([](const QWidget *card) { return theme::quaternary(card); }, 8, all);
    auto *searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(8, 8, 8, 8);
    searchLayout->setSpacing(6);
    auto *glass = new SymbolView(QStringLiteral("magnifyingglass"), QColor(), theme::pixelSize(theme::TextStyle::body),
                                 searchRow);
    glass->setHierarchy(theme::Hierarchy::secondary);
    m_search = new TextField(QStringLiteral("Search for any app..."), searchRow);
    m_search->setLook(TextField::Look::plain);
    m_search->setObjectName(QStringLiteral("appSearchField"));
    // Tab reaches it after the lists; the step itself gives it no focus as it opens.
    m_search->setFocusPolicy(Qt::StrongFocus);
    m_clear = new KitButton(QString(), ButtonStyle::plain, searchRow);
    m_clear->setSymbol(QStringLiteral("xmark.circle.fill"));
    m_clear->setContentColor(theme::Hierarchy::secondary);
    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    m_clear->setObjectName(QStringLiteral("clearSearchButton"));
    // Shown only while the field holds text; rebuildResults() switches it.
    m_clear->hide();
    searchLayout->addWidget(glass);
    searchLayout->addWidget(m_search, 1);
    searchLayout->addWidget(m_clear);
    auto *searchPad = new QHBoxLayout;
    searchPad->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    searchPad->addWidget(searchRow);
    allLayout->addLayout(searchPad);

    m_searchHint =
        onboarding::wrappedText(QStringLiteral("Type to search all installed apps"), theme::TextStyle::caption,
                                theme::Hierarchy::tertiary, Qt::AlignLeft, QFont::Normal, all);
    m_searchHint->setContentsMargins(theme::standardPadding, 8, theme::standardPadding, 8);
    allLayout->addWidget(m_searchHint);
    m_resultRows = new QVBoxLayout;
    m_resultRows->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    m_resultRows->setSpacing(8);
    allLayout->addLayout(m_resultRows);
    // Starts empty; rebuildResults() sets its text and shows it only when the model returns a
    // more-results line.
    m_moreResults = new ElidedLabel(QString(), theme::TextStyle::caption2, all);
    m_moreResults->setHierarchy(theme::Hierarchy::tertiary);
    auto *morePad = new QHBoxLayout;
    morePad->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    morePad->addWidget(m_moreResults);
    allLayout->addLayout(morePad);
    sections->addWidget(all);
    sections->addStretch(1);

    pageLayout->addWidget(onboarding::verticalScrollArea(content, page), 1);

    auto *summary = new QHBoxLayout;
    summary->setSpacing(4);
    summary->addStretch(1);
    summary->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), theme::SystemColor::green,
                                      theme::pixelSize(theme::TextStyle::caption), page));
    m_summary = new ElidedLabel(QString(), theme::TextStyle::caption, page);
    m_summary->setHierarchy(theme::Hierarchy::secondary);
    summary->addWidget(m_summary);
    summary->addStretch(1);
    pageLayout->addLayout(summary);

    // Each edit of the field sets the model's search text, and the model's change signal then
    // rebuilds the result rows.
    connect(m_search, &QLineEdit::textChanged, &m_model, &LoginItemsSetupModel::setSearchText);
    connect(m_clear, &KitButton::clicked, this, [this] {
        // The cross goes with the text it clears: the keyboard goes back to the search for the next one.
        const bool focused = m_clear->hasFocus();
        m_search->clear();
        if (focused)
            m_search->setFocus(Qt::OtherFocusReason);
    });
    return page;
}

// The row reads its lock and tick from the model when it is created; later changes reach it
// through refreshSelection(). A locked row gets no toggled connection, so its clicks change
// nothing. An app allowed in Settings shows that instead of its category.
LoginItemRow *LoginItemsSetupView::makeRow(const InstalledApp &app) {
    const bool locked = m_model.isLocked(app.appId);
    auto *row = new LoginItemRow(app, m_model.isSelected(app.appId), locked, m_iconLookup);
    if (m_model.isAllowedInSettings(app.appId))
        row->setCaption(QStringLiteral("Allowed in Settings"));
    if (!locked)
        connect(row, &LoginItemRow::toggled, this, [this, app] { m_model.toggleSelection(app); });
    else
        row->button()->setFocusPolicy(Qt::NoFocus); // nothing to change: no Tab stop
    return row;
}

namespace {

QList<QWidget *> rowButtons(const QList<LoginItemRow *> &rows) {
    QList<QWidget *> buttons;
    for (LoginItemRow *row : rows)
        buttons.append(row->button());
    return buttons;
}

} // namespace

void LoginItemsSetupView::rebuildLists() {
    // A row ticked or unticked by keyboard moves to the other list: the row that takes its place takes the focus,
    // so the next Space ticks the next app, never the button below.
    const int listFocus = focusedStopIndex(rowButtons(m_listRows));
    const int resultFocus = focusedStopIndex(rowButtons(m_resultRowWidgets));
    // The focused positions are read before the old rows are destroyed. Once the new rows exist
    // they are passed on to handFocusOn together with the search field.
    m_listRows.clear();
    // Each section is hidden while its list is empty. Each row is shown explicitly because it is
    // created without a parent and then added to a parent that may already be visible, where a new
    // child widget does not show on its own.
    const auto fill = [this](QVBoxLayout *rows, QWidget *section, const QList<InstalledApp> &apps) {
        clearLayout(rows);
        for (const InstalledApp &app : apps) {
            LoginItemRow *row = makeRow(app);
            rows->addWidget(row);
            row->show();
            m_listRows.append(row);
        }
        section->setVisible(!apps.isEmpty());
    };
    fill(m_essentialRows, m_essentialSection, m_model.essentialApps());
    fill(m_startupRows, m_startupSection, m_model.loginItems());
    fill(m_otherRows, m_otherSection, m_model.otherAllowedApps());
    // Results are rebuilt as well: an app ticked in the search has moved into an allowed list, and
    // filteredApps() no longer returns it.
    rebuildResults();
    // Updates the summary count, which filling the lists does not do.
    refreshSelection();
    refreshButtons();
    handFocusOn(rowButtons(m_listRows), listFocus, m_search);
    handFocusOn(rowButtons(m_resultRowWidgets), resultFocus, m_search);
}

// Runs on every search text change and at each list rebuild. The clear button and the hint trade
// places depending on whether the field holds text.
void LoginItemsSetupView::rebuildResults() {
    clearLayout(m_resultRows);
    m_resultRowWidgets.clear();
    const bool searching = !m_model.searchText().isEmpty();
    m_clear->setVisible(searching);
    m_searchHint->setVisible(!searching);
    for (const InstalledApp &app : m_model.searchResults()) {
        LoginItemRow *row = makeRow(app);
        m_resultRows->addWidget(row);
        row->show();
        m_resultRowWidgets.append(row);
    }
    const std::optional<QString> more = m_model.moreResultsLine();
    m_moreResults->setText(more.value_or(QString()));
    m_moreResults->setVisible(more.has_value());
    // The chain is rebuilt here because its stops include the result rows just created.
    chainTabStops();
}

void LoginItemsSetupView::chainTabStops() {
    // Rows come and go after the buttons were built: Tab follows the screen from top to bottom instead.
    QList<QWidget *> stops;
    for (LoginItemRow *row : std::as_const(m_listRows))
        stops.append(row->button());
    // Tab moves through the allowed rows from top to bottom, then the search field and its clear
    // button, the result rows, and finally the main and skip buttons.
    stops << m_search << m_clear;
    for (LoginItemRow *row : std::as_const(m_resultRowWidgets))
        stops.append(row->button());
    stops << m_main << m_skip;
    chainTabOrder(stops);
}

void LoginItemsSetupView::refreshSelection() {
    // Pushes the model's state into the rows that exist; setSelected ignores rows that are already
    // right.
    for (LoginItemRow *row : rows())
        row->setSelected(m_model.isSelected(row->app().appId));
    m_summary->setText(m_model.summaryText());
}

void LoginItemsSetupView::refreshButtons() {
    m_main->setText(m_model.mainButtonTitle());
    // Skip appears only after loading, and only when the scan found startup apps.
    m_skip->setVisible(!m_model.isLoading() && m_model.showsSkip());
}

// The width comes from the layout; the height is always preferredHeight, however many rows the
// lists hold.
QSize LoginItemsSetupView::sizeHint() const {
    return QSize(QWidget::sizeHint().width(), preferredHeight);
}

// The list rows come first, then the result rows, matching their order on screen.
QList<LoginItemRow *> LoginItemsSetupView::rows() const {
    return m_listRows + m_resultRowWidgets;
}

// Returns whichever note is showing: the hint while the field is empty, otherwise the more-results
// line, otherwise an empty string.
QString LoginItemsSetupView::searchNote() const {
    if (!m_searchHint->isHidden())
        return m_searchHint->text();
    if (!m_moreResults->isHidden())
        return m_moreResults->text();
    return QString();
}

// isHidden() is used rather than isVisible(), so these answers hold even while the view itself is
// off screen.
bool LoginItemsSetupView::showsEssentialSection() const {
    return !m_essentialSection->isHidden();
}

bool LoginItemsSetupView::showsStartupSection() const {
    return !m_startupSection->isHidden();
}

bool LoginItemsSetupView::showsOtherAllowedSection() const {
    return !m_otherSection->isHidden();
}

bool LoginItemsSetupView::showsLoadingState() const {
    return m_states->currentWidget() == m_loading;
}

} // namespace halvane
