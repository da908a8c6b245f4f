/*
 * Builds the quick start panel's content: a header with a close button and title, a scrolling form
 * (saved sessions, goal, duration, mode, the manual allow-or-block options and an advanced card)
 * and a footer with the Dive In button. All of it is kept in step with a QuickStartFlow that the
 * view creates and owns. The flow's change signals drive small refresh and rebuild methods, and
 * user edits go back to the flow through its setters. After each change the view measures the
 * height its content needs and emits windowHeightChanged, then measures again one turn later once
 * layouts have settled. The Tab chain is rebuilt whenever rows or chips are made or removed.
 */
#include "ui/quick_start/quick_start_view.h"

#include "ui/common/card.h"
#include "ui/common/chip.h"
#include "ui/common/choice_menu.h"
#include "ui/common/disabled_reason.h"
#include "ui/common/elided_label.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"
#include "ui/common/row_keys.h"
#include "ui/common/symbol_view.h"
#include "ui/common/tab_chain.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"
#include "ui/main_window/main_window_approval_view.h"
#include "ui/main_window/main_window_scroll_area.h"
#include "ui/quick_start/app_search_row.h"
#include "ui/quick_start/goal_field.h"
#include "ui/quick_start/mode_button.h"
#include "ui/quick_start/quick_advanced_options.h"
#include "ui/quick_start/quick_block_chip.h"
#include "ui/quick_start/quick_saved_sessions_section.h"
#include "ui/quick_start/selected_app_chip.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>

namespace halvane {

namespace {

// The same 16 as the panel window's corner radius, so the painted backdrop's outline matches the
// window's rounded shape.
constexpr qreal panelRadius = 16;

// Small tertiary caption, used for the Sites and Apps captions, the mode hint and the "No apps
// found" line.
ElidedLabel *captionLabel(const QString &text, QWidget *parent) {
    auto *label = new ElidedLabel(text, theme::TextStyle::caption, parent);
    label->setHierarchy(theme::Hierarchy::tertiary);
    return label;
}

// A bare container that fills no background, so the backdrop painted by paintEvent shows through
// every section built on it.
QWidget *clearBox(QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setAutoFillBackground(false);
    return box;
}

} // namespace

QuickStartView::QuickStartView(DiveManager &engine, QuickStartFlow::Services services, std::function<void()> onDismiss,
                               QWidget *parent)
    : QWidget(parent) {
    // The panel is dark whatever the desktop says.
    theme::applyAppearance(this, theme::Appearance::dark);
    // Created before any build step because those steps read it, for example buildDuration reads
    // the duration and the saved sessions section takes the flow. It is parented to the view, so
    // it lives as long as the view does.
    m_flow = new QuickStartFlow(engine, std::move(services), std::move(onDismiss), this);
    // The view paints its own rounded backdrop in paintEvent, so nothing opaque is drawn under it
    // and the corners stay clear.
    setAttribute(Qt::WA_TranslucentBackground);
    // The same scaled panel width that measuredHeight uses for height-for-width measuring, so the
    // measured height fits the real width.
    setMinimumWidth(theme::scaled(QuickStartFlow::panelWidth));

    // No margins or spacing at any level, so the form fills the window edge to edge and the footer
    // band drawn in paintEvent reaches the window's bottom.
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_form = clearBox(this);
    auto *formLayout = new QVBoxLayout(m_form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);
    m_header = buildHeader();
    formLayout->addWidget(m_header);
    formLayout->addWidget(buildForm(), 1);
    m_footer = buildFooter();
    formLayout->addWidget(m_footer);
    m_root->addWidget(m_form);

    // Escape closes while the form shows (the shortcut sleeps while the form is hidden).
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_form);
    // A window-wide shortcut fires from any focused child. The visibility check keeps Escape from
    // closing the panel while the form is hidden.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_form->isVisible())
            closeByUser();
    });

    // Each flow signal is wired to the narrowest update. A full refresh runs only on the general
    // change signal.
    connect(m_flow, &QuickStartFlow::changed, this, &QuickStartView::refresh);
    connect(m_flow, &QuickStartFlow::useAllowListChanged, this, &QuickStartView::refreshListMode);
    connect(m_flow, &QuickStartFlow::blockedGroupingsChanged, this, &QuickStartView::refreshListMode);
    // Typing rebuilds the result rows and asks for them to be scrolled into view after the next
    // measure.
    connect(m_flow, &QuickStartFlow::appSearchTextChanged, this, [this] {
        rebuildResults();
        revealResults();
    });
    connect(m_flow, &QuickStartFlow::availableAppsChanged, this, &QuickStartView::rebuildResults);
    connect(m_flow, &QuickStartFlow::selectedAppsChanged, this, [this] {
        // The rows stay (the keyboard on one of them too); only their marks change.
        refreshResultSelection();
        rebuildSelected();
    });
    // A second connection to the same signal; Qt runs it after refreshListMode. The rows and chips
    // are rebuilt because their accent colour (appAccent) depends on the allow-list setting.
    connect(m_flow, &QuickStartFlow::useAllowListChanged, this, [this] {
        rebuildResults();
        rebuildSelected();
    });
    // The label follows every duration change, including one picked from chooseDuration's menu.
    connect(m_flow, &QuickStartFlow::durationChanged, this,
            [this] { m_durationLabel->setText(label(m_flow->duration())); });
    connect(m_flow, &QuickStartFlow::goalChanged, this, [this] {
        // Typing already sets the flow's goal from the field, so the flow echoes it back. This
        // check stops that echo from resetting the text and cursor, and from running setGoal
        // again.
        if (m_goal->toPlainText() != m_flow->goal())
            m_goal->setPlainText(m_flow->goal());
    });
    connect(m_flow, &QuickStartFlow::isGoalFocusedChanged, this, [this] {
        // Focus is only taken while the field is shown, for example not in AI-less states where
        // the form is hidden. The cursor goes to the end so typing continues after any text
        // already there.
        if (m_flow->isGoalFocused() && m_goal->isVisible()) {
            m_goal->setFocus(Qt::OtherFocusReason);
            m_goal->moveCursor(QTextCursor::End);
        }
    });
    connect(m_flow, &QuickStartFlow::showAdvancedOptionsChanged, this, [this] {
        if (!m_flow->showAdvancedOptions())
            return;
        // The card opens below the fold: bring it into view once the panel has grown and laid it out.
        Motion::after(this, 0.3, [this] {
            // Checked again after the delay: the card may have been hidden in the meantime, for
            // example by switching to AI mode.
            if (m_advancedCard->isVisible())
                m_scroll->ensureWidgetVisible(m_advancedCard, 0, 12);
        });
    });
    connect(m_flow, &QuickStartFlow::showingApprovalChanged, this, [this] { showApproval(m_flow->showingApproval()); });

    // The saved sessions and advanced sections can add or remove controls, so the whole Tab chain
    // is rebuilt when they say so.
    connect(m_saved, &QuickSavedSessionsSection::tabStopsChanged, this, &QuickStartView::chainTabStops);
    connect(m_advanced, &QuickAdvancedOptions::tabStopsChanged, this, &QuickStartView::chainTabStops);

    // The initial sync from the flow's state. chainTabStops runs last, once every control exists.
    refreshListMode();
    rebuildResults();
    rebuildSelected();
    refresh();
    chainTabStops();
}

QuickStartView::~QuickStartView() = default;

// Header, form and footer

QWidget *QuickStartView::buildHeader() {
    auto *header = clearBox(this);
    header->setObjectName(QStringLiteral("header"));
    auto *row = new QHBoxLayout(header);
    // No bottom margin: the form's own top margin spaces it from the header.
    row->setContentsMargins(20, 16, 20, 0);
    // A 28×28 capsule with a corner of 14, half its side, so it draws as a circle.
    m_close = new PlainButton(header);
    m_close->setObjectName(QStringLiteral("dismissButton"));
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setFixedSize(28, 28);
    m_close->setCapsule(true);
    m_close->setCardLook({theme::withAlpha(Qt::white, 0.1), Qt::transparent}, 14);
    auto *closeLayout = new QHBoxLayout(m_close);
    closeLayout->setContentsMargins(0, 0, 0, 0);
    auto *cross = new SymbolView(QStringLiteral("xmark"), QColor(), 14, m_close);
    cross->setHierarchy(theme::Hierarchy::secondary);
    closeLayout->addWidget(cross, 0, Qt::AlignCenter);
    connect(m_close, &QAbstractButton::clicked, this, &QuickStartView::closeByUser);
    row->addWidget(m_close);
    row->addStretch(1);
    auto *title = new ElidedLabel(QStringLiteral("Quick Focus"), theme::TextStyle::headline, header);
    title->setHierarchy(theme::Hierarchy::secondary);
    // Kept at its full text width so the title is never elided.
    title->setMinimumWidth(title->sizeHint().width());
    row->addWidget(title);
    row->addStretch(1);
    row->addSpacing(28); // balances the close button, so the title stays centred
    return header;
}

// Puts a medium-weight caption 8 px above the given body and returns the pair as one box for the
// form's column.
QWidget *QuickStartView::section(const QString &caption, QWidget *body) {
    auto *box = clearBox(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *title = new ElidedLabel(caption, theme::TextStyle::subheadline, box);
    title->setTextStyle(theme::TextStyle::subheadline, QFont::Medium);
    title->setHierarchy(theme::Hierarchy::secondary);
    column->addWidget(title);
    column->addWidget(body);
    return box;
}

QWidget *QuickStartView::buildForm() {
    // Scrolls vertically. The content is the whole form between header and footer, and
    // measuredHeight asks for its full height, not the viewport's.
    m_scroll = new MainWindowScrollArea(Qt::Vertical, this);
    m_scroll->setObjectName(QStringLiteral("formScroll"));
    auto *content = clearBox(m_scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 12);
    column->setSpacing(14);

    m_saved = new QuickSavedSessionsSection(*m_flow, content);
    // Kept again as a plain widget pointer, which refresh uses to hide the section when there are
    // no saved sessions.
    m_savedSection = m_saved;
    column->addWidget(m_saved);
    column->addWidget(buildGoal());
    column->addWidget(buildDuration());
    column->addWidget(buildMode());
    column->addWidget(buildManual());

    m_advancedCard = new Card(theme::withAlpha(Qt::white, 0.03), 10, content);
    m_advancedCard->setObjectName(QStringLiteral("advancedCard"));
    m_advancedCard->setStroke(theme::withAlpha(Qt::white, 0.1));
    auto *cardLayout = new QVBoxLayout(m_advancedCard);
    cardLayout->setContentsMargins(12, 12, 12, 12);
    m_advanced = new QuickAdvancedOptions(*m_flow, m_advancedCard);
    // Submitting from inside the advanced options goes through the same flow entry point as Return
    // in the goal or search field.
    connect(m_advanced, &QuickAdvancedOptions::submitted, m_flow, &QuickStartFlow::submit);
    cardLayout->addWidget(m_advanced);
    column->addWidget(m_advancedCard);
    // Pushes the sections to the top when the content is shorter than the viewport.
    column->addStretch(1);

    m_scroll->setWidget(content);
    content->setAutoFillBackground(false); // setWidget turns it on
    // Layout requests from the content trigger queueMeasure in eventFilter, so the panel's height
    // follows the content as sections appear or grow.
    content->installEventFilter(this);
    return m_scroll;
}

QWidget *QuickStartView::buildGoal() {
    auto *card = new Card(theme::withAlpha(Qt::white, 0.05), 10, this);
    card->setStroke(theme::withAlpha(Qt::white, 0.15));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 12, 12, 12);
    m_goal = new GoalField(QStringLiteral("What do you want to focus on?"), card);
    m_goal->setObjectName(QStringLiteral("goalField"));
    m_goal->setAccessibleName(QStringLiteral("Goal"));
    layout->addWidget(m_goal);
    // Every edit pushes the full text into the flow; the goalChanged handler's comparison stops
    // the echo.
    connect(m_goal, &QPlainTextEdit::textChanged, this, [this] { m_flow->setGoal(m_goal->toPlainText()); });
    connect(m_goal, &GoalField::submitted, m_flow, &QuickStartFlow::submit);
    return section(QStringLiteral("Goal"), card);
}

QWidget *QuickStartView::buildDuration() {
    m_durationButton = new PlainButton(this);
    m_durationButton->setObjectName(QStringLiteral("durationMenu"));
    m_durationButton->setAccessibleName(QStringLiteral("Duration"));
    m_durationButton->setCardLook({theme::withAlpha(Qt::white, 0.05), Qt::transparent}, 10);
    auto *row = new QHBoxLayout(m_durationButton);
    row->setContentsMargins(12, 12, 12, 12);
    // Starts from the flow's current duration; durationChanged keeps it current from then on.
    m_durationLabel = new ElidedLabel(label(m_flow->duration()), theme::TextStyle::body, m_durationButton);
    row->addWidget(m_durationLabel, 1);
    auto *chevron = new SymbolView(QStringLiteral("chevron.up.chevron.down"), QColor(),
                                   theme::pixelSize(theme::TextStyle::caption), m_durationButton);
    chevron->setHierarchy(theme::Hierarchy::secondary);
    row->addWidget(chevron);
    connect(m_durationButton, &QAbstractButton::clicked, this, &QuickStartView::chooseDuration);
    return section(QStringLiteral("Duration"), m_durationButton);
}

void QuickStartView::chooseDuration() {
    // A new menu is made on each click and parented to the button, so it is deleted with the
    // button at the latest.
    auto *menu = new ChoiceMenu(m_durationButton);
    menu->setObjectName(QStringLiteral("durationChoices"));
    // Every duration becomes a choice, with the current one marked. Picking one only sets it in
    // the flow, and the label follows through durationChanged.
    for (const SessionDuration duration : allSessionDurations())
        menu->addChoice(label(duration), duration == m_flow->duration(),
                        [this, duration] { m_flow->setDuration(duration); });
    menu->popupBelow();
}

QString QuickStartView::durationText() const {
    return m_durationLabel->text();
}

QWidget *QuickStartView::buildMode() {
    auto *box = clearBox(this);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *switchCard = new Card(theme::withAlpha(Qt::white, 0.05), 10, box);
    auto *row = new QHBoxLayout(switchCard);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(0);
    // Two mode buttons side by side form a two-way switch. Each click only sets useAI, and refresh
    // marks which one is selected.
    m_aiMode = new ModeButton(QStringLiteral("AI Focus"), switchCard);
    m_aiMode->setObjectName(QStringLiteral("aiMode"));
    m_manualMode = new ModeButton(QStringLiteral("Manual"), switchCard);
    m_manualMode->setObjectName(QStringLiteral("manualMode"));
    row->addWidget(m_aiMode, 1);
    row->addWidget(m_manualMode, 1);
    connect(m_aiMode, &ModeButton::clicked, this, [this] { m_flow->setUseAI(true); });
    connect(m_manualMode, &ModeButton::clicked, this, [this] { m_flow->setUseAI(false); });
    column->addWidget(switchCard);
    // Empty here; refresh fills it from the flow's mode hint.
    m_modeHint = captionLabel(QString(), box);
    m_modeHint->setObjectName(QStringLiteral("modeHint"));
    column->addWidget(m_modeHint);
    return section(QStringLiteral("Mode"), box);
}

QWidget *QuickStartView::buildManual() {
    m_manual = clearBox(this);
    m_manual->setObjectName(QStringLiteral("manualSection"));
    auto *column = new QVBoxLayout(m_manual);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // 1. Allow or block
    m_listRow = new Card(QColor(), 8, m_manual);
    m_listRow->setObjectName(QStringLiteral("listModeRow"));
    auto *listLayout = new QHBoxLayout(m_listRow);
    listLayout->setContentsMargins(10, 8, 10, 8);
    listLayout->setSpacing(8);
    m_listSymbol = new SymbolView(QStringLiteral("xmark.shield"), QColor(), theme::pixelSize(theme::TextStyle::caption),
                                  m_listRow);
    m_listText = new ElidedLabel(QString(), theme::TextStyle::caption, m_listRow);
    m_listText->setTextStyle(theme::TextStyle::caption, QFont::Medium);
    m_listSwitch = new ToggleSwitch(m_listRow);
    m_listSwitch->setObjectName(QStringLiteral("allowListSwitch"));
    m_listSwitch->setAccessibleName(QStringLiteral("Allow Only"));
    m_listSwitch->setControlSize(ControlSize::small);
    m_listSwitch->setTint(theme::SystemColor::green);
    // The switch writes the mode to the flow. refreshListMode sets the switch back only when it
    // differs, so the two never loop.
    connect(m_listSwitch, &QAbstractButton::toggled, this, [this](bool on) { m_flow->setUseAllowList(on); });
    listLayout->addWidget(m_listSymbol);
    listLayout->addWidget(m_listText, 1);
    listLayout->addWidget(m_listSwitch);
    column->addWidget(m_listRow);

    // 2. Sites
    auto *sites = clearBox(m_manual);
    auto *sitesColumn = new QVBoxLayout(sites);
    sitesColumn->setContentsMargins(0, 0, 0, 0);
    sitesColumn->setSpacing(8);
    sitesColumn->addWidget(captionLabel(QStringLiteral("Sites"), sites));
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    // Chips are laid out two per row by index: 0 → (0,0), 1 → (0,1), 2 → (1,0), 3 → (1,1).
    const auto &groups = QuickStartFlow::quickBlockGroups();
    for (int i = 0; i < groups.size(); ++i) {
        auto *chip = new QuickBlockChip(groups[i].name, groups[i].icon, sites);
        // The name is copied so the lambda doesn't refer to the group list.
        const QString name = groups[i].name;
        connect(chip, &QuickBlockChip::toggled, this, [this, name] { m_flow->toggleGrouping(name); });
        grid->addWidget(chip, i / 2, i % 2);
        m_chips.append(chip);
    }
    // Equal stretch gives both chip columns the same width.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    sitesColumn->addLayout(grid);
    column->addWidget(sites);

    // 3. Apps
    auto *apps = clearBox(m_manual);
    auto *appsColumn = new QVBoxLayout(apps);
    appsColumn->setContentsMargins(0, 0, 0, 0);
    appsColumn->setSpacing(8);
    appsColumn->addWidget(captionLabel(QStringLiteral("Apps"), apps));
    appsColumn->addWidget(buildSearchBox());
    // Holds the search result rows. It stays hidden while the search text is empty, and
    // rebuildResults fills it.
    m_results = clearBox(apps);
    m_results->setObjectName(QStringLiteral("searchResults"));
    m_resultsLayout = new QVBoxLayout(m_results);
    m_resultsLayout->setContentsMargins(0, 0, 0, 0);
    m_resultsLayout->setSpacing(2);
    appsColumn->addWidget(m_results);
    // A single 28 px high row of selected-app chips that scrolls sideways when it is too long for
    // the panel.
    m_selectedScroll = new MainWindowScrollArea(Qt::Horizontal, apps);
    m_selectedScroll->setObjectName(QStringLiteral("selectedApps"));
    m_selectedScroll->setFixedHeight(28);
    auto *selected = clearBox(m_selectedScroll);
    m_selectedLayout = new QHBoxLayout(selected);
    m_selectedLayout->setContentsMargins(0, 0, 0, 0);
    m_selectedLayout->setSpacing(6);
    // Chips are inserted before this trailing stretch (at 0, 1, 2 … in rebuildSelected), so they
    // pack to the left.
    m_selectedLayout->addStretch(1);
    m_selectedScroll->setWidget(selected);
    // setWidget turns background filling on, as in buildForm, so it is turned off again here.
    selected->setAutoFillBackground(false);
    appsColumn->addWidget(m_selectedScroll);
    column->addWidget(apps);

    // 4. Hint
    m_selectionHint = new ElidedLabel(QString(), theme::TextStyle::caption, m_manual);
    m_selectionHint->setObjectName(QStringLiteral("selectionHint"));
    m_selectionHint->setColor(theme::SystemColor::orange);
    column->addWidget(m_selectionHint);
    return m_manual;
}

QWidget *QuickStartView::buildSearchBox() {
    auto *box = new Card(theme::withAlpha(Qt::white, 0.05), 8, this);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    auto *glass =
        new SymbolView(QStringLiteral("magnifyingglass"), QColor(), theme::pixelSize(theme::TextStyle::caption), box);
    glass->setHierarchy(theme::Hierarchy::secondary);
    row->addWidget(glass);
    m_search = new TextField(QString(), box);
    m_search->setObjectName(QStringLiteral("appSearch"));
    m_search->setAccessibleName(QStringLiteral("Search apps"));
    m_search->setLook(TextField::Look::plain);
    m_search->setTextStyle(theme::TextStyle::subheadline);
    // Each keystroke updates the flow, whose appSearchTextChanged rebuilds and reveals the
    // results.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_flow->setAppSearchText(text); });
    connect(m_search, &QLineEdit::returnPressed, m_flow, &QuickStartFlow::submit);
    row->addWidget(m_search, 1);
    // Down goes from the search to what it found.
    m_resultStops = new RowStops(this);
    m_resultStops->setField(m_search);
    // Shown only while there is search text; see refresh.
    m_clearSearch = new PlainButton(box);
    m_clearSearch->setObjectName(QStringLiteral("clearSearch"));
    m_clearSearch->setAccessibleName(QStringLiteral("Clear"));
    auto *clearLayout = new QHBoxLayout(m_clearSearch);
    clearLayout->setContentsMargins(0, 0, 0, 0);
    auto *cross = new SymbolView(QStringLiteral("xmark.circle.fill"), QColor(),
                                 theme::pixelSize(theme::TextStyle::caption), m_clearSearch);
    cross->setHierarchy(theme::Hierarchy::secondary);
    clearLayout->addWidget(cross);
    // The cross goes with the text it clears: the keyboard goes back to the search for the next one.
    connect(m_clearSearch, &QAbstractButton::clicked, this,
            [this] { pressKeepingKeyboard(m_clearSearch, m_search, [this] { m_search->clear(); }); });
    row->addWidget(m_clearSearch);
    return box;
}

QWidget *QuickStartView::buildFooter() {
    auto *footer = clearBox(this);
    footer->setObjectName(QStringLiteral("footer"));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(12);

    auto *mark = new QHBoxLayout;
    mark->setSpacing(6);
    const qreal caption = theme::pixelSize(theme::TextStyle::caption);
    mark->addWidget(new SymbolView(QStringLiteral("water.waves"), theme::SystemColor::cyan, caption, footer));
    // Brand mark: a cyan symbol and the name, kept at full width so the name is never elided.
    auto *name = captionLabel(QStringLiteral("Halvane"), footer);
    name->setMinimumWidth(name->sizeHint().width());
    mark->addWidget(name);
    row->addLayout(mark);

    // Its symbol and text are set in refresh from the advanced-options flag.
    m_advancedToggle = new PlainButton(footer);
    m_advancedToggle->setObjectName(QStringLiteral("advancedToggle"));
    auto *toggleRow = new QHBoxLayout(m_advancedToggle);
    toggleRow->setContentsMargins(10, 6, 10, 6);
    toggleRow->setSpacing(4);
    m_advancedSymbol = new SymbolView(QStringLiteral("slider.horizontal.3"), QColor(), 10, m_advancedToggle);
    m_advancedSymbol->setHierarchy(theme::Hierarchy::secondary);
    m_advancedText = new ElidedLabel(QString(), theme::TextStyle::caption, m_advancedToggle);
    m_advancedText->setHierarchy(theme::Hierarchy::secondary);
    toggleRow->addWidget(m_advancedSymbol);
    toggleRow->addWidget(m_advancedText);
    // Only flips the flag in the flow; refresh and the showAdvancedOptionsChanged handler do the
    // rest.
    connect(m_advancedToggle, &QAbstractButton::clicked, this,
            [this] { m_flow->setShowAdvancedOptions(!m_flow->showAdvancedOptions()); });
    row->addWidget(m_advancedToggle);
    // Hidden until refresh finds a running dive, and then shown in place of the advanced toggle.
    m_runningNote = new ElidedLabel(QuickStartFlow::runningDiveNote(), theme::TextStyle::caption, footer);
    m_runningNote->setObjectName(QStringLiteral("runningDiveNote"));
    m_runningNote->setColor(theme::SystemColor::orange);
    m_runningNote->setMinimumWidth(m_runningNote->sizeHint().width());
    m_runningNote->hide();
    row->addWidget(m_runningNote);
    // Pushes the Dive In button to the right edge.
    row->addStretch(1);

    m_dive = new PlainButton(footer);
    m_dive->setObjectName(QStringLiteral("diveInButton"));
    m_dive->setAccessibleName(QStringLiteral("Dive In"));
    auto *diveRow = new QHBoxLayout(m_dive);
    diveRow->setContentsMargins(20, 10, 20, 10);
    diveRow->setSpacing(6);
    // Both the spinner and the swim symbol sit in the row; refresh shows exactly one of them.
    m_diveSpinner = new SymbolView(QStringLiteral("arrow.triangle.2.circlepath"), Qt::white, caption, m_dive);
    m_diveSymbol = new SymbolView(QStringLiteral("figure.pool.swim"), Qt::white, caption, m_dive);
    m_diveText = new ElidedLabel(QStringLiteral("Dive In"), theme::TextStyle::body, m_dive);
    m_diveText->setTextStyle(theme::TextStyle::body, QFont::Medium);
    m_diveText->setColor(Qt::white);
    diveRow->addWidget(m_diveSpinner);
    diveRow->addWidget(m_diveSymbol);
    diveRow->addWidget(m_diveText);
    // With a dive already running, the button shows that dive instead of starting a new one.
    connect(m_dive, &QAbstractButton::clicked, m_flow, [this] {
        if (m_flow->showsRunningDive())
            m_flow->showRunningDive();
        else
            m_flow->startSession();
    });
    row->addWidget(m_dive);
    return footer;
}

// State to view

QColor QuickStartView::siteAccent() const {
    // Sites use green when only listed apps are allowed and cyan when blocking.
    return m_flow->useAllowList() ? theme::green(this) : theme::cyan(this);
}

QColor QuickStartView::appAccent() const {
    // Apps use green when only listed apps are allowed and orange when blocking.
    return m_flow->useAllowList() ? theme::green(this) : theme::orange(this);
}

void QuickStartView::refresh() {
    const QuickStartFlow &flow = *m_flow;
    m_aiMode->setSelected(flow.useAI());
    m_manualMode->setSelected(!flow.useAI());
    m_modeHint->setText(flow.modeHint());
    m_manual->setVisible(!flow.useAI());
    // The advanced card appears only in manual mode, and only when it has been asked for.
    m_advancedCard->setVisible(!flow.useAI() && flow.showAdvancedOptions());
    m_savedSection->setVisible(!flow.savedSessions().isEmpty());
    m_clearSearch->setVisible(!flow.appSearchText().isEmpty());
    const QString hint = flow.blockSelectionHint();
    m_selectionHint->setText(hint);
    m_selectionHint->setVisible(!hint.isEmpty());

    const bool running = flow.showsRunningDive();
    m_runningNote->setVisible(running);
    // The advanced toggle is hidden in AI mode and while a dive runs, where the running note takes
    // its place.
    m_advancedToggle->setVisible(!flow.useAI() && !running);
    const bool advanced = flow.showAdvancedOptions();
    m_advancedSymbol->setSymbol(advanced ? QStringLiteral("chevron.up") : QStringLiteral("slider.horizontal.3"));
    m_advancedText->setText(advanced ? QStringLiteral("Simple") : QStringLiteral("Advanced"));
    // Resized to the current word ("Simple" or "Advanced") so neither is elided.
    m_advancedText->setMinimumWidth(m_advancedText->sizeHint().width());
    m_advancedToggle->setCardLook(
        {advanced ? theme::withAlpha(theme::cyan(this), 0.15) : theme::withAlpha(Qt::white, 0.08), Qt::transparent}, 6);

    const bool analyzing = flow.isAnalyzing();
    // Ready when the flow can start or a dive is running (the button then shows that dive), and
    // never while a task is being analysed.
    const bool ready = (flow.canStart() || running) && !analyzing;
    // The first reason that applies wins. For example, with no analysis running and a goal of only
    // spaces, the reason is "Type what you will work on first", whatever apps are chosen.
    QString why;
    if (analyzing)
        why = QStringLiteral("Wait while the task is analysed");
    else if (flow.goal().trimmed().isEmpty())
        why = QStringLiteral("Type what you will work on first");
    else if (flow.useAllowList())
        why = QStringLiteral("Choose at least one app to allow first");
    else
        why = QStringLiteral("Choose an app or a site to block first");
    setEnabledOrSayWhy(m_dive, ready, why);
    m_diveSpinner->setVisible(analyzing);
    m_diveSpinner->setRotating(analyzing);
    m_diveSymbol->setVisible(!analyzing);
    const QString diveTitle = analyzing ? QStringLiteral("Analyzing...")
                              : running ? QuickStartFlow::showDiveTitle()
                                        : QStringLiteral("Dive In");
    m_diveText->setText(diveTitle);
    // Named after the running dive's title when one runs; otherwise "Dive In", even while the
    // label reads "Analyzing...".
    m_dive->setAccessibleName(running ? diveTitle : QStringLiteral("Dive In"));
    m_diveText->setMinimumWidth(m_diveText->sizeHint().width());
    const QColor diveFill = ready ? theme::cyan(this) : theme::withAlpha(theme::gray(this), 0.3);
    m_dive->setCardLook({diveFill, Qt::transparent}, 8);
    // The cyan stays; its label takes whichever ink reads on it.
    const QColor diveInk = ready ? theme::readableTextOn(diveFill) : QColor(Qt::white);
    m_diveText->setColor(diveInk);
    m_diveSymbol->setColor(diveInk);
    m_diveSpinner->setColor(diveInk);

    // Measured now with the current hints, and once more at the next turn after the layouts have
    // caught up.
    announceHeight();
    // The new content is laid out at the next turn: measured again then.
    queueMeasure();
    update();
}

int QuickStartView::measuredHeight() const {
    // Every measure uses the panel's fixed scaled width, so text that wraps reports its height at
    // that width.
    const int width = theme::scaled(QuickStartFlow::panelWidth);
    const auto heightOf = [width](const QWidget *widget) {
        return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    };
    int height = 0;
    // When the approval screen exists, its height alone is used in place of the form's.
    if (m_approval) {
        height = heightOf(m_approval);
    } else {
        // Header plus footer plus the form's full content height. The panel grows to show the
        // whole form until it hits the maximum.
        height = m_header->sizeHint().height() + m_footer->sizeHint().height();
        if (const QWidget *content = m_scroll->widget())
            height += heightOf(content);
    }
    // For example, a header of 44, a footer of 62 and content of 200 give 306, which is clamped up
    // to the minimum. The maximum is scaled; the minimum is taken as is.
    return std::clamp(height, QuickStartFlow::minimumWindowHeight, theme::scaled(QuickStartFlow::maximumWindowHeight));
}

void QuickStartView::announceHeight() {
    const int height = measuredHeight();
    // Emits only on a real change, so repeated measures of the same content cause no resize.
    if (height != m_lastHeight) {
        m_lastHeight = height;
        emit windowHeightChanged(height);
    }
}

void QuickStartView::queueMeasure() {
    // Coalesces: any number of layout requests in one turn lead to a single measure at the next
    // turn.
    if (m_measureQueued)
        return;
    m_measureQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before measuring, so layout changes made during this measure can queue
            // another one.
            m_measureQueued = false;
            announceHeight();
            // The pending scroll waits until after the height is announced, so it runs against the
            // panel's new size.
            if (m_revealResultsPending)
                scrollResultsIntoView();
        },
        Qt::QueuedConnection);
}

bool QuickStartView::eventFilter(QObject *watched, QEvent *event) {
    // Only layout requests from the scroll content or the approval screen lead to a measure. Every
    // event is still passed on.
    if (event->type() == QEvent::LayoutRequest && (watched == m_scroll->widget() || watched == m_approval))
        queueMeasure();
    return QWidget::eventFilter(watched, event);
}

void QuickStartView::refreshListMode() {
    const bool allow = m_flow->useAllowList();
    // The row's tint follows the mode (green or orange); the chips take the site accent.
    const QColor tone = allow ? theme::green(this) : theme::orange(this);
    m_listRow->setFill(theme::withAlpha(tone, 0.1));
    m_listRow->setStroke(theme::withAlpha(tone, 0.3));
    m_listSymbol->setSymbol(allow ? QStringLiteral("checkmark.shield") : QStringLiteral("xmark.shield"));
    m_listSymbol->setColor(appAccent());
    m_listText->setText(allow ? QStringLiteral("Allow Only") : QStringLiteral("Block Apps"));
    // Set only when it differs, so the switch's toggled signal doesn't write the same value back
    // to the flow.
    if (m_listSwitch->isChecked() != allow)
        m_listSwitch->setChecked(allow);
    m_search->setPlaceholderText(m_flow->searchPlaceholder());
    for (QuickBlockChip *chip : m_chips)
        chip->setSelected(m_flow->isGroupingSelected(chip->name()), siteAccent());
    update();
}

void QuickStartView::rebuildResults() {
    // Each row widget is deleted along with its layout item. The no-match caption is deleted the
    // same way.
    while (QLayoutItem *item = m_resultsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_resultStops->setRows({});
    const QuickStartFlow &flow = *m_flow;
    // With no search text, nothing is listed and the results box collapses.
    m_results->setVisible(!flow.appSearchText().isEmpty());
    if (flow.appSearchText().isEmpty()) {
        chainTabStops();
        return;
    }
    const QList<InstalledApp> found = flow.filteredApps();
    // No match: a single caption line stands in for the rows, and no keyboard stops are set.
    if (found.isEmpty()) {
        auto *none = captionLabel(QStringLiteral("No apps found"), m_results);
        none->setObjectName(QStringLiteral("noAppsFound"));
        none->setContentsMargins(0, 4, 0, 4);
        m_resultsLayout->addWidget(none);
        chainTabStops();
        return;
    }
    QList<QWidget *> buttons;
    for (const InstalledApp &app : found) {
        // Each row shows its current selection, the mode's accent and whether the app is always
        // allowed.
        auto *row = new AppSearchRow(app, flow.isAppSelected(app.appId), appAccent(), m_results,
                                     flow.isAlwaysAllowed(app.appId));
        const QString id = app.appId;
        connect(row, &AppSearchRow::toggled, this, [this, id] { m_flow->toggleApp(id); });
        m_resultsLayout->addWidget(row);
        row->show(); // now, not at the layout's next turn: the results are measured to scroll them into view
        buttons.append(row->button());
    }
    // These buttons become the targets for the Down arrow from the search field.
    m_resultStops->setRows(buttons);
    chainTabStops();
}

void QuickStartView::refreshResultSelection() {
    // Rows are kept and only their marks change, so a row holding the keyboard keeps it.
    for (AppSearchRow *row : searchRows())
        row->setSelected(m_flow->isAppSelected(row->app().appId), appAccent());
}

QList<QWidget *> QuickStartView::tabStops() const {
    // Listed in the order the controls appear on screen, top to bottom; the Tab chain follows this
    // list.
    QList<QWidget *> stops{m_close};
    stops += m_saved->tabStops();
    stops << m_goal << m_durationButton << m_aiMode->button() << m_manualMode->button() << m_listSwitch;
    for (QuickBlockChip *chip : m_chips)
        stops.append(chip->button());
    stops << m_search << m_clearSearch;
    stops += m_resultStops->rows();
    for (SelectedAppChip *chip : selectedChips())
        stops.append(chip->chip());
    stops += m_advanced->tabStops();
    stops << m_advancedToggle << m_dive;
    return stops;
}

void QuickStartView::chainTabStops() {
    // Called from signals that can fire while the view is still being built. m_dive is set last,
    // in buildFooter.
    if (!m_dive)
        return; // still being built
    // Rows and chips are made after the footer: Tab still reads the panel from top to bottom, the close button first.
    chainTabOrder(tabStops());
}

void QuickStartView::closeByUser() {
    // The signal goes out before the flow's dismiss, so listeners learn that the user closed the
    // panel before it goes.
    emit closedByUser();
    m_flow->dismiss();
}

void QuickStartView::revealResults() {
    // The results open below the search field, often below the fold: once the panel has grown and laid them out
    // (the next measure), they are scrolled into view.
    m_revealResultsPending = true;
    queueMeasure();
}

void QuickStartView::scrollResultsIntoView() {
    // Cleared first, so a later measure doesn't scroll again unless revealResults asks for it.
    m_revealResultsPending = false;
    QWidget *content = m_scroll->widget();
    if (!content || !m_results->isVisible() || !m_search->isVisible())
        return;
    // Measured by what the rows ask for: they may not be laid out yet. The bottom of the results comes into view,
    // then the field's top, so the field itself stays in sight.
    const int fieldTop = m_search->mapTo(content, QPoint()).y();
    const int resultsBottom = m_results->mapTo(content, QPoint()).y() + m_results->sizeHint().height();
    // For example, with the field's top at 500, the results ending at 1000 and a 400 px viewport,
    // the first call scrolls to 612. The field is then out of view, so the second call scrolls
    // back to 492, keeping the field in sight at the cost of the last results.
    m_scroll->ensureVisible(0, resultsBottom, 0, 12);
    m_scroll->ensureVisible(0, fieldTop, 0, 8);
}

QList<AppSearchRow *> QuickStartView::searchRows() const {
    // Direct children only, so the no-match caption and any nested widgets are not counted.
    return m_results->findChildren<AppSearchRow *>(Qt::FindDirectChildrenOnly);
}

bool QuickStartView::showsNoAppsFound() const {
    // Visible relative to the form, so the answer doesn't depend on whether the window itself is
    // shown.
    return m_results->isVisibleTo(m_form) && m_results->findChild<ElidedLabel *>(QStringLiteral("noAppsFound"));
}

void QuickStartView::rebuildSelected() {
    const auto chipStops = [this] {
        QList<QWidget *> stops;
        for (SelectedAppChip *chip : selectedChips())
            stops.append(chip->chip());
        return stops;
    };
    // A chip removed by keyboard: the one that takes its place (or the search, when none is left) takes the focus.
    const int focused = focusedStopIndex(chipStops());
    if (focused >= 0)
        m_search->setFocus(Qt::OtherFocusReason); // not passed on to the next control as the chip goes
    QWidget *box = m_selectedScroll->widget();
    // Every chip is deleted and made again from the flow's current list.
    for (SelectedAppChip *chip : box->findChildren<SelectedAppChip *>(Qt::FindDirectChildrenOnly))
        delete chip;
    const QList<InstalledApp> entries = m_flow->selectedAppEntries();
    int at = 0;
    for (const InstalledApp &app : entries) {
        auto *chip = new SelectedAppChip(app.appId, app.name, appAccent(), box);
        const QString id = app.appId;
        // The removal is queued to the next turn. The rebuild that follows the removal deletes
        // every chip, and this keeps the emitting chip alive until its signal has returned.
        connect(chip, &SelectedAppChip::removeRequested, this, [this, id] {
            QMetaObject::invokeMethod(
                this, [this, id] { m_flow->removeSelectedApp(id); }, Qt::QueuedConnection);
        });
        m_selectedLayout->insertWidget(at++, chip);
    }
    // The chip row collapses when no app is selected.
    m_selectedScroll->setVisible(!m_flow->selectedApps().isEmpty());
    chainTabStops();
    if (focused >= 0) {
        for (SelectedAppChip *chip : selectedChips())
            chip->show(); // at once: a chip not yet shown cannot take the focus
        // The keyboard goes to the chip now at the same index. For example, removing B from A, B,
        // C leaves A, C, and focus lands on C.
        handFocusOn(chipStops(), focused, m_search);
    }
}

QList<SelectedAppChip *> QuickStartView::selectedChips() const {
    return m_selectedScroll->widget()->findChildren<SelectedAppChip *>(Qt::FindDirectChildrenOnly);
}

QString QuickStartView::modeHintText() const {
    return m_modeHint->text();
}

QString QuickStartView::listModeText() const {
    return m_listText->text();
}

QString QuickStartView::listModeSymbol() const {
    return m_listSymbol->symbol();
}

QString QuickStartView::selectionHintText() const {
    // Empty while the hint is hidden, even if an old text is still set on the label.
    return m_selectionHint->isHidden() ? QString() : m_selectionHint->text();
}

QString QuickStartView::advancedToggleText() const {
    return m_advancedText->text();
}

QString QuickStartView::diveButtonText() const {
    return m_diveText->text();
}

bool QuickStartView::diveButtonShowsSpinner() const {
    // Uses isHidden rather than isVisible, so it reports what refresh decided even while the
    // window isn't shown.
    return !m_diveSpinner->isHidden();
}

// Painting

void QuickStartView::paintEvent(QPaintEvent *) {
    // The app list is loaded only at the first paint after being flagged, and queued, so the panel
    // is painted before the loading starts.
    if (m_appsPending) {
        m_appsPending = false;
        QMetaObject::invokeMethod(
            this, [this] { m_flow->loadAvailableApps(); }, Qt::QueuedConnection);
    }
    QPainter painter(this);
    const QRectF area(rect());
    // The backdrop's tint follows the mode: green when only listed apps are allowed, cyan
    // otherwise.
    theme::paintPanelBackdrop(painter, area, panelRadius,
                              m_flow->useAllowList() ? theme::green(this) : theme::cyan(this));
    if (m_form->isVisible()) {
        // The footer's darker band, inside the panel's rounded outline.
        painter.setRenderHint(QPainter::Antialiasing);
        // Clipped to the panel's rounded outline, so the band's lower corners follow the window's
        // corners.
        painter.setClipPath(theme::continuousRoundedRect(area, panelRadius));
        // The footer's geometry is relative to the form, so it is moved into the view's
        // coordinates.
        const QRect band = m_footer->geometry().translated(m_form->pos());
        painter.fillRect(QRectF(area.left(), band.top(), area.width(), area.bottom() - band.top() + 1),
                         theme::withAlpha(Qt::black, 0.2));
    }
}

} // namespace halvane
