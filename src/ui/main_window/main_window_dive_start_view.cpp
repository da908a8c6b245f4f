/*
 * Builds and runs the screen between choosing a mode and reviewing the set-up: a title row, an
 * anchor field that grows, a pomodoro box with a switch and three pickers, three fact badges and a
 * "Review Setup" button. The anchor and the pomodoro settings live outside the screen and are only
 * read and written through the Bindings getters and setters. Every pomodoro edit writes the whole
 * PomodoroConfig back, and refreshPomodoro then redraws the pickers from the binding.
 * refreshFromBindings pulls changes made elsewhere back into the widgets. The constructor's order
 * matters: the build helpers create the member widgets that later steps use.
 */
#include "ui/main_window/main_window_dive_start_view.h"

#include "ui/common/card.h"
#include "ui/common/choice_menu.h"
#include "ui/common/elided_label.h"
#include "ui/common/info_badge.h"
#include "ui/common/kit_button.h"
#include "ui/common/mode_accent.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/toggle_switch.h"
#include "ui/main_window/main_window_dive_start_rules.h"
#include "ui/main_window/main_window_widgets.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace halvane {

namespace {

// The anchor field is never shorter than two lines or taller than four, however much text it
// holds.
constexpr int anchorMinLines = 2;
constexpr int anchorMaxLines = 4;

} // namespace

MainWindowDiveStartView::MainWindowDiveStartView(const DiveMode &mode, Bindings bindings, std::function<void()> onCancel,
                                     std::function<void()> onContinue, QWidget *parent)
    : QWidget(parent), m_mode(mode), m_bindings(std::move(bindings)), m_onCancel(std::move(onCancel)),
      m_onContinue(std::move(onContinue)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, theme::standardPadding, 0, 0);
    column->setSpacing(20);

    // Title row: back, the mode centred, an invisible twin of the back button.
    auto *title = new QHBoxLayout;
    title->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    m_back = window_parts::symbolButton(QStringLiteral("chevron.left"), theme::Hierarchy::secondary,
                                theme::pixelSize(theme::TextStyle::title3), QStringLiteral("Back"));
    m_back->setObjectName(QStringLiteral("backButton"));
    // Back only reports to onCancel; any clearing of state is left to whoever supplied it.
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel();
    });
    title->addWidget(m_back);
    title->addStretch(1);
    auto *icon = new SymbolView(mode.icon, QColor(), theme::pixelSize(theme::TextStyle::title2));
    title->addWidget(icon);
    title->addSpacing(8);
    auto *name = new ElidedLabel(mode.name, theme::TextStyle::title3);
    name->setTextStyle(theme::TextStyle::title3, QFont::DemiBold);
    name->setObjectName(QStringLiteral("modeName"));
    title->addWidget(name);
    title->addStretch(1);
    // A same-size invisible copy of the back button balances the row, so the two stretches centre
    // the icon and name across the full width.
    title->addWidget(window_parts::invisibleTwin(m_back));
    column->addLayout(title);

    // These helpers assign m_anchor, m_switch, m_pickers and the three pickers, so they must run
    // before anything uses those members.
    column->addWidget(buildAnchor());
    column->addWidget(buildPomodoro());

    // The mode's facts.
    auto *badges = new QHBoxLayout;
    badges->setSpacing(16);
    badges->addStretch(1);
    // The badge texts are fixed here from the mode and are never refreshed.
    m_badges = {new InfoBadge(QStringLiteral("clock"), MainWindowDiveStartRules::durationBadge(mode)),
                new InfoBadge(QStringLiteral("square.stack"), MainWindowDiveStartRules::tabsBadge(mode)),
                new InfoBadge(QStringLiteral("arrow.down"), MainWindowDiveStartRules::depthBadge(mode))};
    for (InfoBadge *badge : m_badges)
        badges->addWidget(badge);
    badges->addStretch(1);
    column->addLayout(badges);
    column->addStretch(1);

    m_review = new KitButton(QStringLiteral("Review Setup"), ButtonStyle::borderedProminent);
    m_review->setObjectName(QStringLiteral("reviewSetupButton"));
    m_review->setControlSize(ControlSize::large);
    // The title icon and the review button share the mode's accent colour, worked out from m_mode.
    theme::followAppearance(this, [this, icon] {
        const QColor accent = modeAccentColor(m_mode, this);
        icon->setColor(accent);
        m_review->setTint(accent);
    });
    m_review->setSymbol(QStringLiteral("arrow.right"));
    m_review->setSymbolTrailing(true);
    m_review->setFullWidth(true);
    m_review->setMinimumHeight(44);
    // Review does no checks of its own, so an empty anchor continues too.
    connect(m_review, &QAbstractButton::clicked, this, [this] {
        if (m_onContinue)
            m_onContinue();
    });
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, theme::standardPadding);
    bottom->addWidget(m_review);
    column->addLayout(bottom);
}

QWidget *MainWindowDiveStartView::buildAnchor() {
    auto *block = new QWidget;
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    layout->setSpacing(10);
    layout->addWidget(window_parts::iconLabel(QStringLiteral("anchor.circle.fill"), QStringLiteral("Set Your Anchor"),
                                      theme::TextStyle::subheadline, theme::Hierarchy::secondary, QFont::Medium));
    auto *box = new Card([](const QWidget *card) { return theme::withAlpha(theme::primary(card), 0.05); }, 10);
    auto *inner = new QVBoxLayout(box);
    inner->setContentsMargins(10, 8, 10, 8);
    m_anchor = new QPlainTextEdit;
    m_anchor->setObjectName(QStringLiteral("anchorField"));
    m_anchor->setAccessibleName(QStringLiteral("Anchor"));
    m_anchor->setPlaceholderText(MainWindowDiveStartRules::placeholder());
    m_anchor->setFrameShape(QFrame::NoFrame);
    m_anchor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_anchor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_anchor->setTabChangesFocus(true);
    m_anchor->setFont(theme::font(theme::TextStyle::body));
    m_anchor->document()->setDocumentMargin(2);
    // The viewport is not filled and the palette below makes Base transparent, so the Card's own
    // tint shows behind the text.
    m_anchor->viewport()->setAutoFillBackground(false);
    theme::followAppearance(m_anchor, [this] {
        QPalette palette = m_anchor->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, theme::primary(m_anchor));
        palette.setColor(QPalette::PlaceholderText, theme::tertiary(m_anchor));
        m_anchor->setPalette(palette);
    });
    // An unset getter leaves the field empty. The text is set before the textChanged connection
    // below, so this first fill is not written back to the binding.
    m_anchor->setPlainText(m_bindings.anchor.get ? m_bindings.anchor.get() : QString());
    // The cursor starts after any loaded text, ready to continue typing.
    m_anchor->moveCursor(QTextCursor::End);
    // Routes the field's key, focus and resize events through eventFilter below.
    m_anchor->installEventFilter(this);
    // Each edit writes the whole text to the binding and then refits the height, since the number
    // of lines may have changed.
    connect(m_anchor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_bindings.anchor.set)
            m_bindings.anchor.set(m_anchor->toPlainText());
        fitAnchorHeight();
    });
    inner->addWidget(m_anchor);
    layout->addWidget(box);
    fitAnchorHeight();
    return block;
}

// The document size is taken as a count of lines and rounded up, then clamped to 2..4. Then the
// height is lines × lineSpacing + both document margins + 2. Example: 2.3 lines → 3; with a
// lineSpacing of 17 and a margin of 2, 3×17 + 4 + 2 = 57 pixels.
void MainWindowDiveStartView::fitAnchorHeight() {
    // Grows with its text from two to four lines.
    const QFontMetricsF metrics(m_anchor->font());
    // The plain text layout measures its document in lines.
    const qreal counted = m_anchor->document()->documentLayout()->documentSize().height();
    const int lines = std::clamp(static_cast<int>(std::ceil(counted)), anchorMinLines, anchorMaxLines);
    const qreal margin = m_anchor->document()->documentMargin() * 2;
    m_anchor->setFixedHeight(static_cast<int>(std::ceil(lines * metrics.lineSpacing() + margin + 2)));
}

QWidget *MainWindowDiveStartView::buildPomodoro() {
    auto *wrapper = new QWidget;
    auto *outer = new QVBoxLayout(wrapper);
    outer->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    auto *box = new Card([](const QWidget *card) { return theme::withAlpha(theme::primary(card), 0.03); }, 12);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(theme::standardPadding, 12, theme::standardPadding, 12);
    column->setSpacing(12);

    auto *toggleRow = new QHBoxLayout;
    toggleRow->addWidget(window_parts::iconLabel(QStringLiteral("cup.and.saucer.fill"), QStringLiteral("Add Breaks (Pomodoro)"),
                                         theme::TextStyle::subheadline));
    toggleRow->addStretch(1);
    m_switch = new ToggleSwitch;
    m_switch->setObjectName(QStringLiteral("pomodoroSwitch"));
    m_switch->setAccessibleName(QStringLiteral("Add Breaks (Pomodoro)"));
    m_switch->setTint(theme::SystemColor::cyan);
    // Set before the toggled connection below, so showing the starting state does not write the
    // config back.
    m_switch->setChecked(m_bindings.pomodoroConfig.get().isEnabled);
    // Reads the current config, changes only isEnabled and writes the whole config back, so the
    // work, break and cycle values are kept.
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) {
        PomodoroConfig config = m_bindings.pomodoroConfig.get();
        config.isEnabled = on;
        m_bindings.pomodoroConfig.set(config);
        refreshPomodoro();
    });
    toggleRow->addWidget(m_switch);
    column->addLayout(toggleRow);

    // The three pickers sit in one container so refreshPomodoro can show or hide them together.
    m_pickers = new QWidget;
    m_pickers->setObjectName(QStringLiteral("pomodoroPickers"));
    auto *pickers = new QHBoxLayout(m_pickers);
    pickers->setContentsMargins(0, 0, 0, 0);
    pickers->setSpacing(20);
    pickers->addStretch(1);
    m_work = buildPicker(pickers, QStringLiteral("Work"));
    m_break = buildPicker(pickers, QStringLiteral("Break"));
    m_cycles = buildPicker(pickers, QStringLiteral("Cycles"));
    pickers->addStretch(1);
    column->addWidget(m_pickers);
    outer->addWidget(box);
    // Must come after all three pickers exist: it sets their texts and the container's visibility.
    refreshPomodoro();
    return wrapper;
}

// Puts a centred caption over a small bordered button and adds the pair to the row. buildPomodoro
// passes its QHBoxLayout, which the cast below relies on.
KitButton *MainWindowDiveStartView::buildPicker(QLayout *row, const QString &title) {
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    auto *caption = new ElidedLabel(title, theme::TextStyle::caption);
    caption->setHierarchy(theme::Hierarchy::secondary);
    caption->setAlignment(Qt::AlignCenter);
    auto *picker = new KitButton(QString(), ButtonStyle::bordered);
    // "Work" gives the object name "workPicker".
    picker->setObjectName(title.toLower() + QStringLiteral("Picker"));
    picker->setAccessibleName(title);
    picker->setControlSize(ControlSize::small);
    picker->setFont(theme::font(theme::TextStyle::subheadline));
    theme::followAppearance(picker, [picker] { picker->setTint(theme::primary(picker)); });
    picker->setSymbol(QStringLiteral("chevron.up.chevron.down"));
    picker->setSymbolTrailing(true);
    connect(picker, &QAbstractButton::clicked, this, [this, picker] { openMenu(picker); });
    column->addWidget(caption);
    column->addWidget(picker, 0, Qt::AlignHCenter);
    static_cast<QHBoxLayout *>(row)->addLayout(column);
    return picker;
}

// Finds out which picker was pressed by comparing pointers; anything that is neither the work nor
// the break picker is treated as cycles. The menu lists that picker's options and marks the one
// equal to the current value. A value not offered, such as 30 work minutes, leaves nothing marked.
void MainWindowDiveStartView::openMenu(KitButton *picker) {
    const bool work = picker == m_work;
    const bool pause = picker == m_break;
    const QList<MainWindowDiveStartRules::Option> options = work    ? MainWindowDiveStartRules::workOptions()
                                                      : pause ? MainWindowDiveStartRules::breakOptions()
                                                              : MainWindowDiveStartRules::cycleOptions();
    const PomodoroConfig config = m_bindings.pomodoroConfig.get();
    const qint64 current = work ? config.workMinutes : pause ? config.breakMinutes : config.totalCycles;
    auto *menu = new ChoiceMenu(picker);
    for (const MainWindowDiveStartRules::Option &option : options) {
        const qint64 value = option.value;
        // Kind and value are captured by copy, so each entry calls the right setter with its own
        // number.
        menu->addChoice(option.text, value == current, [this, work, pause, value] {
            if (work)
                chooseWorkMinutes(value);
            else if (pause)
                chooseBreakMinutes(value);
            else
                chooseCycles(value);
        });
    }
    menu->popupBelow(0);
}

// Each choose method reads the config again, changes one field, writes the whole config back and
// redraws. The value is not checked against the offered options.
void MainWindowDiveStartView::chooseWorkMinutes(qint64 minutes) {
    PomodoroConfig config = m_bindings.pomodoroConfig.get();
    config.workMinutes = minutes;
    m_bindings.pomodoroConfig.set(config);
    refreshPomodoro();
}

void MainWindowDiveStartView::chooseBreakMinutes(qint64 minutes) {
    PomodoroConfig config = m_bindings.pomodoroConfig.get();
    config.breakMinutes = minutes;
    m_bindings.pomodoroConfig.set(config);
    refreshPomodoro();
}

void MainWindowDiveStartView::chooseCycles(qint64 cycles) {
    PomodoroConfig config = m_bindings.pomodoroConfig.get();
    config.totalCycles = cycles;
    m_bindings.pomodoroConfig.set(config);
    refreshPomodoro();
}

// Draws from the binding rather than from widget state. optionText gives values that are not
// offered a text too, and the pickers are hidden while breaks are off.
void MainWindowDiveStartView::refreshPomodoro() {
    const PomodoroConfig config = m_bindings.pomodoroConfig.get();
    m_work->setText(MainWindowDiveStartRules::optionText(MainWindowDiveStartRules::workOptions(), config.workMinutes, true));
    m_break->setText(MainWindowDiveStartRules::optionText(MainWindowDiveStartRules::breakOptions(), config.breakMinutes, true));
    m_cycles->setText(MainWindowDiveStartRules::optionText(MainWindowDiveStartRules::cycleOptions(), config.totalCycles, false));
    m_pickers->setVisible(config.isEnabled);
}

// The anchor is only replaced when it differs, so an unchanged field keeps its cursor. Replacing
// it fires textChanged, which writes the same text back and refits the height.
void MainWindowDiveStartView::refreshFromBindings() {
    const QString anchor = m_bindings.anchor.get();
    if (anchor != m_anchor->toPlainText()) {
        m_anchor->setPlainText(anchor);
        m_anchor->moveCursor(QTextCursor::End);
    }
    const PomodoroConfig config = m_bindings.pomodoroConfig.get();
    if (m_switch->isChecked() != config.isEnabled) {
        // Keeps the toggled handler from writing the config back while the switch only displays
        // it; refreshPomodoro is called directly below instead.
        const QSignalBlocker block(m_switch);
        m_switch->setChecked(config.isEnabled);
    }
    refreshPomodoro();
}

void MainWindowDiveStartView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    fitAnchorHeight();
    // The field takes the focus one turn after the screen shows, when the root asked for it.
    if (m_bindings.isAnchorFocused.get && m_bindings.isAnchorFocused.get()) {
        // The single-shot uses the field as its context, so the call is dropped if the field is
        // destroyed before the event loop gets to it.
        QTimer::singleShot(0, m_anchor, [field = m_anchor] { field->setFocus(Qt::OtherFocusReason); });
    }
}

// Return or Enter without Shift continues and is consumed, so no line break is inserted; with
// Shift the key falls through and breaks the line. Focus in and out are mirrored into
// isAnchorFocused. A resize refits the height, since a new width can change how many lines the
// text wraps into.
bool MainWindowDiveStartView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_anchor) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !(key->modifiers() & Qt::ShiftModifier)) {
                if (m_onContinue)
                    m_onContinue();
                return true;
            }
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            if (m_bindings.isAnchorFocused.set)
                m_bindings.isAnchorFocused.set(event->type() == QEvent::FocusIn);
        } else if (event->type() == QEvent::Resize) {
            fitAnchorHeight();
        }
    }
    // Every event is still passed on, including the focus and resize events handled above.
    return QWidget::eventFilter(watched, event);
}

} // namespace halvane
