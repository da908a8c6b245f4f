/*
 * Builds the custom session form and passes each user edit to a CustomSessionFlow that the view
 * creates with itself as parent. A header with a back button sits above a scrolling column of
 * seven sections split by dividers, and a footer with the main button and the save panel sits
 * below it. Switch, slider and domains-field handlers skip forwarding to the flow while m_syncing
 * is set. The constructor must build every widget before installing event filters, connecting the
 * flow, refreshing and chaining tab stops. The event filter keeps the scroll area's requested
 * height current, turns wheel turns over sliders into form scrolling, and tracks focus on the
 * multi-line domains field.
 */
#include "ui/custom_session/custom_session_view.h"

#include "ui/common/card.h"
#include "ui/common/chip.h"
#include "ui/common/disabled_reason.h"
#include "ui/common/divider.h"
#include "ui/common/elided_label.h"
#include "ui/common/flow_layout.h"
#include "ui/common/grouping_button.h"
#include "ui/common/kit_button.h"
#include "ui/common/mode_accent.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"
#include "ui/common/wrapping_label.h"
#include "ui/custom_session/app_picker_list.h"
#include "ui/custom_session/custom_session_form_kit.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace halvane {

// Compiled on its own (see the top CMakeLists.txt), so the form kit's short names meet no neighbour's.
using namespace custom_form;

// The flow is made in the initializer list, so it exists before any builder runs. The builders'
// lambdas only reach it later, when a signal fires.
CustomSessionView::CustomSessionView(Host host, Dependencies dependencies, QWidget *parent)
    : QWidget(parent), m_flow(new CustomSessionFlow(std::move(host), std::move(dependencies), this)) {
    setObjectName(QStringLiteral("customSessionView"));
    auto *layout = column(this, 0);
    layout->addWidget(buildHeader());

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("customSessionContent"));
    auto *sections = column(m_content, 10, QMargins(12, 8, 12, 8));
    // A braced list is evaluated left to right, so the sections are built in this order. That
    // order also decides the order of m_fields: the name field, then the app search, then the
    // group name, with the footer's save name added last.
    const QList<QWidget *> parts{buildSessionName(),     buildDuration(),    buildDepth(),          buildTabLimit(),
                                 buildAIReactiveFocus(), buildBlockedApps(), buildBlockedWebsites()};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // A divider goes before every section but the first, so the seven sections get six
        // dividers.
        if (i > 0) {
            sections->addWidget(new Divider);
        }
        sections->addWidget(parts.at(i));
    }
    // The stretch holds the sections at the top when the viewport is taller than they are.
    sections->addStretch();

    // The area asks for min(content height, m_scrollHeight). For example, 800 pixels of content
    // with a preferred height of 400 asks for 400 and scrolls the rest.
    auto *scroll = new FormScrollArea(m_scrollHeight);
    m_scroll = scroll;
    m_scroll->setObjectName(QStringLiteral("customSessionScroll"));
    setupScrollArea(m_scroll);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidget(m_content);
    // With Expanding and stretch factor 1, the scroll area takes whatever height the header and
    // footer leave. Its minimum of 60 lets it shrink, so the footer stays in view.
    m_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(m_scroll, 1);
    // A section opening or closing changes what the scrolling part asks for, and so the host's size.
    m_content->installEventFilter(this);
    // The sliders and the domains field only exist once their builders have run, so their filters
    // can be installed only after the sections are built.
    m_durationSlider->installEventFilter(this);
    m_tabSlider->installEventFilter(this);
    m_groupingDomains->installEventFilter(this);

    layout->addWidget(new Divider);
    // The footer sits outside the scroll area, so Save and the main button never scroll away.
    layout->addWidget(buildFooter());

    connectFlow();
    refreshAll();
    // Tab stops are chained last, once every field and button of the header, sections and footer
    // exists.
    chainTabStops();
}

// Convenience constructor that uses the shared dependencies.
CustomSessionView::CustomSessionView(Host host, QWidget *parent)
    : CustomSessionView(std::move(host), Dependencies::shared(), parent) {}

CustomSessionView::~CustomSessionView() = default;

void CustomSessionView::appear() {
    m_flow->appear();
}

// The stored height is also the one the constructor passes to a new FormScrollArea. The cast holds
// because m_scroll is only ever set to the FormScrollArea made in the constructor.
void CustomSessionView::setPreferredScrollHeight(int height) {
    m_scrollHeight = height;
    static_cast<FormScrollArea *>(m_scroll)->setPreferredHeight(height);
}

void CustomSessionView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The host normally runs the step when it switches to the form; a host that only shows it gets it once.
    if (m_flow->appearanceCount() == 0)
        appear();
    // Typing goes into "Session Name" as the form opens (one turn later, once its window has taken the keyboard),
    // unless the user has already moved into the form.
    QPointer<QWidget> field(m_anchorField);
    // The QPointer turns to null if the name field is destroyed before the deferred call runs, so
    // the lambda never touches a deleted widget.
    Motion::after(this, 0, [this, field] {
        QWidget *focused = QApplication::focusWidget();
        // Focus is taken only if the field is still visible and nothing inside this view already
        // has focus.
        if (field && field->isVisible() && !(focused && isAncestorOf(focused)))
            field->setFocus(Qt::OtherFocusReason);
    });
}

bool CustomSessionView::eventFilter(QObject *watched, QEvent *event) {
    // Fires when the content's layout changes, for example when a panel opens. It makes the host
    // ask the scroll area for its size hint again. The event is not consumed.
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        m_scroll->updateGeometry();
    // A wheel turned over a slider scrolls the form; it never moves the slider by accident.
    if ((watched == m_durationSlider || watched == m_tabSlider) && event->type() == QEvent::Wheel) {
        // The wheel event goes to the form's vertical scroll bar, and returning true keeps it from
        // the slider.
        QCoreApplication::sendEvent(m_scroll->verticalScrollBar(), event);
        return true;
    }
    // The multi-line field shows keyboard focus the way the kit's single-line fields do.
    if (watched == m_groupingDomains && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        refreshDomainsFieldFocus();
    // Every other event, including the focus events just observed, still reaches its target.
    return QWidget::eventFilter(watched, event);
}

// Building

QWidget *CustomSessionView::buildHeader() {
    auto *header = new QWidget;
    auto *layout = row(6);
    layout->setContentsMargins(10, 6, 10, 6);
    header->setLayout(layout);

    m_back = new KitButton(QString(), ButtonStyle::plain);
    m_back->setObjectName(QStringLiteral("customSessionBack"));
    m_back->setSymbol(QStringLiteral("chevron.left"));
    m_back->setControlSize(ControlSize::small);
    m_back->setToolTip(QStringLiteral("Back"));
    // Back goes through the flow's cancel and has no effect of its own here.
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_flow->cancel(); });
    layout->addWidget(m_back);

    // The header glyph is a fixed 10 pixels, not sized from a text style.
    m_headerSymbol = new SymbolView(QStringLiteral("slider.horizontal.3"), QColor(), 10);
    layout->addWidget(m_headerSymbol);
    auto *title = new ElidedLabel(QStringLiteral("Custom Session"), TextStyle::subheadline);
    title->setTextStyle(TextStyle::subheadline, QFont::Medium);
    layout->addWidget(title);
    layout->addStretch();
    return header;
}

QWidget *CustomSessionView::buildSessionName() {
    auto *section = new QWidget;
    auto *layout = column(section, 4);
    layout->addWidget(heading(QString(), QStringLiteral("Session Name"), TextStyle::caption2, QFont::Normal));
    // This field's edits set the flow's anchor. It is the field that showEvent focuses when the
    // form opens.
    m_anchorField = formField(this, QStringLiteral("sessionNameField"),
                              QStringLiteral("e.g., Deep Work, Morning Focus, Code Review"), TextStyle::caption, 6,
                              [this](const QString &text) { m_flow->setAnchor(text); });
    m_fields.append(m_anchorField);
    layout->addWidget(m_anchorField);
    return section;
}

QWidget *CustomSessionView::buildDuration() {
    auto *section = new QWidget;
    auto *layout = column(section, 6);

    auto *first = row(6);
    first->addWidget(heading(QStringLiteral("clock"), QStringLiteral("Duration"), TextStyle::caption2, QFont::Normal));
    first->addStretch();
    // The "Flexible" label is a separate widget from the switch, which carries only an accessible
    // name.
    m_flexibleLabel = new ElidedLabel(QStringLiteral("Flexible"), TextStyle::caption2);
    m_flexibleLabel->setHierarchy(theme::Hierarchy::secondary);
    first->addWidget(m_flexibleLabel);
    m_flexible = smallSwitch(QStringLiteral("flexibleSwitch"), QStringLiteral("Flexible"));
    // Skipped while m_syncing is set, so a switch set from the flow's state does not echo back
    // into the flow.
    connect(m_flexible, &QAbstractButton::toggled, this, [this](bool on) {
        if (!m_syncing)
            m_flow->setFlexibleDuration(on);
    });
    first->addWidget(m_flexible);
    layout->addLayout(first);

    m_durationRows = new QWidget;
    auto *rows = column(m_durationRows, 6);
    // The slider counts steps, not minutes: its range is minDuration/durationStep to
    // maxDuration/durationStep, and a page is 3 steps.
    m_durationSlider = stepSlider(QStringLiteral("durationSlider"), QStringLiteral("Duration"),
                                  int(CustomSessionFlow::minDuration / CustomSessionFlow::durationStep),
                                  int(CustomSessionFlow::maxDuration / CustomSessionFlow::durationStep), 3);
    // The position is turned back into minutes. With a durationStep of 5, position 12 sends 60.0
    // to the flow.
    connect(m_durationSlider, &QSlider::valueChanged, this, [this](int position) {
        if (!m_syncing)
            m_flow->setDurationFromSlider(double(position) * double(CustomSessionFlow::durationStep));
    });
    m_durationLabel = valueLabel(TextStyle::caption);
    rows->addLayout(sliderRow(m_durationSlider, m_durationLabel, 50));

    auto *presets = row(4);
    // There is one chip per preset, and each captures its own minute count. m_presetChips keeps
    // them for later styling.
    for (const qint64 minutes : CustomSessionFlow::durationPresets()) {
        auto *chip = new Chip(CustomSessionFlow::presetLabel(minutes));
        chip->setTextStyle(TextStyle::caption2);
        chip->setPadding(6, 3);
        chip->setRadius(3);
        chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(chip, &QAbstractButton::clicked, this, [this, minutes] { m_flow->selectPreset(minutes); });
        m_presetChips.append(chip);
        presets->addWidget(chip);
    }
    presets->addStretch();
    rows->addLayout(presets);
    layout->addWidget(m_durationRows);
    return section;
}

QWidget *CustomSessionView::buildDepth() {
    auto *section = new QWidget;
    auto *layout = column(section, 8);
    layout->addWidget(heading(QStringLiteral("arrow.down.to.line"), QStringLiteral("Commitment Level"),
                              TextStyle::caption, QFont::Medium));
    auto *cards = row(6);
    // There is one card per depth level, with an object name suffixed by the level's raw value.
    // m_depthCards, m_depthSymbols and m_depthTitles are appended together, so the same index
    // refers to the same level in all three.
    for (const DepthLevel depth : allDepthLevels()) {
        auto *card = new PlainButton;
        card->setObjectName(QStringLiteral("depthCard_") + rawValue(depth));
        card->setAccessibleName(displayName(depth));
        auto *content = column(card, 2, QMargins(4, 8, 4, 8));
        // The glyph a little larger than the subheadline text, so the card's picture reads at a glance.
        auto *symbol = new SymbolView(CustomSessionFlow::depthSymbol(depth), QColor(),
                                      theme::pixelSize(TextStyle::subheadline) + 4);
        auto *title = new ElidedLabel(displayName(depth), TextStyle::caption2);
        title->setAlignment(Qt::AlignCenter);
        content->addWidget(symbol, 0, Qt::AlignHCenter);
        content->addWidget(title);
        connect(card, &QAbstractButton::clicked, this, [this, depth] { m_flow->selectDepth(depth); });
        m_depthCards.append(card);
        m_depthSymbols.append(symbol);
        m_depthTitles.append(title);
        // A stretch factor of 1 on each card shares the row's width equally.
        cards->addWidget(card, 1);
    }
    layout->addLayout(cards);
    // The description starts empty; only its layout slot is created here.
    m_depthDescription = wrappingText(QString(), TextStyle::caption2, theme::Hierarchy::tertiary);
    layout->addWidget(m_depthDescription);
    return section;
}

QWidget *CustomSessionView::buildTabLimit() {
    auto *section = new QWidget;
    auto *layout = column(section, 6);
    layout->addWidget(heading(QStringLiteral("square.on.square"), QStringLiteral("Browser Tab Limit"),
                              TextStyle::caption, QFont::Medium));
    // Unlike duration, this slider's positions are tab counts themselves, and a page moves 2.
    m_tabSlider = stepSlider(QStringLiteral("tabLimitSlider"), QStringLiteral("Browser Tab Limit"),
                             int(CustomSessionFlow::minTabLimit), int(CustomSessionFlow::maxTabLimit), 2);
    connect(m_tabSlider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_syncing)
            m_flow->setTabLimitFromSlider(double(value));
    });
    m_tabLabel = valueLabel(TextStyle::subheadline);
    // A 30-pixel value column for the tab count, against 50 for the duration text.
    layout->addLayout(sliderRow(m_tabSlider, m_tabLabel, 30));
    return section;
}

QWidget *CustomSessionView::buildAIReactiveFocus() {
    auto *section = new QWidget;
    auto *layout = column(section, 6);
    m_aiSwitch = smallSwitch(QStringLiteral("aiSwitch"), QStringLiteral("AI Reactive Focus"));
    connect(m_aiSwitch, &QAbstractButton::toggled, this, [this](bool on) {
        if (!m_syncing)
            m_flow->setAIReactiveFocusEnabled(on);
    });
    layout->addLayout(headerRow(
        heading(QStringLiteral("sparkles"), QStringLiteral("AI Reactive Focus"), TextStyle::caption, QFont::Medium),
        m_aiSwitch));
    m_aiDescription = wrappingText(QString(), TextStyle::caption2, theme::Hierarchy::tertiary);
    layout->addWidget(m_aiDescription);
    return section;
}

QWidget *CustomSessionView::buildBlockedApps() {
    auto *section = new QWidget;
    auto *layout = column(section, 8);

    m_pickerButton = toolChip(QStringLiteral("plus"), QStringLiteral("Edit"));
    m_pickerButton->setObjectName(QStringLiteral("appPickerButton"));
    // The flow toggles the picker first. Only if it now reports the picker as shown is the picker
    // scrolled into view.
    connect(m_pickerButton, &QAbstractButton::clicked, this, [this] {
        m_flow->toggleAppPicker();
        if (m_flow->showingAppPicker())
            revealLater(m_picker);
    });
    layout->addLayout(headerRow(
        heading(QStringLiteral("app.badge.fill"), QStringLiteral("Blocked Apps"), TextStyle::caption, QFont::Medium),
        m_pickerButton));

    m_noApps = new ElidedLabel(QStringLiteral("No apps blocked"), TextStyle::caption2);
    m_noApps->setHierarchy(theme::Hierarchy::tertiary);
    layout->addWidget(m_noApps);

    // chipArea fills m_appChipFlow through its reference parameter, so the flow layout is known
    // here for adding chips later.
    m_appChipArea = chipArea(m_appChipFlow);
    layout->addWidget(m_appChipArea);
    m_keptNote = wrappingText(QString(), TextStyle::caption2, theme::Hierarchy::secondary);
    m_keptNote->setObjectName(QStringLiteral("keptAllowedNote"));
    layout->addWidget(m_keptNote);

    // The picker card holds the search field over a list whose height is capped at 150 pixels.
    m_picker = new Card(QColor(), 6);
    m_picker->setObjectName(QStringLiteral("appPicker"));
    auto *picker = column(m_picker, 6, QMargins(8, 8, 8, 8));
    m_searchField = formField(this, QStringLiteral("appSearchField"), QStringLiteral("Search apps..."),
                              TextStyle::caption, 4, [this](const QString &text) { m_flow->setSearchText(text); });
    m_fields.append(m_searchField);
    picker->addWidget(m_searchField);
    m_pickerScroll = new CappedScrollArea(150);
    setupScrollArea(m_pickerScroll);
    m_pickerList = new AppPickerList;
    m_pickerList->setObjectName(QStringLiteral("appPickerList"));
    // A click on a row toggles that app id in the flow's blocked set.
    connect(m_pickerList, &AppPickerList::appClicked, this,
            [this](const QString &appId) { m_flow->toggleBlockedApp(appId); });
    m_pickerScroll->setWidget(m_pickerList);
    picker->addWidget(m_pickerScroll);
    layout->addWidget(m_picker);
    return section;
}

QWidget *CustomSessionView::buildBlockedWebsites() {
    auto *section = new QWidget;
    auto *layout = column(section, 8);

    m_newGroup = toolChip(QStringLiteral("folder.badge.plus"), QStringLiteral("New Group"));
    m_newGroup->setObjectName(QStringLiteral("newGroupButton"));
    // The creator is revealed and its name field focused only when this click opened it, not when
    // it closed it.
    connect(m_newGroup, &QAbstractButton::clicked, this, [this] {
        m_flow->toggleGroupingCreator();
        if (m_flow->showingGroupingCreator()) {
            revealLater(m_creator);
            m_groupingName->setFocus(Qt::OtherFocusReason);
        }
    });
    layout->addLayout(headerRow(
        heading(QStringLiteral("globe"), QStringLiteral("Blocked Websites"), TextStyle::caption, QFont::Medium),
        m_newGroup));

    auto *groups = new QWidget;
    auto *groupsLayout = column(groups, 6);
    auto *groupsHeading = new ElidedLabel(QStringLiteral("Groups"), TextStyle::caption2);
    groupsHeading->setHierarchy(theme::Hierarchy::tertiary);
    groupsLayout->addWidget(groupsHeading);
    groupsLayout->addWidget(chipArea(m_groupingFlow));
    layout->addWidget(groups);

    m_creator = new Card(QColor(), 6);
    m_creator->setObjectName(QStringLiteral("groupingCreator"));
    auto *creator = column(m_creator, 6, QMargins(8, 8, 8, 8));
    m_groupingName =
        formField(this, QStringLiteral("groupingNameField"), QStringLiteral("Group name"), TextStyle::caption, 4,
                  [this](const QString &text) { m_flow->setNewGroupingName(text); });
    m_fields.append(m_groupingName);
    creator->addWidget(m_groupingName);
    // A plain text edit, since domains may be separated by lines, not only commas.
    m_groupingDomains = new QPlainTextEdit;
    m_groupingDomains->setObjectName(QStringLiteral("groupingDomainsField"));
    m_groupingDomains->setFrameShape(QFrame::NoFrame);
    m_groupingDomains->setPlaceholderText(QStringLiteral("Domains (comma or line separated)"));
    m_groupingDomains->setFont(theme::font(TextStyle::caption2));
    // Tab moves focus rather than inserting a tab character, which keeps the field in the form's
    // tab chain.
    m_groupingDomains->setTabChangesFocus(true);
    m_groupingDomains->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A zero document margin keeps the text flush with the height formula below.
    m_groupingDomains->document()->setDocumentMargin(0);
    m_groupingDomains->viewport()->setAutoFillBackground(false);
    connect(m_groupingDomains, &QPlainTextEdit::textChanged, this, [this] {
        // Only the forwarding is guarded by m_syncing. The height still follows text that is set
        // programmatically.
        if (!m_syncing)
            m_flow->setNewGroupingDomains(m_groupingDomains->toPlainText());
        // Grows from three lines to six, then scrolls.
        const int lines = std::clamp(m_groupingDomains->document()->lineCount(), 3, 6);
        // For example, with a line spacing of 15, one line is clamped to 3 and gives 49 pixels,
        // and ten lines are clamped to 6 and give 94.
        const int lineHeight = QFontMetrics(m_groupingDomains->font()).lineSpacing();
        m_groupingDomains->setFixedHeight(lines * lineHeight + 4);
    });
    {
        // The starting height of three lines, set here because textChanged has not fired yet.
        const int lineHeight = QFontMetrics(m_groupingDomains->font()).lineSpacing();
        m_groupingDomains->setFixedHeight(3 * lineHeight + 4);
    }
    // This card draws the surface the domains field itself leaves transparent.
    m_groupingDomainsPanel = new Card(QColor(), 4);
    column(m_groupingDomainsPanel, 0, QMargins(8, 6, 8, 6))->addWidget(m_groupingDomains);
    creator->addWidget(m_groupingDomainsPanel);
    // The refusal label is hidden until there is a refusal to show.
    m_groupingRefusal = new WrappingLabel(QString(), TextStyle::caption2);
    m_groupingRefusal->setObjectName(QStringLiteral("groupingRefusal"));
    m_groupingRefusal->hide();
    creator->addWidget(m_groupingRefusal);
    m_cancelCreator = smallButton(QStringLiteral("cancelGroupingButton"), QStringLiteral("Cancel"), ButtonStyle::plain);
    connect(m_cancelCreator, &QAbstractButton::clicked, this, [this] {
        // The panel goes with the focus in it: the keyboard goes back to the button that opened it.
        const bool keyboard = m_cancelCreator->showsFocusRing();
        m_flow->cancelGroupingCreator();
        // The focus reason passed to New Group follows whether Cancel was reached by keyboard.
        m_newGroup->setFocus(keyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
    });
    m_create =
        smallButton(QStringLiteral("createGroupingButton"), QStringLiteral("Create"), ButtonStyle::borderedProminent);
    connect(m_create, &QAbstractButton::clicked, this, [this] { m_flow->createCustomGrouping(); });
    creator->addLayout(panelButtons(m_cancelCreator, m_create));
    layout->addWidget(m_creator);

    // Separates the groups and their creator from individual domains.
    layout->addWidget(new Divider);

    m_individual = new QWidget;
    auto *individual = column(m_individual, 6);
    m_individualHeading = new ElidedLabel(QString(), TextStyle::caption2);
    m_individualHeading->setHierarchy(theme::Hierarchy::tertiary);
    individual->addWidget(m_individualHeading);
    individual->addWidget(chipArea(m_domainFlow));
    layout->addWidget(m_individual);

    // The add row's card gives the plain-look field its surface.
    auto *addRow = new Card(QColor(), 4);
    auto *add = row(6);
    add->setContentsMargins(6, 6, 6, 6);
    addRow->setLayout(add);
    m_domainField =
        formField(this, QStringLiteral("domainField"), QStringLiteral("Add individual domain (e.g., example.com)"),
                  TextStyle::caption2, 4, [this](const QString &text) { m_flow->setNewDomain(text); });
    m_domainField->setLook(TextField::Look::plain);
    add->addWidget(m_domainField, 1);
    m_addDomain = smallButton(QStringLiteral("addDomainButton"), QString(), ButtonStyle::plain,
                              QStringLiteral("plus.circle.fill"));
    m_addDomain->setToolTip(QStringLiteral("Add domain"));
    connect(m_addDomain, &QAbstractButton::clicked, this, [this] {
        // "+" turns itself off once the field is empty: the keyboard goes back to the field for the next site.
        const bool focused = m_addDomain->hasFocus();
        m_flow->addDomain();
        if (focused)
            m_domainField->setFocus(Qt::OtherFocusReason);
    });
    add->addWidget(m_addDomain);
    layout->addWidget(addRow);
    m_domainRefusal = new WrappingLabel(QString(), TextStyle::caption2);
    m_domainRefusal->setObjectName(QStringLiteral("domainRefusal"));
    m_domainRefusal->hide();
    layout->addWidget(m_domainRefusal);
    return section;
}

QWidget *CustomSessionView::buildFooter() {
    auto *footer = new QWidget;
    auto *layout = column(footer, 8, QMargins(12, 8, 12, 8));

    auto *buttons = row(8);
    m_save = smallButton(QStringLiteral("saveButton"), QStringLiteral("Save"), ButtonStyle::bordered,
                         QStringLiteral("bookmark.fill"));
    m_save->setToolTip(QStringLiteral("Save as a reusable session, found under the tray icon and in the main window"));
    // The save name field is focused right after the flow opens the dialog.
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        m_flow->openSaveDialog();
        m_saveName->setFocus(Qt::OtherFocusReason);
    });
    buttons->addWidget(m_save, 0, Qt::AlignVCenter);

    // The main button's label has a symbol on each side of its text, so the kit button carries a row of its own.
    m_main = new KitButton(QString(), ButtonStyle::borderedProminent);
    m_main->setObjectName(QStringLiteral("mainButton"));
    // Full width with stretch factor 1, so the main button fills the row beside Save.
    m_main->setFullWidth(true);
    auto *label = row(4);
    label->setContentsMargins(8, 6, 8, 6);
    m_main->setLayout(label);
    m_mainSparkles = new SymbolView(QStringLiteral("sparkles"), QColor(), theme::pixelSize(TextStyle::callout));
    // The label matches the kit's small buttons beside it ("Save").
    m_mainTitle = new ElidedLabel(QString(), TextStyle::callout);
    m_mainTitle->setTextStyle(TextStyle::callout, QFont::DemiBold);
    m_mainArrow = new SymbolView(QStringLiteral("arrow.right"), QColor(), theme::pixelSize(TextStyle::callout));
    label->addStretch();
    for (QWidget *part : {static_cast<QWidget *>(m_mainSparkles), static_cast<QWidget *>(m_mainTitle),
                          static_cast<QWidget *>(m_mainArrow)}) {
        // The label parts ignore the mouse, so clicks and hovers land on the button underneath.
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->addWidget(part);
    }
    label->addStretch();
    // The main button's title and symbols start empty and are set elsewhere. A click always goes
    // to startCustomSession.
    connect(m_main, &QAbstractButton::clicked, this, [this] { m_flow->startCustomSession(); });
    buttons->addWidget(m_main, 1);
    layout->addLayout(buttons);

    // The save panel belongs to the footer, so it opens below the buttons and outside the
    // scrolling part.
    m_savePanel = new Card(QColor(), 8);
    m_savePanel->setObjectName(QStringLiteral("savePanel"));
    auto *panel = column(m_savePanel, 10, QMargins(10, 10, 10, 10));
    auto *title = row(6);
    m_saveSymbol = new SymbolView(QStringLiteral("bookmark.fill"), QColor(), theme::pixelSize(TextStyle::caption));
    title->addWidget(m_saveSymbol);
    auto *titleText = new ElidedLabel(QStringLiteral("Save as Reusable Session"), TextStyle::caption);
    titleText->setTextStyle(TextStyle::caption, QFont::Medium);
    title->addWidget(titleText);
    title->addStretch();
    panel->addLayout(title);
    panel->addWidget(wrappingText(
        QStringLiteral("This session will appear under the tray icon and in the main window for quick access."),
        TextStyle::caption2, theme::Hierarchy::secondary));
    m_saveName = formField(this, QStringLiteral("saveNameField"),
                           QStringLiteral("Session name (e.g., Deep Work, Morning Focus)"), TextStyle::caption, 6,
                           [this](const QString &text) { m_flow->setSavedSessionName(text); });
    m_fields.append(m_saveName);
    panel->addWidget(m_saveName);
    m_cancelSave = smallButton(QStringLiteral("cancelSaveButton"), QStringLiteral("Cancel"), ButtonStyle::plain);
    connect(m_cancelSave, &QAbstractButton::clicked, this, [this] { m_flow->cancelSaveDialog(); });
    m_saveSession = smallButton(QStringLiteral("saveSessionButton"), QStringLiteral("Save Session"),
                                ButtonStyle::borderedProminent, QStringLiteral("bookmark.fill"));
    // The save panel's confirm action, as distinct from the footer's Save button, which only opens
    // the panel.
    connect(m_saveSession, &QAbstractButton::clicked, this, [this] { m_flow->saveReusableSession(); });
    panel->addLayout(panelButtons(m_cancelSave, m_saveSession));
    layout->addWidget(m_savePanel);
    return footer;
}

} // namespace halvane
