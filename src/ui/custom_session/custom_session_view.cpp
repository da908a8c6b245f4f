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
#include "ui/common/slim_scroll_bar.h"
#include "ui/common/symbol_view.h"
#include "ui/common/tab_chain.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"
#include "ui/common/wrapping_label.h"
#include "ui/custom_session/app_picker_list.h"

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

namespace {

using theme::TextStyle;

// The scrolling part: as tall as its content up to the preferred height, and willing to shrink to little when the
// host has less room, so the footer below it stays in view.
class FormScrollArea final : public QScrollArea {
public:
    explicit FormScrollArea(int preferred, QWidget *parent = nullptr) : QScrollArea(parent), m_preferred(preferred) {}

    void setPreferredHeight(int height) {
        m_preferred = height;
        updateGeometry();
    }

    QSize sizeHint() const override {
        const int contentHeight = contentHeightFor(viewport()->width() > 0 ? viewport()->width() : 276);
        return QSize(QScrollArea::sizeHint().width(), std::min(contentHeight, m_preferred));
    }
    QSize minimumSizeHint() const override { return QSize(QScrollArea::minimumSizeHint().width(), 60); }

private:
    int contentHeightFor(int width) const {
        QWidget *content = widget();
        if (!content)
            return 0;
        if (content->hasHeightForWidth())
            return content->heightForWidth(width);
        return content->sizeHint().height();
    }

    int m_preferred;
};

// The picker's list: as tall as its rows up to 150 pixels.
class CappedScrollArea final : public QScrollArea {
public:
    CappedScrollArea(int cap, QWidget *parent = nullptr) : QScrollArea(parent), m_cap(cap) {}
    QSize sizeHint() const override {
        const int content = widget() ? widget()->sizeHint().height() : 0;
        return QSize(QScrollArea::sizeHint().width(), std::min(content, m_cap));
    }
    QSize minimumSizeHint() const override { return QSize(60, std::min(sizeHint().height(), m_cap)); }

private:
    int m_cap;
};

void setupScrollArea(QScrollArea *scroll) {
    scroll->setFrameShape(QFrame::NoFrame);
    // No stop of its own, which would show no focus: what the keyboard reaches inside is scrolled into view.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SlimScrollBar::install(scroll, SlimScrollBar::formLook);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
}

QColor primaryAt(const QWidget *widget, qreal alpha) {
    return theme::withAlpha(theme::primary(widget), alpha);
}

QVBoxLayout *column(QWidget *owner, int spacing, const QMargins &margins = {}) {
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout *row(int spacing) {
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A single-line field of the form: the kit's field on the form's quiet surface (see refreshColors).
TextField *formField(const QString &placeholder, TextStyle style, qreal radius) {
    auto *field = new TextField(placeholder);
    field->setTextStyle(style);
    field->setCornerRadius(radius);
    return field;
}

// A field of the form that tells the flow each edit.
template <typename Setter>
TextField *formField(QObject *owner, const QString &objectName, const QString &placeholder, TextStyle style,
                     qreal radius, Setter setter) {
    TextField *field = formField(placeholder, style, radius);
    field->setObjectName(objectName);
    QObject::connect(field, &QLineEdit::textEdited, owner, setter);
    return field;
}

// A section's first line: its heading, then what acts on the section at the trailing edge.
QHBoxLayout *headerRow(QWidget *heading, QWidget *trailing) {
    auto *layout = row(6);
    layout->addWidget(heading);
    layout->addStretch();
    layout->addWidget(trailing);
    return layout;
}

// A slider of whole steps with its value shown at its trailing edge.
QHBoxLayout *sliderRow(QSlider *slider, ElidedLabel *value, int valueWidth) {
    value->setFixedWidth(valueWidth);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *layout = row(6);
    layout->addWidget(slider, 1);
    layout->addWidget(value);
    return layout;
}

QSlider *stepSlider(const QString &objectName, const QString &accessibleName, int minimum, int maximum, int page) {
    auto *slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(objectName);
    slider->setRange(minimum, maximum);
    slider->setSingleStep(1);
    slider->setPageStep(page);
    slider->setAccessibleName(accessibleName);
    return slider;
}

ElidedLabel *valueLabel(TextStyle style) {
    auto *label = new ElidedLabel(QString(), style);
    label->setTextStyle(style, QFont::Medium);
    return label;
}

ToggleSwitch *smallSwitch(const QString &objectName, const QString &accessibleName) {
    auto *toggle = new ToggleSwitch;
    toggle->setObjectName(objectName);
    toggle->setControlSize(ControlSize::small);
    toggle->setAccessibleName(accessibleName);
    return toggle;
}

KitButton *smallButton(const QString &objectName, const QString &text, ButtonStyle style,
                       const QString &symbol = QString()) {
    auto *button = new KitButton(text, style);
    button->setObjectName(objectName);
    if (!symbol.isEmpty())
        button->setSymbol(symbol);
    button->setControlSize(ControlSize::small);
    return button;
}

// A panel's closing line: cancel at the leading edge, the action at the trailing one.
QHBoxLayout *panelButtons(KitButton *cancel, KitButton *confirm) {
    auto *layout = row(6);
    layout->addWidget(cancel);
    layout->addStretch();
    layout->addWidget(confirm);
    return layout;
}

// A wrapping area of chips.
QWidget *chipArea(FlowLayout *&flow) {
    auto *area = new QWidget;
    flow = new FlowLayout(4);
    flow->setContentsMargins(0, 0, 0, 0);
    area->setLayout(flow);
    return area;
}

// A chip of a blocked application or site in the section's colour; only its cross removes it.
Chip *removableChip(const QString &objectName, const QString &text, const QColor &colour) {
    auto *chip = new Chip(text);
    chip->setObjectName(objectName);
    chip->setTextStyle(TextStyle::caption2);
    chip->setTrailingSymbol(QStringLiteral("xmark"), 7);
    chip->setBodyClickable(false);
    chip->setSpacing(3);
    chip->setPadding(6, 3);
    chip->setRadius(4);
    chip->setColors(colour, theme::withAlpha(colour, 0.1));
    chip->setToolTip(text);
    return chip;
}

// The creator's multi-line field draws no surface of its own: the card behind it does.
void styleTextEdit(QWidget *field) {
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme::primary(field));
    palette.setColor(QPalette::PlaceholderText, theme::tertiary(field));
    palette.setColor(QPalette::Highlight, theme::withAlpha(theme::cyan(field), 0.35));
    palette.setColor(QPalette::HighlightedText, theme::primary(field));
    field->setPalette(palette);
    field->setAutoFillBackground(false);
}

void styleSlider(QSlider *slider) {
    QPalette palette = slider->palette();
    palette.setColor(QPalette::Highlight, theme::cyan(slider));
    slider->setPalette(palette);
}

// A wrapping line of the form's own text, in a hierarchical colour.
QLabel *wrappingText(const QString &text, TextStyle style, theme::Hierarchy level) {
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    theme::setTextStyle(label, style, level);
    return label;
}

// Section heading: an optional symbol and the text, in the secondary colour.
QWidget *heading(const QString &symbol, const QString &text, TextStyle style, QFont::Weight weight) {
    auto *box = new QWidget;
    auto *layout = row(4);
    box->setLayout(layout);
    if (!symbol.isEmpty()) {
        auto *icon = new SymbolView(symbol, QColor(), theme::pixelSize(style));
        icon->setHierarchy(theme::Hierarchy::secondary);
        layout->addWidget(icon);
    }
    auto *label = new ElidedLabel(text, style);
    label->setTextStyle(style, weight);
    label->setHierarchy(theme::Hierarchy::secondary);
    layout->addWidget(label);
    layout->addStretch();
    return box;
}

Chip *toolChip(const QString &symbol, const QString &text) {
    auto *chip = new Chip(text);
    chip->setLeadingSymbol(symbol, theme::pixelSize(TextStyle::caption2));
    chip->setTextStyle(TextStyle::caption2);
    chip->setSpacing(3);
    chip->setPadding(8, 4);
    chip->setRadius(4);
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return chip;
}

void styleToolChip(Chip *chip) {
    const QColor cyan = theme::cyan(chip);
    chip->setColors(cyan, theme::withAlpha(cyan, 0.1));
    chip->setHoverColors(theme::withAlpha(cyan, 0.18));
}

// Removes the chips of a flow; they go at the next turn of the event loop, since the click that led here may still
// be running inside one of them.
void clearLater(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

template <typename T> QList<T *> widgetsOf(const QLayout *layout) {
    QList<T *> widgets;
    for (int i = 0; i < layout->count(); ++i) {
        if (auto *widget = qobject_cast<T *>(layout->itemAt(i)->widget()))
            widgets.append(widget);
    }
    return widgets;
}

// Sliders move in steps: the duration slider's positions are multiples of five minutes.
int durationPosition(qint64 minutes) {
    const double steps = std::round(double(minutes) / double(CustomSessionFlow::durationStep));
    return static_cast<int>(std::clamp(steps, double(CustomSessionFlow::minDuration / CustomSessionFlow::durationStep),
                                       double(CustomSessionFlow::maxDuration / CustomSessionFlow::durationStep)));
}

} // namespace

CustomSessionView::CustomSessionView(Host host, Dependencies dependencies, QWidget *parent)
    : QWidget(parent), m_flow(new CustomSessionFlow(std::move(host), std::move(dependencies), this)) {
    setObjectName(QStringLiteral("customSessionView"));
    auto *layout = column(this, 0);
    layout->addWidget(buildHeader());

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("customSessionContent"));
    auto *sections = column(m_content, 10, QMargins(12, 8, 12, 8));
    const QList<QWidget *> parts{buildSessionName(),     buildDuration(),    buildDepth(),          buildTabLimit(),
                                 buildAIReactiveFocus(), buildBlockedApps(), buildBlockedWebsites()};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            sections->addWidget(new Divider);
        }
        sections->addWidget(parts.at(i));
    }
    sections->addStretch();

    auto *scroll = new FormScrollArea(m_scrollHeight);
    m_scroll = scroll;
    m_scroll->setObjectName(QStringLiteral("customSessionScroll"));
    setupScrollArea(m_scroll);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidget(m_content);
    m_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(m_scroll, 1);
    // A section opening or closing changes what the scrolling part asks for, and so the host's size.
    m_content->installEventFilter(this);
    m_durationSlider->installEventFilter(this);
    m_tabSlider->installEventFilter(this);
    m_groupingDomains->installEventFilter(this);

    layout->addWidget(new Divider);
    layout->addWidget(buildFooter());

    connectFlow();
    refreshAll();
    chainTabStops();
}

CustomSessionView::CustomSessionView(Host host, QWidget *parent)
    : CustomSessionView(std::move(host), Dependencies::shared(), parent) {}

CustomSessionView::~CustomSessionView() = default;

void CustomSessionView::appear() {
    m_flow->appear();
}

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
    Motion::after(this, 0, [this, field] {
        QWidget *focused = QApplication::focusWidget();
        if (field && field->isVisible() && !(focused && isAncestorOf(focused)))
            field->setFocus(Qt::OtherFocusReason);
    });
}

bool CustomSessionView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        m_scroll->updateGeometry();
    // A wheel turned over a slider scrolls the form; it never moves the slider by accident.
    if ((watched == m_durationSlider || watched == m_tabSlider) && event->type() == QEvent::Wheel) {
        QCoreApplication::sendEvent(m_scroll->verticalScrollBar(), event);
        return true;
    }
    // The multi-line field shows keyboard focus the way the kit's single-line fields do.
    if (watched == m_groupingDomains && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        refreshDomainsFieldFocus();
    return QWidget::eventFilter(watched, event);
}

void CustomSessionView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshColors();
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
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_flow->cancel(); });
    layout->addWidget(m_back);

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
    m_flexibleLabel = new ElidedLabel(QStringLiteral("Flexible"), TextStyle::caption2);
    m_flexibleLabel->setHierarchy(theme::Hierarchy::secondary);
    first->addWidget(m_flexibleLabel);
    m_flexible = smallSwitch(QStringLiteral("flexibleSwitch"), QStringLiteral("Flexible"));
    connect(m_flexible, &QAbstractButton::toggled, this, [this](bool on) {
        if (!m_syncing)
            m_flow->setFlexibleDuration(on);
    });
    first->addWidget(m_flexible);
    layout->addLayout(first);

    m_durationRows = new QWidget;
    auto *rows = column(m_durationRows, 6);
    m_durationSlider = stepSlider(QStringLiteral("durationSlider"), QStringLiteral("Duration"),
                                  int(CustomSessionFlow::minDuration / CustomSessionFlow::durationStep),
                                  int(CustomSessionFlow::maxDuration / CustomSessionFlow::durationStep), 3);
    connect(m_durationSlider, &QSlider::valueChanged, this, [this](int position) {
        if (!m_syncing)
            m_flow->setDurationFromSlider(double(position) * double(CustomSessionFlow::durationStep));
    });
    m_durationLabel = valueLabel(TextStyle::caption);
    rows->addLayout(sliderRow(m_durationSlider, m_durationLabel, 50));

    auto *presets = row(4);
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
        cards->addWidget(card, 1);
    }
    layout->addLayout(cards);
    m_depthDescription = wrappingText(QString(), TextStyle::caption2, theme::Hierarchy::tertiary);
    layout->addWidget(m_depthDescription);
    return section;
}

QWidget *CustomSessionView::buildTabLimit() {
    auto *section = new QWidget;
    auto *layout = column(section, 6);
    layout->addWidget(heading(QStringLiteral("square.on.square"), QStringLiteral("Browser Tab Limit"),
                              TextStyle::caption, QFont::Medium));
    m_tabSlider = stepSlider(QStringLiteral("tabLimitSlider"), QStringLiteral("Browser Tab Limit"),
                             int(CustomSessionFlow::minTabLimit), int(CustomSessionFlow::maxTabLimit), 2);
    connect(m_tabSlider, &QSlider::valueChanged, this, [this](int value) {
        if (!m_syncing)
            m_flow->setTabLimitFromSlider(double(value));
    });
    m_tabLabel = valueLabel(TextStyle::subheadline);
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

    m_appChipArea = chipArea(m_appChipFlow);
    layout->addWidget(m_appChipArea);
    m_keptNote = wrappingText(QString(), TextStyle::caption2, theme::Hierarchy::secondary);
    m_keptNote->setObjectName(QStringLiteral("keptAllowedNote"));
    layout->addWidget(m_keptNote);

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
    m_groupingDomains = new QPlainTextEdit;
    m_groupingDomains->setObjectName(QStringLiteral("groupingDomainsField"));
    m_groupingDomains->setFrameShape(QFrame::NoFrame);
    m_groupingDomains->setPlaceholderText(QStringLiteral("Domains (comma or line separated)"));
    m_groupingDomains->setFont(theme::font(TextStyle::caption2));
    m_groupingDomains->setTabChangesFocus(true);
    m_groupingDomains->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_groupingDomains->document()->setDocumentMargin(0);
    m_groupingDomains->viewport()->setAutoFillBackground(false);
    connect(m_groupingDomains, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_syncing)
            m_flow->setNewGroupingDomains(m_groupingDomains->toPlainText());
        // Grows from three lines to six, then scrolls.
        const int lines = std::clamp(m_groupingDomains->document()->lineCount(), 3, 6);
        const int lineHeight = QFontMetrics(m_groupingDomains->font()).lineSpacing();
        m_groupingDomains->setFixedHeight(lines * lineHeight + 4);
    });
    {
        const int lineHeight = QFontMetrics(m_groupingDomains->font()).lineSpacing();
        m_groupingDomains->setFixedHeight(3 * lineHeight + 4);
    }
    m_groupingDomainsPanel = new Card(QColor(), 4);
    column(m_groupingDomainsPanel, 0, QMargins(8, 6, 8, 6))->addWidget(m_groupingDomains);
    creator->addWidget(m_groupingDomainsPanel);
    m_groupingRefusal = new WrappingLabel(QString(), TextStyle::caption2);
    m_groupingRefusal->setObjectName(QStringLiteral("groupingRefusal"));
    m_groupingRefusal->hide();
    creator->addWidget(m_groupingRefusal);
    m_cancelCreator = smallButton(QStringLiteral("cancelGroupingButton"), QStringLiteral("Cancel"), ButtonStyle::plain);
    connect(m_cancelCreator, &QAbstractButton::clicked, this, [this] {
        // The panel goes with the focus in it: the keyboard goes back to the button that opened it.
        const bool keyboard = m_cancelCreator->showsFocusRing();
        m_flow->cancelGroupingCreator();
        m_newGroup->setFocus(keyboard ? Qt::TabFocusReason : Qt::OtherFocusReason);
    });
    m_create =
        smallButton(QStringLiteral("createGroupingButton"), QStringLiteral("Create"), ButtonStyle::borderedProminent);
    connect(m_create, &QAbstractButton::clicked, this, [this] { m_flow->createCustomGrouping(); });
    creator->addLayout(panelButtons(m_cancelCreator, m_create));
    layout->addWidget(m_creator);

    layout->addWidget(new Divider);

    m_individual = new QWidget;
    auto *individual = column(m_individual, 6);
    m_individualHeading = new ElidedLabel(QString(), TextStyle::caption2);
    m_individualHeading->setHierarchy(theme::Hierarchy::tertiary);
    individual->addWidget(m_individualHeading);
    individual->addWidget(chipArea(m_domainFlow));
    layout->addWidget(m_individual);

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
    connect(m_save, &QAbstractButton::clicked, this, [this] {
        m_flow->openSaveDialog();
        m_saveName->setFocus(Qt::OtherFocusReason);
    });
    buttons->addWidget(m_save, 0, Qt::AlignVCenter);

    // The main button's label has a symbol on each side of its text, so the kit button carries a row of its own.
    m_main = new KitButton(QString(), ButtonStyle::borderedProminent);
    m_main->setObjectName(QStringLiteral("mainButton"));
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
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->addWidget(part);
    }
    label->addStretch();
    connect(m_main, &QAbstractButton::clicked, this, [this] { m_flow->startCustomSession(); });
    buttons->addWidget(m_main, 1);
    layout->addLayout(buttons);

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
    connect(m_saveSession, &QAbstractButton::clicked, this, [this] { m_flow->saveReusableSession(); });
    panel->addLayout(panelButtons(m_cancelSave, m_saveSession));
    layout->addWidget(m_savePanel);
    return footer;
}

void CustomSessionView::connectFlow() {
    CustomSessionFlow *f = m_flow;
    connect(f, &CustomSessionFlow::anchorChanged, this, [this] {
        refreshAnchor();
        refreshFooter();
    });
    connect(f, &CustomSessionFlow::durationChanged, this, &CustomSessionView::refreshDuration);
    connect(f, &CustomSessionFlow::depthChanged, this, &CustomSessionView::refreshDepth);
    connect(f, &CustomSessionFlow::tabLimitChanged, this, &CustomSessionView::refreshTabLimit);
    connect(f, &CustomSessionFlow::aiReactiveFocusChanged, this, [this] {
        refreshAI();
        refreshFooter();
    });
    connect(f, &CustomSessionFlow::installedAppsChanged, this, &CustomSessionView::refreshApps);
    connect(f, &CustomSessionFlow::blockedAppsChanged, this, &CustomSessionView::refreshApps);
    connect(f, &CustomSessionFlow::appPickerChanged, this, &CustomSessionView::refreshApps);
    connect(f, &CustomSessionFlow::blockedDomainsChanged, this, [this] {
        refreshDomains();
        refreshGroupingStates();
    });
    connect(f, &CustomSessionFlow::newDomainChanged, this, &CustomSessionView::refreshNewDomain);
    connect(f, &CustomSessionFlow::customGroupingsChanged, this, &CustomSessionView::rebuildGroupings);
    connect(f, &CustomSessionFlow::groupingCreatorChanged, this, &CustomSessionView::refreshCreator);
    connect(f, &CustomSessionFlow::saveDialogChanged, this, &CustomSessionView::refreshSaveDialog);
}

// Showing the flow's state

void CustomSessionView::refreshAll() {
    refreshColors(); // also the parts whose colours follow their state
    refreshAnchor();
    refreshTabLimit();
    refreshAI();
    rebuildGroupings();
    refreshCreator();
    refreshNewDomain();
    refreshSaveDialog();
}

void CustomSessionView::refreshColors() {
    const QColor cyan = theme::cyan(this);
    // The fields sit on the form's quiet surface; their hairline shows the tint only while focused.
    for (TextField *field : std::as_const(m_fields)) {
        field->setColors(primaryAt(this, 0.05), QColor(Qt::transparent));
        field->setTint(cyan);
    }
    m_domainField->setTint(cyan);
    styleTextEdit(m_groupingDomains);
    refreshDomainsFieldFocus();
    m_picker->setFill(primaryAt(this, 0.03));
    m_creator->setFill(theme::withAlpha(cyan, 0.05));
    m_savePanel->setFill(theme::withAlpha(cyan, 0.05));
    m_savePanel->setStroke(theme::withAlpha(cyan, 0.2));
    styleSlider(m_durationSlider);
    styleSlider(m_tabSlider);
    m_back->setContentColor(theme::secondary(this));
    m_headerSymbol->setColor(cyan);
    m_flexible->setTint(cyan);
    m_aiSwitch->setTint(cyan);
    styleToolChip(m_pickerButton);
    styleToolChip(m_newGroup);
    m_cancelCreator->setContentColor(theme::secondary(this));
    m_cancelSave->setContentColor(theme::secondary(this));
    m_create->setTint(cyan);
    m_addDomain->setTint(cyan);
    m_domainRefusal->setColor(theme::orange(this));
    m_groupingRefusal->setColor(theme::orange(this));
    m_save->setTint(cyan);
    m_main->setTint(cyan);
    m_saveSession->setTint(cyan);
    m_saveSymbol->setColor(cyan);
    theme::setTextStyle(m_depthDescription, TextStyle::caption2, theme::Hierarchy::tertiary);
    theme::setTextStyle(m_aiDescription, TextStyle::caption2, theme::Hierarchy::tertiary);
    for (QLabel *label : m_savePanel->findChildren<QLabel *>())
        theme::setTextStyle(label, TextStyle::caption2, theme::Hierarchy::secondary);
    // The chips and cards carry colours of their state.
    refreshDuration();
    refreshDepth();
    refreshApps();
    refreshDomains();
    refreshFooter();
}

void CustomSessionView::refreshDomainsFieldFocus() {
    m_groupingDomainsPanel->setStroke(m_groupingDomains->hasFocus() ? theme::withAlpha(theme::cyan(this), 0.85)
                                                                    : QColor(Qt::transparent),
                                      m_groupingDomains->hasFocus() ? 1.5 : 1);
}

void CustomSessionView::refreshAnchor() {
    if (m_anchorField->text() != m_flow->anchor())
        m_anchorField->setText(m_flow->anchor());
}

void CustomSessionView::refreshDuration() {
    const QSignalBlocker blockSwitch(m_flexible);
    m_flexible->setChecked(m_flow->isFlexibleDuration());
    m_durationRows->setVisible(!m_flow->isFlexibleDuration());
    {
        const QSignalBlocker blockSlider(m_durationSlider);
        m_durationSlider->setValue(durationPosition(m_flow->durationMinutes()));
    }
    m_durationLabel->setText(CustomSessionFlow::durationLabel(m_flow->durationMinutes()));
    const QList<qint64> &presets = CustomSessionFlow::durationPresets();
    for (qsizetype i = 0; i < m_presetChips.size(); ++i) {
        Chip *chip = m_presetChips.at(i);
        const bool selected = m_flow->isPresetSelected(presets.at(i));
        chip->setColors(theme::primary(this),
                        selected ? theme::withAlpha(theme::cyan(this), 0.2) : primaryAt(this, 0.05));
        chip->setHoverColors(selected ? theme::withAlpha(theme::cyan(this), 0.25) : primaryAt(this, 0.09));
        chip->setProperty("selected", selected);
    }
}

void CustomSessionView::refreshDepth() {
    const QList<DepthLevel> depths = allDepthLevels();
    for (qsizetype i = 0; i < depths.size(); ++i) {
        const DepthLevel depth = depths.at(i);
        const bool selected = m_flow->selectedDepth() == depth;
        const QColor colour = depthColor(depth, this);
        PlainButton *card = m_depthCards.at(i);
        const PlainButton::Look look{selected ? theme::withAlpha(colour, 0.2) : primaryAt(this, 0.05),
                                     selected ? colour : QColor(Qt::transparent)};
        const PlainButton::Look hovered{selected ? theme::withAlpha(colour, 0.24) : primaryAt(this, 0.08), look.stroke};
        card->setCardLook(look, hovered, 6);
        card->setProperty("selected", selected);
        const QColor content = selected ? colour : theme::secondary(this);
        m_depthSymbols.at(i)->setColor(content);
        m_depthTitles.at(i)->setColor(content);
    }
    m_depthDescription->setText(CustomSessionFlow::depthDescription(m_flow->selectedDepth()));
}

void CustomSessionView::refreshTabLimit() {
    {
        const QSignalBlocker block(m_tabSlider);
        m_tabSlider->setValue(
            int(std::clamp(m_flow->tabLimit(), CustomSessionFlow::minTabLimit, CustomSessionFlow::maxTabLimit)));
    }
    m_tabLabel->setText(QString::number(m_flow->tabLimit()));
}

void CustomSessionView::refreshAI() {
    const QSignalBlocker block(m_aiSwitch);
    m_aiSwitch->setChecked(m_flow->aiReactiveFocusEnabled());
    m_aiDescription->setText(CustomSessionFlow::aiDescription(m_flow->aiReactiveFocusEnabled()));
}

void CustomSessionView::refreshApps() {
    const bool open = m_flow->showingAppPicker();
    m_pickerButton->setText(open ? QStringLiteral("Done") : QStringLiteral("Edit"));
    m_pickerButton->setLeadingSymbol(open ? QStringLiteral("chevron.up") : QStringLiteral("plus"),
                                     theme::pixelSize(TextStyle::caption2));
    m_noApps->setVisible(m_flow->showsNoAppsText());

    clearLater(m_appChipFlow);
    const QList<InstalledApp> chosen = m_flow->blockedInstalledApps();
    for (const InstalledApp &app : chosen) {
        Chip *chip = removableChip(QStringLiteral("appChip"), app.name, theme::red(this));
        chip->setProperty("bundleID", app.appId);
        const QString appId = app.appId;
        connect(chip, &Chip::trailingClicked, this, [this, appId] { m_flow->removeBlockedApp(appId); });
        m_appChipFlow->addWidget(chip);
    }
    // A choice Settings has since allowed: locked as allowed, as the review rows show it; its cross drops the choice.
    for (const InstalledApp &app : m_flow->keptAllowedApps()) {
        Chip *chip = removableChip(QStringLiteral("appChip"), app.name, theme::green(this));
        chip->setProperty("bundleID", app.appId);
        chip->setProperty("alwaysAllowed", true);
        chip->setLeadingSymbol(QStringLiteral("lock.fill"), 7);
        chip->setToolTip(app.name + QStringLiteral(" — always allowed: no dive blocks it (Settings › Blocking)"));
        const QString appId = app.appId;
        connect(chip, &Chip::trailingClicked, this, [this, appId] { m_flow->removeBlockedApp(appId); });
        m_appChipFlow->addWidget(chip);
    }
    chainTabStops();
    m_appChipArea->setVisible(!m_flow->blockedAppIDs().isEmpty());
    const QString note = m_flow->keptAllowedNote();
    m_keptNote->setText(note);
    m_keptNote->setVisible(!note.isEmpty());

    m_picker->setVisible(open);
    if (m_searchField->text() != m_flow->searchText())
        m_searchField->setText(m_flow->searchText());
    if (open)
        m_pickerList->setApps(m_flow->filteredInstalledApps(), m_flow->blockedAppIDs(), m_flow->alwaysAllowedAppIDs());
    m_pickerScroll->updateGeometry();
}

void CustomSessionView::rebuildGroupings() {
    clearLater(m_groupingFlow);
    for (const WebsiteGrouping &grouping : m_flow->allGroupings()) {
        std::function<void()> onDelete;
        if (grouping.isCustom) {
            // Deleting rebuilds these buttons, so it runs after the click that asked for it has finished.
            onDelete = [this, grouping] {
                QTimer::singleShot(0, this, [this, grouping] { m_flow->deleteCustomGrouping(grouping); });
            };
        }
        auto *button = new GroupingButton(
            grouping, m_flow->isGroupingActive(grouping), [this, grouping] { m_flow->toggleGrouping(grouping); },
            std::move(onDelete));
        button->setToolTip(grouping.domains.join(QStringLiteral(", ")));
        m_groupingFlow->addWidget(button);
    }
    chainTabStops();
}

void CustomSessionView::refreshGroupingStates() {
    for (GroupingButton *button : groupingButtons())
        button->setActive(m_flow->isGroupingActive(button->grouping()));
}

void CustomSessionView::refreshDomains() {
    const QStringList &domains = m_flow->blockedDomains();
    m_individual->setVisible(!domains.isEmpty());
    m_individualHeading->setText(m_flow->individualDomainsHeading());
    clearLater(m_domainFlow);
    const QColor orange = theme::orange(this);
    for (const QString &domain : domains) {
        Chip *chip = removableChip(QStringLiteral("domainChip"), domain, orange);
        connect(chip, &Chip::trailingClicked, this, [this, domain] { m_flow->removeDomain(domain); });
        m_domainFlow->addWidget(chip);
    }
    chainTabStops();
}

void CustomSessionView::refreshCreator() {
    m_creator->setVisible(m_flow->showingGroupingCreator());
    if (m_groupingName->text() != m_flow->newGroupingName())
        m_groupingName->setText(m_flow->newGroupingName());
    if (m_groupingDomains->toPlainText() != m_flow->newGroupingDomains()) {
        m_syncing = true;
        m_groupingDomains->setPlainText(m_flow->newGroupingDomains());
        m_syncing = false;
    }
    setEnabledOrSayWhy(m_create, m_flow->canCreateGrouping(),
                       QStringLiteral("Give the group a name and at least one domain first"));
    m_groupingRefusal->setText(m_flow->groupingRefusal());
    m_groupingRefusal->setVisible(!m_flow->groupingRefusal().isEmpty());
}

void CustomSessionView::refreshNewDomain() {
    if (m_domainField->text() != m_flow->newDomain())
        m_domainField->setText(m_flow->newDomain());
    setEnabledOrSayWhy(m_addDomain, m_flow->canAddDomain(), QStringLiteral("Type a site to add, such as example.com"));
    m_domainRefusal->setText(m_flow->domainRefusal());
    m_domainRefusal->setVisible(!m_flow->domainRefusal().isEmpty());
}

QString CustomSessionView::domainRefusalText() const {
    return m_domainRefusal->isHidden() ? QString() : m_domainRefusal->text();
}

QString CustomSessionView::groupingRefusalText() const {
    return m_groupingRefusal->isHidden() ? QString() : m_groupingRefusal->text();
}

void CustomSessionView::refreshSaveDialog() {
    m_savePanel->setVisible(m_flow->showingSaveDialog());
    if (m_saveName->text() != m_flow->savedSessionName())
        m_saveName->setText(m_flow->savedSessionName());
    setEnabledOrSayWhy(m_saveSession, m_flow->canSaveSession(), QStringLiteral("Type a name for this session first"));
}

void CustomSessionView::refreshFooter() {
    const bool ai = m_flow->aiReactiveFocusEnabled();
    setEnabledOrSayWhy(m_main, m_flow->canStart(), QStringLiteral("Type a session name first"));
    m_mainSparkles->setVisible(ai);
    m_mainTitle->setText(m_flow->mainButtonTitle());
    m_main->setAccessibleName(m_flow->mainButtonTitle());
    // The kit dims a disabled button's own painting; the label inside it dims alike.
    QColor content = m_main->contentColor();
    if (!m_main->isEnabled())
        content = theme::withAlpha(content, content.alphaF() * 0.4);
    m_mainSparkles->setColor(content);
    m_mainTitle->setColor(content);
    m_mainArrow->setColor(content);
}

void CustomSessionView::revealLater(QWidget *widget) {
    QPointer<QWidget> target(widget);
    QTimer::singleShot(0, this, [this, target] {
        if (!target || !target->isVisible())
            return;
        // The panel that just opened must have its place in the content, and the content its new height, before
        // the scroll position can reach it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (QLayout *layout = m_content->layout())
            layout->activate();
        const int width = m_scroll->viewport()->width();
        const int height =
            m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
        if (m_content->height() < height) {
            m_content->resize(width, height);
            m_content->layout()->activate();
        }
        m_scroll->ensureWidgetVisible(target, 0, 8);
    });
}

void CustomSessionView::chainTabStops() {
    if (!m_saveSession)
        return; // still being built
    QList<QWidget *> stops{m_back, m_anchorField, m_flexible, m_durationSlider};
    for (Chip *chip : m_presetChips)
        stops.append(chip);
    for (PlainButton *card : m_depthCards)
        stops.append(card);
    stops << m_tabSlider << m_aiSwitch << m_pickerButton;
    for (Chip *chip : appChips())
        stops.append(chip);
    stops << m_searchField << m_pickerList << m_newGroup;
    for (GroupingButton *button : groupingButtons())
        stops << button->chip() << button->deleteButton();
    stops << m_groupingName << m_groupingDomains << m_cancelCreator << m_create;
    for (Chip *chip : domainChips())
        stops.append(chip);
    stops << m_domainField << m_addDomain << m_save << m_main << m_saveName << m_cancelSave << m_saveSession;
    chainTabOrder(stops);
}

// Parts for tests

QList<Chip *> CustomSessionView::appChips() const {
    return widgetsOf<Chip>(m_appChipFlow);
}

QList<GroupingButton *> CustomSessionView::groupingButtons() const {
    return widgetsOf<GroupingButton>(m_groupingFlow);
}

QList<Chip *> CustomSessionView::domainChips() const {
    return widgetsOf<Chip>(m_domainFlow);
}

} // namespace halvane
