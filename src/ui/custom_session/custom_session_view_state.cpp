/*
 * Keeps every widget of the custom session form in step with CustomSessionFlow, the half of the
 * view that runs after the sections are built. connectFlow ties each flow signal to the refresh of
 * the sections that read that state, and refreshAll draws them all once. Values go into widgets
 * behind QSignalBlocker or a text comparison, so setting a widget here is not read back as user
 * input. The rows of app chips, grouping buttons and domain chips are cleared and built again on
 * each change, and each rebuild threads the tab order again through chainTabStops. revealLater
 * scrolls a panel that has just opened into view, and the accessors at the end read the built rows
 * for tests.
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
#include "ui/common/site_chip.h"
#include "ui/common/symbol_view.h"
#include "ui/common/tab_chain.h"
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

// Showing the flow's state: what the sections built in custom_session_view.cpp show as it changes.

void CustomSessionView::connectFlow() {
    // Each signal redraws only the sections that depend on it. refreshFooter reads canStart and
    // the AI setting, so the anchor and AI signals also refresh the footer.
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
    // Blocked domains feed both the individual chips and whether each grouping button shows as
    // active, so both are redrawn.
    connect(f, &CustomSessionFlow::blockedDomainsChanged, this, [this] {
        refreshDomains();
        refreshGroupingStates();
    });
    connect(f, &CustomSessionFlow::newDomainChanged, this, &CustomSessionView::refreshNewDomain);
    // The set of buttons itself changes here, so they are rebuilt rather than updated in place.
    connect(f, &CustomSessionFlow::customGroupingsChanged, this, &CustomSessionView::rebuildGroupings);
    connect(f, &CustomSessionFlow::groupingCreatorChanged, this, &CustomSessionView::refreshCreator);
    connect(f, &CustomSessionFlow::saveDialogChanged, this, &CustomSessionView::refreshSaveDialog);
}

// refreshDuration, refreshDepth and refreshFooter are not called directly: refreshColors runs
// them, because their colours depend on state.
void CustomSessionView::refreshAll() {
    // Colours, also those of the parts whose colours follow their state, now and at each change of appearance.
    theme::followAppearance(this, [this] { refreshColors(); });
    refreshApps();
    refreshDomains();
    refreshAnchor();
    refreshTabLimit();
    refreshAI();
    rebuildGroupings();
    refreshCreator();
    refreshNewDomain();
    refreshSaveDialog();
}

// Every colour is read from the current appearance, so this runs again in full on each change of
// appearance.
void CustomSessionView::refreshColors() {
    const QColor cyan = theme::cyan(this);
    // The fields sit on the form's quiet surface; their hairline shows the tint only while focused.
    for (TextField *field : std::as_const(m_fields)) {
        // A faint fill of the primary colour with a transparent border colour.
        field->setColors(primaryAt(this, 0.05), QColor(Qt::transparent));
        field->setTint(cyan);
    }
    m_domainField->setTint(cyan);
    styleTextEdit(m_groupingDomains, this);
    // The domains panel's stroke depends on focus as well as on the tint, so it is redrawn
    // whenever the tint is.
    refreshDomainsFieldFocus();
    m_picker->setFill(primaryAt(this, 0.03));
    m_creator->setFill(theme::withAlpha(cyan, 0.05));
    m_savePanel->setFill(theme::withAlpha(cyan, 0.05));
    m_savePanel->setStroke(theme::withAlpha(cyan, 0.2));
    styleSlider(m_durationSlider, this);
    styleSlider(m_tabSlider, this);
    m_back->setContentColor(theme::Hierarchy::secondary);
    m_headerSymbol->setColor(cyan);
    m_flexible->setTint(cyan);
    m_aiSwitch->setTint(cyan);
    styleToolChip(m_pickerButton, this);
    styleToolChip(m_newGroup, this);
    m_cancelCreator->setContentColor(theme::Hierarchy::secondary);
    m_cancelSave->setContentColor(theme::Hierarchy::secondary);
    m_create->setTint(cyan);
    m_addDomain->setTint(cyan);
    m_domainRefusal->setColor(theme::SystemColor::orange);
    m_groupingRefusal->setColor(theme::SystemColor::orange);
    m_save->setTint(cyan);
    m_main->setTint(cyan);
    m_saveSession->setTint(cyan);
    m_saveSymbol->setColor(cyan);
    theme::setTextStyle(m_depthDescription, TextStyle::caption2, theme::Hierarchy::tertiary);
    theme::setTextStyle(m_aiDescription, TextStyle::caption2, theme::Hierarchy::tertiary);
    for (QLabel *label : m_savePanel->findChildren<QLabel *>())
        theme::setTextStyle(label, TextStyle::caption2, theme::Hierarchy::secondary);
    // The cards carry colours of their state; the chips follow by themselves.
    refreshDuration();
    refreshDepth();
    refreshFooter();
}

void CustomSessionView::refreshDomainsFieldFocus() {
    // Focused: cyan at 85% alpha with a 1.5 px stroke. Not focused: a transparent stroke of width
    // 1.
    m_groupingDomainsPanel->setStroke(m_groupingDomains->hasFocus() ? theme::withAlpha(theme::cyan(this), 0.85)
                                                                    : QColor(Qt::transparent),
                                      m_groupingDomains->hasFocus() ? 1.5 : 1);
}

void CustomSessionView::refreshAnchor() {
    // The field is written only when its text differs from the flow's, so it is left alone when it
    // already holds the flow's value, for example when the change came from typing in it.
    if (m_anchorField->text() != m_flow->anchor())
        m_anchorField->setText(m_flow->anchor());
}

void CustomSessionView::refreshDuration() {
    // With signals blocked, setting the switch and slider here is not taken as the user moving
    // them.
    const QSignalBlocker blockSwitch(m_flexible);
    m_flexible->setChecked(m_flow->isFlexibleDuration());
    // A flexible duration hides the slider and preset rows.
    m_durationRows->setVisible(!m_flow->isFlexibleDuration());
    {
        const QSignalBlocker blockSlider(m_durationSlider);
        m_durationSlider->setValue(durationPosition(m_flow->durationMinutes()));
    }
    m_durationLabel->setText(CustomSessionFlow::durationLabel(m_flow->durationMinutes()));
    const QList<qint64> &presets = CustomSessionFlow::durationPresets();
    // Chips are paired with presets by index, so m_presetChips must be in durationPresets() order
    // and hold no more chips than there are presets.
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
    // Cards, symbols and titles are paired with allDepthLevels() by index, so all three lists must
    // be built in that order.
    const QList<DepthLevel> depths = allDepthLevels();
    for (qsizetype i = 0; i < depths.size(); ++i) {
        const DepthLevel depth = depths.at(i);
        const bool selected = m_flow->selectedDepth() == depth;
        const QColor colour = depthColor(depth, this);
        PlainButton *card = m_depthCards.at(i);
        // Selected: the level's colour at 20% alpha as fill and at full strength as stroke.
        // Otherwise: a neutral fill and no stroke. Hovering keeps the stroke and only brightens
        // the fill, to 24% or 8%.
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
        // The slider position is clamped to [minTabLimit, maxTabLimit], but the label shows the
        // raw value. A limit above maxTabLimit therefore puts the slider at its end while the
        // label still shows the real number.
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
    // The picker button doubles as the picker's toggle: "Done" with an up chevron while the picker
    // is open, "Edit" with a plus while it is closed.
    const bool open = m_flow->showingAppPicker();
    m_pickerButton->setText(open ? QStringLiteral("Done") : QStringLiteral("Edit"));
    m_pickerButton->setLeadingSymbol(open ? QStringLiteral("chevron.up") : QStringLiteral("plus"),
                                     theme::pixelSize(TextStyle::caption2));
    m_noApps->setVisible(m_flow->showsNoAppsText());

    // The old chips are cleared before new ones are added. When a chip's own cross started this
    // refresh (trailingClicked → removeBlockedApp → blockedAppsChanged), that chip is among them.
    clearLater(m_appChipFlow);
    const QList<InstalledApp> chosen = m_flow->blockedInstalledApps();
    // Blocked apps come first, as red chips. The kept-allowed ones follow in green, and both kinds
    // drop the choice through removeBlockedApp.
    for (const InstalledApp &app : chosen) {
        Chip *chip = removableChip(QStringLiteral("appChip"), app.name, theme::SystemColor::red);
        chip->setProperty("bundleID", app.appId);
        // The ID is copied out so the lambda does not refer to the loop's temporary list.
        const QString appId = app.appId;
        connect(chip, &Chip::trailingClicked, this, [this, appId] { m_flow->removeBlockedApp(appId); });
        m_appChipFlow->addWidget(chip);
    }
    // A choice Settings has since allowed: locked as allowed, as the review rows show it; its cross drops the choice.
    for (const InstalledApp &app : m_flow->keptAllowedApps()) {
        Chip *chip = removableChip(QStringLiteral("appChip"), app.name, theme::SystemColor::green);
        chip->setProperty("bundleID", app.appId);
        chip->setProperty("alwaysAllowed", true);
        chip->setLeadingSymbol(QStringLiteral("lock.fill"), 7);
        chip->setToolTip(app.name + QStringLiteral(" — always allowed: no dive blocks it (Settings › Blocking)"));
        const QString appId = app.appId;
        connect(chip, &Chip::trailingClicked, this, [this, appId] { m_flow->removeBlockedApp(appId); });
        m_appChipFlow->addWidget(chip);
    }
    // The chips are new widgets, so the tab chain must be threaded again after every rebuild.
    chainTabStops();
    m_appChipArea->setVisible(!m_flow->blockedAppIDs().isEmpty());
    const QString note = m_flow->keptAllowedNote();
    m_keptNote->setText(note);
    m_keptNote->setVisible(!note.isEmpty());

    m_picker->setVisible(open);
    if (m_searchField->text() != m_flow->searchText())
        m_searchField->setText(m_flow->searchText());
    // The list is filled only while the picker is open. While it is closed, the hidden list keeps
    // its last contents.
    if (open)
        m_pickerList->setApps(m_flow->filteredInstalledApps(), m_flow->blockedAppIDs(), m_flow->alwaysAllowedAppIDs());
    // Asks the picker's scroll area to recompute its size after the picker was shown, hidden or
    // refilled.
    m_pickerScroll->updateGeometry();
}

void CustomSessionView::rebuildGroupings() {
    clearLater(m_groupingFlow);
    // Built-in and custom groupings share one row. Only custom groupings get a delete action; for
    // the others onDelete stays empty.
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
        // The tooltip lists the grouping's domains, comma-separated.
        button->setToolTip(grouping.domains.join(QStringLiteral(", ")));
        m_groupingFlow->addWidget(button);
    }
    chainTabStops();
}

void CustomSessionView::refreshGroupingStates() {
    // The active state is updated in place, since a change of domains leaves the set of groupings
    // as it is.
    for (GroupingButton *button : groupingButtons())
        button->setActive(m_flow->isGroupingActive(button->grouping()));
}

void CustomSessionView::refreshDomains() {
    const QStringList &domains = m_flow->blockedDomains();
    m_individual->setVisible(!domains.isEmpty());
    m_individualHeading->setText(m_flow->individualDomainsHeading());
    clearLater(m_domainFlow);
    for (const QString &domain : domains) {
        Chip *chip = removableChip(QStringLiteral("domainChip"), domain, theme::SystemColor::orange);
        site_chip::style(chip, domain, 0.1, 10);
        // The domain is captured by value, so the lambda keeps its own copy after this loop's list
        // is gone.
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
        // m_syncing is raised around setPlainText so the change notification it causes can be told
        // apart from typing.
        m_syncing = true;
        m_groupingDomains->setPlainText(m_flow->newGroupingDomains());
        m_syncing = false;
    }
    // When creating a grouping is not possible, the button is disabled and carries the reason
    // given.
    setEnabledOrSayWhy(m_create, m_flow->canCreateGrouping(),
                       QStringLiteral("Give the group a name and at least one domain first"));
    m_groupingRefusal->setText(m_flow->groupingRefusal());
    // The refusal label is shown only while the flow reports a refusal.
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
    // isHidden reflects only an explicit hide, so the answer does not depend on whether the view
    // itself is on screen, as in a test before show().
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
    // The main action is disabled until canStart holds, with the reason given.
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
    // The QPointer lets the deferred call return quietly if the panel has been deleted or hidden
    // before it runs.
    QPointer<QWidget> target(widget);
    QTimer::singleShot(0, this, [this, target] {
        if (!target || !target->isVisible())
            return;
        // The panel that just opened must have its place in the content, and the content its new height, before
        // the scroll position can reach it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (QLayout *layout = m_content->layout())
            layout->activate();
        // The content is grown to the height it needs at the viewport's width. For example,
        // content 600 px tall that needs 760 px once a panel opens is resized to 760 px first, so
        // ensureWidgetVisible can scroll that far.
        const int width = m_scroll->viewport()->width();
        const int height =
            m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
        if (m_content->height() < height) {
            m_content->resize(width, height);
            m_content->layout()->activate();
        }
        // The panel is kept in view with no horizontal margin and 8 px above and below it.
        m_scroll->ensureWidgetVisible(target, 0, 8);
    });
}

void CustomSessionView::chainTabStops() {
    // A null m_saveSession means the form is still being built, and other stops may not exist yet.
    if (!m_saveSession)
        return; // still being built
    // The stops follow the form from top to bottom. Each rebuilt row (app chips, grouping buttons,
    // domain chips) is inserted at its drawn place, between the fixed widgets before and after it.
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
    // The widgets are read from the flow layout each time this is called, so the list is always
    // that of the latest rebuild.
    return widgetsOf<Chip>(m_appChipFlow);
}

QList<GroupingButton *> CustomSessionView::groupingButtons() const {
    return widgetsOf<GroupingButton>(m_groupingFlow);
}

QList<Chip *> CustomSessionView::domainChips() const {
    return widgetsOf<Chip>(m_domainFlow);
}

} // namespace halvane
