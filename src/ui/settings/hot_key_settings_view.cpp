/*
 * Builds the hotkey tab as two forms in one column: a gate, shown while the model's
 * showsControls() is false, and the controls form, shown otherwise. All display state comes from
 * HotKeySettingsModel and the ShortcutRecorder. refresh() rereads every value and rewrites the
 * widgets, and it runs once at construction and again on each model or recorder change signal.
 * User input goes the other way: switches call model setters, and buttons call model actions. Both
 * builders must run before the first refresh(), because refresh() dereferences every widget
 * pointer they assign.
 */
#include "ui/settings/hot_key_settings_view.h"

#include "hotkey/global_hot_key_manager.h"
#include "ui/common/card.h"
#include "ui/common/disabled_reason.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"
#include "ui/settings/hot_key_capture_field.h"
#include "ui/settings/hot_key_settings_model.h"
#include "ui/settings/settings_form.h"
#include "ui/settings/settings_section.h"
#include "ui/settings/shortcut_recorder.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace halvane {

namespace {

// Returns a widget that owns a vertical layout. Callers get the layout back with layout() and a
// static_cast. Callers pass a null parent because SettingsSection::addRow reparents the widget
// into its box, and since the margins given are not all zero, addRow keeps them.
QWidget *column(QWidget *parent, int spacing, const QMargins &margins) {
    auto *widget = new QWidget(parent);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return widget;
}

} // namespace

// The recorder is parented to the view, so it is deleted with it. It works on the model's hot
// keys, which the capture field built later also uses.
HotKeySettingsView::HotKeySettingsView(HotKeySettingsModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_recorder(new ShortcutRecorder(model.hotKeys(), this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildGate());
    layout->addWidget(buildControls());
    // Called before the connects so the first frame already shows the right form and values.
    refresh();
    connect(&m_model, &HotKeySettingsModel::changed, this, &HotKeySettingsView::refresh);
    connect(m_recorder, &ShortcutRecorder::isCapturingChanged, this, &HotKeySettingsView::refresh);
    connect(m_recorder, &ShortcutRecorder::refusalChanged, this, &HotKeySettingsView::refresh);
}

// m_gate is stored so refresh() can swap it with the controls form.
QWidget *HotKeySettingsView::buildGate() {
    auto *form = new SettingsForm(this);
    m_gate = form;
    SettingsSection *section = form->addSection();
    QWidget *stack = column(nullptr, 12, {12, 16, 12, 16});
    auto *stackLayout = static_cast<QVBoxLayout *>(stack->layout());
    auto *title = new QHBoxLayout;
    title->setSpacing(theme::standardSpacing);
    title->addWidget(
        new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), theme::SystemColor::orange, 15, stack));
    // Stretch 1 gives the label the width left beside the symbol, so a narrow window elides the
    // title instead of widening the form.
    title->addWidget(
        new ElidedLabel(QStringLiteral("Halvane Cannot Reach Your Display"), theme::TextStyle::headline, stack), 1);
    stackLayout->addLayout(title);
    auto *explanation =
        new QLabel(QStringLiteral("The hotkey needs Halvane's connection to your desktop's display. Start Halvane "
                                  "from your desktop session, then check again."),
                   stack);
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);
    theme::setTextStyle(explanation, theme::TextStyle::body, theme::Hierarchy::secondary);
    stackLayout->addWidget(explanation);
    m_enableAccessibility = new KitButton(QStringLiteral("Check Again"), ButtonStyle::borderedProminent, stack);
    stackLayout->addWidget(m_enableAccessibility, 0, Qt::AlignLeft);
    section->addRow(stack);
    // The view changes nothing here. If the model then reports a change, refresh() decides again
    // which of the two forms is shown.
    connect(m_enableAccessibility, &KitButton::clicked, &m_model, &HotKeySettingsModel::requestAccessibility);
    return form;
}

// Builds the Quick Access section (enable switch, shortcut recorder, desktop note, add-shortcut
// button, fallback command row, two preference switches) and the Test card, then wires the
// switches to the model.
QWidget *HotKeySettingsView::buildControls() {
    auto *form = new SettingsForm(this);
    m_controls = form;

    SettingsSection *quick = form->addSection(QStringLiteral("Quick Access"));
    m_quick = quick;
    m_enabled = new ToggleSwitch;
    // captionText() builds a QLabel, so the cast holds. The text starts empty, and refresh() fills
    // it and hides it while empty.
    m_enableCaption = static_cast<QLabel *>(SettingsSection::captionText(QString()));
    // toggleRow reparents both the switch and the caption into the row.
    m_enabledRow = SettingsSection::toggleRow(QStringLiteral("Enable Global Hotkey"), m_enabled, m_enableCaption);
    quick->addRow(m_enabledRow);

    // Uses the standard row margins so this custom row lines up with the toggle rows. Being
    // non-zero, addRow leaves them as they are.
    QWidget *shortcutRow = column(nullptr, 8, SettingsSection::rowMargins());
    auto *shortcutLayout = static_cast<QVBoxLayout *>(shortcutRow->layout());
    auto *caption = new ElidedLabel(QStringLiteral("Shortcut"), theme::TextStyle::subheadline, shortcutRow);
    caption->setHierarchy(theme::Hierarchy::secondary);
    shortcutLayout->addWidget(caption);
    // The field draws from the same recorder the view reads hints from, so refresh() ends by
    // repainting it.
    m_field = new HotKeyCaptureField(*m_recorder, shortcutRow);
    shortcutLayout->addWidget(m_field);
    m_hint = new QLabel(shortcutRow);
    m_hint->setTextFormat(Qt::PlainText);
    m_hint->setWordWrap(true);
    m_hint->setFont(theme::font(theme::TextStyle::caption));
    shortcutLayout->addWidget(m_hint);
    m_desktopNote = new QLabel(shortcutRow);
    m_desktopNote->setTextFormat(Qt::PlainText);
    m_desktopNote->setWordWrap(true);
    theme::setTextStyle(m_desktopNote, theme::TextStyle::caption, theme::Hierarchy::secondary);
    shortcutLayout->addWidget(m_desktopNote);
    // Built with no title; refresh() sets the title from addShortcutTitle() and shows the button
    // only while canAddShortcut() holds.
    m_addShortcut = new KitButton(QString(), ButtonStyle::bordered, shortcutRow);
    m_addShortcut->setControlSize(ControlSize::small);
    m_addShortcut->setSymbol(QStringLiteral("keyboard"));
    m_addShortcut->setObjectName(QStringLiteral("addShortcutButton"));
    shortcutLayout->addWidget(m_addShortcut, 0, Qt::AlignLeft);
    connect(m_addShortcut, &KitButton::clicked, &m_model, &HotKeySettingsModel::addShortcut);
    m_commandRow = new QWidget(shortcutRow);
    auto *commandLayout = new QHBoxLayout(m_commandRow);
    commandLayout->setContentsMargins(0, 0, 0, 0);
    commandLayout->setSpacing(theme::standardSpacing);
    // Read-only and scrolling: a long program path neither widens the form nor gets cut where it cannot be read.
    m_command = new TextField(QString(), m_commandRow);
    m_command->setReadOnly(true);
    // Click focus only, so Tab passes over the read-only field to the Copy button.
    m_command->setFocusPolicy(Qt::ClickFocus);
    QFont commandFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // setPixelSize takes an int, so the theme's callout size is rounded. For example, 15.6 becomes
    // 16.
    commandFont.setPixelSize(qRound(theme::pixelSize(theme::TextStyle::callout)));
    m_command->setFont(commandFont);
    m_command->setMinimumWidth(0);
    m_command->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    commandLayout->addWidget(m_command, 1);
    m_copyCommand = new KitButton(QStringLiteral("Copy"), ButtonStyle::bordered, m_commandRow);
    m_copyCommand->setControlSize(ControlSize::small);
    commandLayout->addWidget(m_copyCommand);
    shortcutLayout->addWidget(m_commandRow);
    // Copies the model's current fallbackCommand() at click time rather than the field's text. The
    // two match after each refresh().
    connect(m_copyCommand, &KitButton::clicked, this, [this] {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(m_model.fallbackCommand());
    });
    quick->addRow(shortcutRow);

    m_useAI = new ToggleSwitch;
    QWidget *useAIRow = SettingsSection::toggleRow(QStringLiteral("Use AI Focus Session by Default"), m_useAI);
    useAIRow->setToolTip(QStringLiteral("When enabled, hotkey will trigger AI-powered focus session setup"));
    quick->addRow(useAIRow);
    m_autoDive = new ToggleSwitch;
    QWidget *autoDiveRow = SettingsSection::toggleRow(QStringLiteral("Auto-Dive After AI Analysis"), m_autoDive);
    autoDiveRow->setToolTip(
        QStringLiteral("Skip the review screen and dive in immediately after AI analysis completes"));
    quick->addRow(autoDiveRow);
    // The first setFooter call creates the footer label, and refresh() later only replaces its
    // text. This makes m_quick->footer() non-null from here on.
    quick->setFooter(m_model.footerText());

    SettingsSection *test = form->addSection(QStringLiteral("Test"));
    QWidget *testStack = column(nullptr, 12, {12, 12, 12, 12});
    auto *testLayout = static_cast<QVBoxLayout *>(testStack->layout());
    testLayout->addWidget(new ElidedLabel(QStringLiteral("Test Your Hotkey"), theme::TextStyle::headline, testStack));
    auto *card = new Card(QColor(), 8, testStack); // the primary colour at 5 %
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(theme::standardPadding, theme::standardPadding, theme::standardPadding,
                                theme::standardPadding);
    cardRow->setSpacing(theme::standardPadding);
    cardRow->addWidget(new SymbolView(QStringLiteral("keyboard"), theme::SystemColor::cyan,
                                      theme::pixelSize(theme::TextStyle::title2), card));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_test = new ElidedLabel(QString(), theme::TextStyle::body, card);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(qRound(theme::pixelSize(theme::TextStyle::body)));
    m_test->setFont(mono);
    texts->addWidget(m_test);
    // Given its text now as well as in refresh(), so the card has its final size when first laid
    // out.
    m_testReach = new ElidedLabel(m_model.testReachText(), theme::TextStyle::caption, card);
    m_testReach->setHierarchy(theme::Hierarchy::secondary);
    texts->addWidget(m_testReach);
    cardRow->addLayout(texts, 1);
    testLayout->addWidget(card);
    test->addRow(testStack);

    // Each switch reports to the model only. refresh() then sets the switch from the model, so a
    // value the model rejects or adjusts is what ends up shown.
    connect(m_enabled, &ToggleSwitch::clicked, &m_model, &HotKeySettingsModel::setIsEnabled);
    connect(m_useAI, &ToggleSwitch::clicked, &m_model, &HotKeySettingsModel::setUseAIByDefault);
    connect(m_autoDive, &ToggleSwitch::clicked, &m_model, &HotKeySettingsModel::setAutoDiveAfterAI);
    return form;
}

// The accessors below read back what refresh() last wrote into the widgets, not the model.
QString HotKeySettingsView::hintText() const {
    return m_hint->text();
}

QString HotKeySettingsView::testText() const {
    return m_test->text();
}

QString HotKeySettingsView::testReachText() const {
    return m_testReach->text();
}

QString HotKeySettingsView::footerText() const {
    // The footer is created in buildControls, but the check keeps this returning an empty string
    // should a section have none.
    return m_quick->footer() ? m_quick->footer()->text() : QString();
}

QString HotKeySettingsView::commandText() const {
    return m_command->text();
}

// Rewrites every widget from the model and the recorder. It is safe to run any number of times,
// because each step sets a value or visibility outright.
void HotKeySettingsView::refresh() {
    const bool granted = m_model.showsControls();
    // Exactly one of the two forms is visible at a time.
    m_gate->setVisible(!granted);
    m_controls->setVisible(granted);
    m_enabled->setChecked(m_model.isEnabled());
    m_useAI->setChecked(m_model.useAIByDefault());
    setEnabledOrSayWhy(m_useAI, m_model.useAIToggleEnabled(), QStringLiteral("Turn on the global hotkey first"));
    m_autoDive->setChecked(m_model.autoDiveAfterAI());
    // The reason names the first missing step. With the hotkey off, it asks for the hotkey. With
    // the hotkey on and Use AI off, it asks for Use AI.
    setEnabledOrSayWhy(m_autoDive, m_model.autoDiveToggleEnabled(),
                       m_model.isEnabled() ? QStringLiteral("Turn on \"Use AI Focus Session by Default\" first")
                                           : QStringLiteral("Turn on the global hotkey first"));
    m_hint->setText(m_recorder->hintText());
    // Colour precedence: a refusal (orange) wins over an active capture (cyan), and otherwise the
    // hint is secondary text.
    if (!m_recorder->refusal().isEmpty())
        theme::setTextColor(m_hint, theme::SystemColor::orange);
    else if (m_recorder->isCapturing())
        theme::setTextColor(m_hint, theme::SystemColor::cyan);
    else
        theme::setTextColor(m_hint, theme::Hierarchy::secondary);
    m_test->setText(m_model.testText());
    m_testReach->setText(m_model.testReachText());
    m_quick->setFooter(m_model.footerText());
    m_enabledRow->setToolTip(m_model.enableToolTip());
    const QString caption = m_model.enableCaption();
    m_enableCaption->setText(caption);
    // Hidden while empty, so the toggle row keeps no blank caption line.
    m_enableCaption->setVisible(!caption.isEmpty());
    m_addShortcut->setText(m_model.addShortcutTitle());
    m_addShortcut->setVisible(m_model.canAddShortcut());
    const QString note = m_model.desktopNote();
    m_desktopNote->setText(note);
    m_desktopNote->setVisible(!note.isEmpty());
    const QString command = m_model.fallbackCommand();
    // Set only when the command differs, then scrolled to its start, so a long path shows its
    // beginning and an unchanged command is left as the user scrolled it.
    if (m_command->text() != command) {
        m_command->setText(command);
        m_command->setCursorPosition(0);
    }
    // With no fallback command, the field and Copy button are hidden together.
    m_commandRow->setVisible(!command.isEmpty());
    // The capture field paints recorder state, which none of the setters above touch.
    m_field->update();
}

} // namespace halvane
