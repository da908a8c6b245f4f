/*
 * Builds the anchor entry screen for one mode and keeps it in step with the popover flow both
 * ways. Edits to the anchor field, the breaks toggle and the three pickers go into the flow, and
 * the flow's change signals write the values back into the widgets. The view keeps no copy of the
 * anchor or the pomodoro settings. showPomodoro reads them from the flow each time, and
 * pickerChanged starts from the flow's current config. The field's focus is held in the flow as
 * well: the event filter reports focus in and out, and showing the screen or the flow's focus
 * signal puts the cursor back in the field.
 */
#include "ui/popover/dive_start_view.h"

#include "ui/common/card.h"
#include "ui/common/divider.h"
#include "ui/common/elided_label.h"
#include "ui/common/flow_layout.h"
#include "ui/common/info_badge.h"
#include "ui/common/kit_button.h"
#include "ui/common/mode_accent.h"
#include "ui/common/symbol_view.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"
#include "ui/popover/dive_start_rules.h"
#include "ui/popover/popover_flow.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace halvane {

namespace {

// Each item carries the option's value as a qint64 variant; select() finds an item by it and
// pickerChanged() reads it back.
QComboBox *picker(const QList<DiveStartRules::Option> &options, int width, QWidget *parent) {
    auto *box = new QComboBox(parent);
    for (const DiveStartRules::Option &option : options)
        box->addItem(option.text, QVariant::fromValue(option.value));
    box->setFixedWidth(width);
    box->setFont(theme::font(theme::TextStyle::caption));
    return box;
}

// The label's minimum width is its full text width, so a narrow row takes space from the trailing
// stretch and never elides the label.
QHBoxLayout *pickerGroup(const QString &label, QComboBox *box, QWidget *parent) {
    auto *group = new QHBoxLayout;
    group->setSpacing(4);
    auto *text = new ElidedLabel(label, theme::TextStyle::caption, parent);
    text->setHierarchy(theme::Hierarchy::secondary);
    text->setMinimumWidth(text->sizeHint().width()); // never cut
    group->addWidget(text);
    group->addWidget(box);
    return group;
}

// findData compares the stored qint64 variants and returns -1 when none matches; that -1 goes
// straight to setCurrentIndex, which empties the box.
void select(QComboBox *box, qint64 value) {
    const int index = box->findData(QVariant::fromValue(value));
    // A value that is none of the options (set elsewhere) shows no choice rather than a wrong one.
    box->setCurrentIndex(index);
}

} // namespace

// Builds the blocks top to bottom into one column with 12-point gaps, then wires them to the flow.
// The field and the breaks widgets are filled from the flow before their signals are connected, so
// the first fill writes nothing back.
DiveStartView::DiveStartView(const DiveMode &mode, PopoverFlow &flow, QWidget *parent)
    : QWidget(parent), m_mode(mode), m_flow(flow) {
    const int pad = theme::standardPadding;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(12);

    // 1. Header: back, the mode centred, an invisible twin of the back control.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(pad, 0, pad, 0);
    // A symbol-only button; its size hint also sizes the invisible twin on the header's other
    // side.
    m_back = new KitButton(QString(), ButtonStyle::plain, this);
    m_back->setSymbol(QStringLiteral("chevron.left"));
    m_back->setContentColor(theme::Hierarchy::secondary);
    m_back->setToolTip(QStringLiteral("Back"));
    // Back only tells the flow; the view does not close itself.
    connect(m_back, &QAbstractButton::clicked, this, [this] { m_flow.cancelAnchorEntry(); });
    header->addWidget(m_back);
    header->addStretch(1);
    auto *icon = new SymbolView(mode.icon, QColor(), theme::pixelSize(theme::TextStyle::title2), this);
    header->addWidget(icon);
    auto *name = new ElidedLabel(mode.name, theme::TextStyle::headline, this);
    name->setTextStyle(theme::TextStyle::headline, QFont::DemiBold);
    header->addWidget(name);
    header->addStretch(1);
    // The twin matches the back button, so the two stretches centre the icon and name across the
    // full header rather than the space after the back control.
    auto *twin = new QWidget(this);
    twin->setFixedSize(m_back->sizeHint());
    header->addWidget(twin);
    column->addLayout(header);

    // 2. Anchor.
    auto *anchorBlock = new QVBoxLayout;
    anchorBlock->setContentsMargins(pad, 0, pad, 0);
    anchorBlock->setSpacing(6);
    auto *label = new QHBoxLayout;
    label->setSpacing(4);
    auto *anchorSymbol =
        new SymbolView(QStringLiteral("anchor"), QColor(), theme::pixelSize(theme::TextStyle::caption), this);
    anchorSymbol->setHierarchy(theme::Hierarchy::secondary);
    label->addWidget(anchorSymbol);
    auto *setAnchor = new ElidedLabel(QStringLiteral("Set your anchor"), theme::TextStyle::caption, this);
    setAnchor->setHierarchy(theme::Hierarchy::secondary);
    label->addWidget(setAnchor);
    label->addStretch(1);
    anchorBlock->addLayout(label);
    auto *field = new TextField(QStringLiteral("What's the ONE thing you're focusing on?"), this);
    field->setTextStyle(theme::TextStyle::callout);
    m_anchor = field;
    m_anchor->setObjectName(QStringLiteral("anchorField"));
    // setText does not emit textEdited, so seeding the field from the flow does not call setAnchor
    // back.
    m_anchor->setText(flow.anchor());
    // A Tab stop like any field; the screen opens in it when the flow says so (choosing a mode).
    m_anchor->installEventFilter(this);
    // textEdited fires only for the user's edits. The anchorChanged handler below can therefore
    // set the text without looping back into setAnchor.
    connect(m_anchor, &QLineEdit::textEdited, this, [this](const QString &text) { m_flow.setAnchor(text); });
    // Return in the field goes the same way as Review Setup: both start the flow's analysis.
    connect(m_anchor, &QLineEdit::returnPressed, this, [this] { m_flow.startAnalysis(); });
    // The text is replaced only when it differs, so the echo of the user's own edit leaves the
    // field and its cursor alone.
    connect(&flow, &PopoverFlow::anchorChanged, this, [this] {
        if (m_anchor->text() != m_flow.anchor())
            m_anchor->setText(m_flow.anchor());
    });
    anchorBlock->addWidget(m_anchor);
    column->addLayout(anchorBlock);

    column->addWidget(new Divider(Qt::Horizontal, this));

    // 4. Breaks.
    auto *panel = new Card([](const QWidget *card) { return theme::withAlpha(theme::primary(card), 0.03); }, 8, this);
    // The panel is tinted with 3% of the primary colour and holds the toggle row above the pickers
    // row.
    auto *panelColumn = new QVBoxLayout(panel);
    // Inside the panel a narrower margin than outside, so the three pickers fit 300 points with this desktop's fonts.
    panelColumn->setContentsMargins(8, 6, 8, 6);
    panelColumn->setSpacing(6);
    auto *toggleRow = new QHBoxLayout;
    toggleRow->setSpacing(6);
    auto *cup = new SymbolView(QStringLiteral("cup.and.saucer"), QColor(),
                               theme::pixelSize(theme::TextStyle::subheadline), panel);
    toggleRow->addWidget(cup);
    toggleRow->addWidget(new ElidedLabel(QStringLiteral("Add Breaks"), theme::TextStyle::subheadline, panel));
    toggleRow->addStretch(1);
    m_breaks = new ToggleSwitch(panel);
    m_breaks->setTint(theme::SystemColor::cyan);
    m_breaks->setControlSize(ControlSize::small);
    m_breaks->setAccessibleName(QStringLiteral("Add Breaks"));
    toggleRow->addWidget(m_breaks);
    panelColumn->addLayout(toggleRow);
    // The three pickers share one widget, so showPomodoro can hide them together when breaks are
    // off.
    m_pickers = new QWidget(panel);
    auto *pickers = new QHBoxLayout(m_pickers);
    pickers->setContentsMargins(0, 0, 0, 0);
    pickers->setSpacing(10);
    // Fixed widths of 60, 55 and 45 points; together with the narrow panel margins they keep the
    // three groups on one row.
    m_work = picker(DiveStartRules::workOptions(), 60, m_pickers);
    m_break = picker(DiveStartRules::breakOptions(), 55, m_pickers);
    m_cycles = picker(DiveStartRules::cycleOptions(), 45, m_pickers);
    pickers->addLayout(pickerGroup(QStringLiteral("Work"), m_work, m_pickers));
    pickers->addLayout(pickerGroup(QStringLiteral("Break"), m_break, m_pickers));
    pickers->addLayout(pickerGroup(QStringLiteral("×"), m_cycles, m_pickers));
    pickers->addStretch(1);
    panelColumn->addWidget(m_pickers);
    auto *panelRow = new QHBoxLayout;
    panelRow->setContentsMargins(pad, 0, pad, 0);
    panelRow->addWidget(panel);
    column->addLayout(panelRow);
    // Fills the toggle before its toggled signal is connected, so this first setChecked does not
    // write the config back to the flow.
    showPomodoro();
    // Only isEnabled changes; the work, break and cycle values are kept from the flow's current
    // config.
    connect(m_breaks, &QAbstractButton::toggled, this, [this](bool on) {
        PomodoroConfig config = m_flow.pomodoroConfig();
        config.isEnabled = on;
        m_flow.setPomodoroConfig(config);
    });
    // activated fires only for a user's choice, not for setCurrentIndex in select(), so refreshing
    // from the flow never calls pickerChanged.
    for (QComboBox *box : {m_work, m_break, m_cycles})
        connect(box, &QComboBox::activated, this, &DiveStartView::pickerChanged);
    // Any change to the flow's config, from this view or elsewhere, rewrites the toggle, the
    // pickers' visibility and their choices.
    connect(&flow, &PopoverFlow::pomodoroConfigChanged, this, &DiveStartView::showPomodoro);

    // 5. What the mode does.
    // Centred, each in full: where the three do not fit on one line (a wide font, a large text size) they wrap.
    auto *badgeBox = new QWidget(this);
    // The layout is given 8 points of spacing, and its rows are centred on the next line.
    auto *badges = new FlowLayout(8, flow::ReportedWidth::proposed, badgeBox);
    badges->setContentsMargins(0, 0, 0, 0);
    badges->setRowsCentred(true);
    // The badges are always made in this order, duration, tab limit, depth, which is the order
    // badgeTexts reads them back in.
    for (const auto &[icon, text] :
         QList<std::pair<QString, QString>>{{QStringLiteral("clock"), DiveStartRules::durationBadgeText(mode)},
                                            {QStringLiteral("square.stack"), DiveStartRules::tabsBadgeText(mode)},
                                            {QStringLiteral("arrow.down"), displayName(mode.depth)}}) {
        auto *badge = new InfoBadge(icon, text, badgeBox);
        m_badges.append(badge);
        badges->addWidget(badge);
    }
    auto *badgeRow = new QHBoxLayout;
    // A little wider than the rows above, so the three fit on one line at the usual text size.
    badgeRow->setContentsMargins(pad - 6, 0, pad - 6, 0);
    badgeRow->addWidget(badgeBox);
    column->addLayout(badgeRow);

    // 6. Review Setup.
    m_review = new KitButton(QStringLiteral("Review Setup"), ButtonStyle::borderedProminent, this);
    m_review->setSymbol(QStringLiteral("arrow.right"));
    m_review->setSymbolTrailing(true);
    m_review->setFullWidth(true);
    // The mode's accent, in the variant of the screen's appearance.
    theme::followAppearance(this, [this, icon, field, mode] {
        // The mode is captured by value, and icon, field and button are children of this view, so
        // all of them live as long as it does.
        const QColor accent = modeAccentColor(mode, this);
        icon->setColor(accent);
        field->setTint(accent);
        m_review->setTint(accent);
    });
    connect(m_review, &QAbstractButton::clicked, this, [this] { m_flow.startAnalysis(); });
    auto *reviewRow = new QHBoxLayout;
    reviewRow->setContentsMargins(pad, 0, pad, 0);
    reviewRow->addWidget(m_review);
    column->addLayout(reviewRow);

    // Focus follows the flow only while the screen is visible; a hidden screen takes it in
    // showEvent instead.
    connect(&flow, &PopoverFlow::isAnchorFocusedChanged, this, [this] {
        if (m_flow.isAnchorFocused() && isVisible())
            m_anchor->setFocus(Qt::OtherFocusReason);
    });
}

// A config value that none of the options holds leaves that picker empty rather than showing a
// wrong choice.
void DiveStartView::showPomodoro() {
    const PomodoroConfig &config = m_flow.pomodoroConfig();
    m_breaks->setChecked(config.isEnabled);
    m_pickers->setVisible(config.isEnabled);
    select(m_work, config.workMinutes);
    select(m_break, config.breakMinutes);
    select(m_cycles, config.totalCycles);
}

// Starts from the flow's config and overwrites only the fields whose picker shows a choice, so an
// empty picker keeps the flow's value instead of zeroing it. For example, with workMinutes 30 the
// work picker is empty; picking a 10m break writes breakMinutes 10 and keeps work at 30.
void DiveStartView::pickerChanged() {
    PomodoroConfig config = m_flow.pomodoroConfig();
    if (m_work->currentIndex() >= 0)
        config.workMinutes = m_work->currentData().toLongLong();
    if (m_break->currentIndex() >= 0)
        config.breakMinutes = m_break->currentData().toLongLong();
    if (m_cycles->currentIndex() >= 0)
        config.totalCycles = m_cycles->currentData().toLongLong();
    m_flow.setPomodoroConfig(config);
}

// Every entry of m_badges is an InfoBadge made in the constructor, which is what makes the
// static_cast hold.
QStringList DiveStartView::badgeTexts() const {
    QStringList texts;
    for (QWidget *badge : m_badges)
        texts.append(static_cast<InfoBadge *>(badge)->text());
    return texts;
}

void DiveStartView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Focus one turn after showing, once the window can take it.
    if (m_flow.isAnchorFocused()) {
        // The flow is asked again when the timer fires, since the focus may have moved away in the
        // meantime.
        QTimer::singleShot(0, this, [this] {
            if (m_flow.isAnchorFocused())
                m_anchor->setFocus(Qt::OtherFocusReason);
        });
    }
}

// Only the anchor field's events are looked at. Every event still goes on to the default handling,
// so the field itself receives its focus events as usual.
bool DiveStartView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_anchor) {
        if (event->type() == QEvent::FocusIn)
            m_flow.setAnchorFocused(true);
        else if (event->type() == QEvent::FocusOut)
            m_flow.setAnchorFocused(false);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace halvane
