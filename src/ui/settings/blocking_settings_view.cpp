/*
 * Builds the Blocking tab from four SettingsSection blocks and keeps them in step with
 * BlockingSettingsModel. User actions call model setters, and model signals call the rebuild and
 * refresh methods, which re-read the model instead of patching widgets. Chip rows are discarded
 * and rebuilt on every change. The Tab chain is then rebuilt and keyboard focus handed on by chip
 * position, so a chip removed from the keyboard does not lose the focus. The browser section takes
 * one of two shapes, chosen once at construction by whether the model has an extension status.
 */
#include "ui/settings/blocking_settings_view.h"

#include "ui/common/chip.h"
#include "ui/common/disabled_reason.h"
#include "ui/common/elided_label.h"
#include "ui/common/flow_layout.h"
#include "ui/common/focus_in_view.h"
#include "ui/common/kit_button.h"
#include "ui/common/site_chip.h"
#include "ui/common/status_row.h"
#include "ui/common/symbol_view.h"
#include "ui/common/tab_chain.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"
#include "ui/settings/always_allow_app_picker_model.h"
#include "ui/settings/blocking_settings_model.h"
#include "ui/settings/chip_area.h"
#include "ui/settings/settings_form.h"
#include "ui/settings/settings_section.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace halvane {

const QString BlockingSettingsView::domainPlaceholder = QStringLiteral("Add domain (e.g., example.com)");
const QString BlockingSettingsView::setupCaption = QStringLiteral("Chosen during the first-run setup:");
// Shown under each browser family when the model has no extension status.
const QString BlockingSettingsView::browserCaption =
    QStringLiteral("Not available on this system: tabs cannot be steered by scripts here");

namespace {

// A row widget whose vertical layout uses the section's row margins. Callers reach the layout
// through layout() and cast it to QVBoxLayout where they need alignment or addLayout.
QWidget *rowColumn(int spacing = 8) {
    auto *row = new QWidget;
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(SettingsSection::rowMargins());
    column->setSpacing(spacing);
    return row;
}

} // namespace

BlockingSettingsView::BlockingSettingsView(BlockingSettingsModel &model, AlwaysAllowAppPickerModel &picker,
                                           PickerOpener openPicker, QWidget *parent)
    : QWidget(parent), m_model(model), m_picker(picker), m_openPicker(std::move(openPicker)) {
    auto *layout = new QVBoxLayout(this);
    // Zero margins let the form fill the tab; the sections bring their own row margins.
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);
    // Sections go in top to bottom, the order that chainTabStops follows.
    form->addWidget(buildAllowedSection());
    form->addWidget(buildDomainSection());
    form->addWidget(buildHistorySection());
    form->addWidget(buildBrowserSection());

    // The first fill comes only after every section exists. The chip rebuilds call chainTabStops,
    // which uses widgets from all four sections, m_clearHistory and m_automation included.
    rebuildAllowedChips();
    rebuildDomainChips();
    refreshHistory();
    refreshDomainField();
    chainTabStops();
    connect(&m_model, &BlockingSettingsModel::alwaysAllowedAppsChanged, this,
            &BlockingSettingsView::rebuildAllowedChips);
    connect(&m_model, &BlockingSettingsModel::defaultBlockedDomainsChanged, this,
            &BlockingSettingsView::rebuildDomainChips);
    // The switch follows the stored value, so a change written from elsewhere shows here too.
    connect(&m_model, &BlockingSettingsModel::alwaysAllowMicrosoftOfficeChanged, this,
            [this] { m_office->setChecked(m_model.alwaysAllowMicrosoftOffice()); });
    connect(&m_model, &BlockingSettingsModel::historyChanged, this, &BlockingSettingsView::refreshHistory);
    connect(&m_model, &BlockingSettingsModel::newDomainChanged, this, &BlockingSettingsView::refreshDomainField);
    connect(&m_model, &BlockingSettingsModel::refusalChanged, this, &BlockingSettingsView::refreshDomainField);
}

QWidget *BlockingSettingsView::buildAllowedSection() {
    auto *section = new SettingsSection(QStringLiteral("Always Allowed Apps"));
    QWidget *intro = rowColumn();
    intro->layout()->addWidget(SettingsSection::captionText(
        QStringLiteral("These apps will never be blocked, regardless of AI suggestions.")));
    section->addRow(intro);
    m_office = new ToggleSwitch;
    m_office->setChecked(m_model.alwaysAllowMicrosoftOffice());
    section->addRow(
        SettingsSection::toggleRow(QStringLiteral("Always allow office suites"), m_office,
                                   SettingsSection::captionText(QStringLiteral(
                                       "LibreOffice, ONLYOFFICE, WPS Office, Calligra, Gnumeric, AbiWord and "
                                       "Microsoft Office."))));
    // The clicked signal's bool goes straight to the settings, and the stored value comes back
    // through alwaysAllowMicrosoftOfficeChanged.
    connect(m_office, &ToggleSwitch::clicked, &m_model, &BlockingSettingsModel::setAlwaysAllowMicrosoftOffice);

    QWidget *apps = rowColumn();
    m_addApp = new KitButton(QStringLiteral("Add App..."), ButtonStyle::bordered, apps);
    m_addApp->setSymbol(QStringLiteral("plus.circle"));
    apps->layout()->addWidget(m_addApp);
    // Left alignment keeps the button at its own width instead of stretching it across the row.
    static_cast<QVBoxLayout *>(apps->layout())->setAlignment(m_addApp, Qt::AlignLeft);
    m_allowedChips = new ChipArea(60, apps);
    apps->layout()->addWidget(m_allowedChips);
    // The caption and the setup chips share one group, so both hide together when no setup app is
    // listed.
    m_setupGroup = new QWidget(apps);
    auto *setup = new QVBoxLayout(m_setupGroup);
    setup->setContentsMargins(0, 0, 0, 0);
    setup->setSpacing(4);
    // One short line: a wrapping label would ask for the height of two.
    auto *caption = static_cast<QLabel *>(SettingsSection::captionText(setupCaption));
    caption->setWordWrap(false);
    setup->addWidget(caption);
    m_setupChips = new ChipArea(60, m_setupGroup);
    setup->addWidget(m_setupChips);
    apps->layout()->addWidget(m_setupGroup);
    section->addRow(apps);
    // Without an opener, the button does nothing.
    connect(m_addApp, &KitButton::clicked, this, [this] {
        if (m_openPicker)
            m_openPicker(m_picker);
    });
    return section;
}

QWidget *BlockingSettingsView::buildDomainSection() {
    auto *section = new SettingsSection(QStringLiteral("Default Blocked Websites"));
    QWidget *intro = rowColumn();
    intro->layout()->addWidget(SettingsSection::captionText(QStringLiteral(
        "These domains are blocked by default in every dive. AI may add or remove based on your task.")));
    section->addRow(intro);

    QWidget *entry = rowColumn();
    auto *line = new QHBoxLayout;
    line->setSpacing(theme::standardSpacing);
    m_domainField = new TextField(domainPlaceholder, entry);
    line->addWidget(m_domainField, 1);
    m_addDomain = new KitButton(QStringLiteral("Add"), ButtonStyle::bordered, entry);
    line->addWidget(m_addDomain);
    static_cast<QVBoxLayout *>(entry->layout())->addLayout(line);
    m_domainRefusal = new QLabel(entry);
    m_domainRefusal->setTextFormat(Qt::PlainText);
    m_domainRefusal->setWordWrap(true);
    m_domainRefusal->setFont(theme::font(theme::TextStyle::caption));
    theme::setTextColor(m_domainRefusal, theme::SystemColor::orange);
    entry->layout()->addWidget(m_domainRefusal);
    FocusInView::showWith(m_domainField, m_domainRefusal);
    m_domainChips = new ChipArea(80, entry);
    entry->layout()->addWidget(m_domainChips);
    section->addRow(entry);

    // textEdited fires only for user edits, not for setText. When refreshDomainField writes the
    // model's text back, setNewDomain is therefore not called again.
    connect(m_domainField, &QLineEdit::textEdited, &m_model, &BlockingSettingsModel::setNewDomain);
    // Enter and the Add button both reach addDomain. Enter does so even while Add is disabled for
    // an empty field.
    connect(m_domainField, &QLineEdit::returnPressed, &m_model, &BlockingSettingsModel::addDomain);
    connect(m_addDomain, &KitButton::clicked, &m_model, &BlockingSettingsModel::addDomain);
    return section;
}

QWidget *BlockingSettingsView::buildHistorySection() {
    auto *section = new SettingsSection(QStringLiteral("Task History"));
    QWidget *intro = rowColumn();
    intro->layout()->addWidget(SettingsSection::captionText(
        QStringLiteral("Your recent tasks and their app configurations are saved for quick re-use.")));
    section->addRow(intro);
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(SettingsSection::rowMargins());
    m_historyCount = new ElidedLabel(QString(), theme::TextStyle::body, row);
    m_historyCount->setHierarchy(theme::Hierarchy::secondary);
    line->addWidget(m_historyCount, 1);
    m_clearHistory = new KitButton(QStringLiteral("Clear History"), ButtonStyle::plain, row);
    m_clearHistory->setTint(theme::SystemColor::red);
    line->addWidget(m_clearHistory);
    section->addRow(row);
    connect(m_clearHistory, &KitButton::clicked, &m_model, &BlockingSettingsModel::clearHistory);
    return section;
}

QWidget *BlockingSettingsView::buildBrowserSection() {
    auto *section = new SettingsSection(QStringLiteral("Browser Control"));
    // With an extension status, there are two pairs of a StatusRow and a steps label, matching the
    // two rows that browserControlRows returns. They start empty and absent, and
    // refreshBrowserRows fills them now and on every browserControlChanged.
    if (m_model.usesBrowserExtension()) {
        // Where our extension stands in each browser family, with plain steps where it is not connected.
        for (int i = 0; i < 2; ++i) {
            auto *row = new StatusRow(QString(), QString(), StatusRow::Status::absent);
            row->setContentsMarginsOfRow(SettingsSection::rowMargins());
            m_browserRows.append(row);
            section->addRow(row);
            QWidget *steps = rowColumn(2);
            auto *text = static_cast<QLabel *>(SettingsSection::captionText(QString()));
            text->setObjectName(QStringLiteral("browserSteps"));
            steps->layout()->addWidget(text);
            m_browserSteps.append(text);
            section->addRow(steps);
        }
        QWidget *buttonRow = rowColumn();
        m_automation = new KitButton(QStringLiteral("Show Extension Folder"), ButtonStyle::bordered, buttonRow);
        m_automation->setToolTip(m_model.extensionFolder());
        buttonRow->layout()->addWidget(m_automation);
        static_cast<QVBoxLayout *>(buttonRow->layout())->setAlignment(m_automation, Qt::AlignLeft);
        section->addRow(buttonRow);
        // The folder is read from the model at each click and opened as a local file URL with the
        // desktop's default handler.
        connect(m_automation, &KitButton::clicked, this,
                [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(m_model.extensionFolder())); });
        connect(&m_model, &BlockingSettingsModel::browserControlChanged, this,
                &BlockingSettingsView::refreshBrowserRows);
        refreshBrowserRows();
        return section;
    }
    // Without an extension, each family gets a fixed absent row and the button is disabled.
    // Nothing in this branch is updated later.
    for (const BrowserFamily family : {BrowserFamily::chromium, BrowserFamily::firefox}) {
        const QString browser = BrowserBridge::familyName(family);
        // No browser takes scripts on this system: the row says so instead of showing a green check.
        auto *row = new StatusRow(browser, browserCaption, StatusRow::Status::absent);
        row->setContentsMarginsOfRow(SettingsSection::rowMargins());
        section->addRow(row);
    }
    QWidget *buttonRow = rowColumn();
    m_automation = new KitButton(QStringLiteral("Open Automation Preferences"), ButtonStyle::bordered, buttonRow);
    m_automation->setEnabled(false);
    m_automation->setToolTip(QStringLiteral("This system has no automation settings to open"));
    buttonRow->layout()->addWidget(m_automation);
    static_cast<QVBoxLayout *>(buttonRow->layout())->setAlignment(m_automation, Qt::AlignLeft);
    section->addRow(buttonRow);
    return section;
}

void BlockingSettingsView::refreshBrowserRows() {
    const QList<BlockingSettingsModel::BrowserControlRow> rows = m_model.browserControlRows();
    // Widgets and rows are paired by index up to the shorter list, so an empty row list leaves the
    // widgets as they are.
    for (qsizetype i = 0; i < m_browserRows.size() && i < rows.size(); ++i) {
        m_browserRows[i]->setTitle(rows[i].title);
        m_browserRows[i]->setCaption(rows[i].caption);
        // Maps connected to done and installedNotConnected to waiting; any other state shows as
        // absent.
        m_browserRows[i]->setStatus(rows[i].state == BrowserExtensionStatus::State::connected ? StatusRow::Status::done
                                    : rows[i].state == BrowserExtensionStatus::State::installedNotConnected
                                        ? StatusRow::Status::waiting
                                        : StatusRow::Status::absent);
        QStringList lines;
        // The first step is the "In <browser>:" heading and stays unnumbered; later steps are
        // numbered from 1. For example, {"In Firefox:", "Open add-ons"} becomes "In Firefox:" then
        // "1. Open add-ons".
        for (qsizetype n = 0; n < rows[i].steps.size(); ++n)
            lines << (n == 0 ? rows[i].steps[n] : QStringLiteral("%1. %2").arg(n).arg(rows[i].steps[n]));
        m_browserSteps[i]->setText(lines.join(QLatin1Char('\n')));
        // The whole steps row hides when there are no lines, as for a connected family.
        m_browserSteps[i]->parentWidget()->setVisible(!lines.isEmpty());
    }
}

const QList<StatusRow *> &BlockingSettingsView::browserRows() const {
    return m_browserRows;
}

// One text per steps label, empty for a hidden row, so each entry keeps its row's position.
QStringList BlockingSettingsView::browserStepTexts() const {
    QStringList texts;
    for (const QLabel *label : m_browserSteps)
        texts << (label->parentWidget()->isHidden() ? QString() : label->text());
    return texts;
}

void BlockingSettingsView::chainTabStops() {
    // Chips are built after the sections below them: Tab follows the page from top to bottom instead.
    QList<QWidget *> stops{m_office, m_addApp};
    for (Chip *chip : std::as_const(m_allowedChipList))
        stops << chip;
    for (Chip *chip : std::as_const(m_setupChipList))
        stops << chip;
    stops << m_domainField << m_addDomain;
    for (Chip *chip : std::as_const(m_domainChipList))
        stops << chip;
    stops << m_clearHistory << m_automation;
    chainTabOrder(stops);
}

void BlockingSettingsView::rebuildAllowedChips() {
    // A chip removed from the keyboard hands the focus to the one that takes its place.
    const auto chipStops = [this] {
        QList<QWidget *> stops;
        for (Chip *chip : std::as_const(m_allowedChipList))
            stops << chip;
        for (Chip *chip : std::as_const(m_setupChipList))
            stops << chip;
        return stops;
    };
    // The index of the focused chip across the allowed and setup lists together, taken before any
    // chip is cleared.
    const int keyboardChip = focusedStopIndex(chipStops());
    // The old chips go at the next turn of the event loop (one of them may be sending); hidden at once.
    for (Chip *chip : std::as_const(m_allowedChipList))
        chip->hide();
    m_allowedChips->clear();
    // Halvane itself comes first and always stays: a drop, the name and a lock, no remove cross.
    Chip *halvane = makeChip(QStringLiteral("Halvane"), theme::SystemColor::cyan, 0.2);
    halvane->setLeadingSymbol(QStringLiteral("drop.fill"), theme::pixelSize(theme::TextStyle::caption2));
    halvane->setTrailingSymbol(QStringLiteral("lock.fill"), theme::pixelSize(theme::TextStyle::caption2));
    halvane->setToolTip(QStringLiteral("Halvane is always allowed"));
    halvane->setFocusPolicy(Qt::NoFocus); // nothing to do with it: no Tab stop
    // The list now holds only the Halvane chip; the old chips were hidden above. The setup list is
    // cleared separately below, once the allowed row has been filled.
    m_allowedChipList = {halvane};
    m_allowedChips->addChip(halvane);
    // The list is taken by reference, so one body fills either m_allowedChipList or
    // m_setupChipList. Each cross captures its own copy of the id and calls removeAllowedApp,
    // which removes the app from both stored lists.
    const auto addChips = [this](ChipArea *area, QList<Chip *> &list, bool fromSetup) {
        for (const BlockingSettingsModel::AllowedApp &app : m_model.allowedAppEntries(fromSetup)) {
            Chip *chip = makeChip(app.name, theme::SystemColor::green, 0.15);
            chip->setTrailingSymbol(QStringLiteral("xmark.circle.fill"), theme::pixelSize(theme::TextStyle::caption2));
            list.append(chip);
            chip->setToolTip(fromSetup ? QStringLiteral("Chosen during setup") : QStringLiteral("Added here"));
            const QString appId = app.appId;
            connect(chip, &Chip::trailingClicked, this, [this, appId] { m_model.removeAllowedApp(appId); });
            area->addChip(chip);
            chip->show(); // now, not at the layout's next turn: it may take the keyboard at once
        }
    };
    addChips(m_allowedChips, m_allowedChipList, false);
    for (Chip *chip : std::as_const(m_setupChipList))
        chip->hide();
    m_setupChips->clear();
    m_setupChipList.clear();
    addChips(m_setupChips, m_setupChipList, true);
    // The setup caption shows only while at least one setup chip exists.
    m_setupGroup->setVisible(!m_setupChipList.isEmpty());
    chainTabStops();
    // This runs after the chain is rebuilt. The saved index is read against the new list, where
    // the chip that followed a removed one now sits, and m_addApp is passed as the fallback.
    handFocusOn(chipStops(), keyboardChip, m_addApp);
}

bool BlockingSettingsView::showsSetupChips() const {
    return !m_setupGroup->isHidden();
}

// Same rebuild as the allowed chips but with no fixed chip; the domain field is the fallback for
// focus.
void BlockingSettingsView::rebuildDomainChips() {
    const auto chipStops = [this] { return QList<QWidget *>(m_domainChipList.cbegin(), m_domainChipList.cend()); };
    const int keyboardChip = focusedStopIndex(chipStops());
    for (Chip *chip : std::as_const(m_domainChipList))
        chip->hide();
    m_domainChips->clear();
    m_domainChipList.clear();
    for (const QString &domain : m_model.defaultBlockedDomains()) {
        // A domain that site_chip gives a not-applied reason for gets a gray chip instead of an
        // orange one.
        const bool applied = site_chip::notAppliedReason(domain).isEmpty();
        Chip *chip = makeChip(domain, applied ? theme::SystemColor::orange : theme::SystemColor::gray, 0.15);
        site_chip::style(chip, domain, 0.15, theme::pixelSize(theme::TextStyle::caption2));
        chip->setTrailingSymbol(QStringLiteral("xmark.circle.fill"), theme::pixelSize(theme::TextStyle::caption2));
        m_domainChipList.append(chip);
        // Each cross captures its chip's domain text, and removeDomain drops every equal entry.
        connect(chip, &Chip::trailingClicked, this, [this, domain] { m_model.removeDomain(domain); });
        m_domainChips->addChip(chip);
        chip->show(); // now, not at the layout's next turn: it may take the keyboard at once
    }
    // Hidden with no domains, so the empty area takes no room in the layout.
    m_domainChips->setVisible(!m_model.defaultBlockedDomains().isEmpty());
    chainTabStops();
    handFocusOn(chipStops(), keyboardChip, m_domainField);
}

// Builds every chip in this tab as a capsule with caption text. Its colours are set in a
// theme::followAppearance callback from the named system colour, and the fill is that colour at
// fillOpacity alpha. The body does not take clicks; only a trailing symbol acts, through
// trailingClicked.
Chip *BlockingSettingsView::makeChip(const QString &text, theme::SystemColor name, qreal fillOpacity) {
    auto *chip = new Chip(text);
    chip->setTextStyle(theme::TextStyle::caption);
    theme::followAppearance(chip, [chip, name, fillOpacity] {
        const QColor color = theme::color(name, chip);
        chip->setColors(color, theme::withAlpha(color, fillOpacity));
    });
    chip->setCapsule(true);
    chip->setPadding(8, 4);
    chip->setSpacing(4);
    chip->setBodyClickable(false);
    return chip;
}

void BlockingSettingsView::refreshHistory() {
    m_historyCount->setText(m_model.historyCountText());
    // Disabled, with the reason shown, while there are no saved tasks.
    setEnabledOrSayWhy(m_clearHistory, m_model.canClearHistory(), QStringLiteral("No saved tasks to clear"));
}

void BlockingSettingsView::refreshDomainField() {
    // Writes only when the text differs, so the cursor is not reset while the user types.
    if (m_domainField->text() != m_model.newDomain())
        m_domainField->setText(m_model.newDomain());
    setEnabledOrSayWhy(m_addDomain, m_model.canAddDomain(), QStringLiteral("Type a site to add, such as example.com"));
    m_domainRefusal->setText(m_model.refusal());
    // The message label hides whenever there is no refusal.
    m_domainRefusal->setVisible(!m_model.refusal().isEmpty());
}

QString BlockingSettingsView::historyText() const {
    return m_historyCount->text();
}

QString BlockingSettingsView::domainRefusalText() const {
    // Empty while the label is hidden, even if it still holds old text.
    return m_domainRefusal->isHidden() ? QString() : m_domainRefusal->text();
}

} // namespace halvane
