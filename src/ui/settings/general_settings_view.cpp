/*
 * Builds the General tab on a SettingsForm: a main section with three toggle rows, then an
 * "Advanced" section with a red Reset Onboarding button above its caption. Clicks go to the
 * GeneralSettingsModel setters. Each of the model's four change signals calls refresh, which
 * re-reads every value and the caption. The switches therefore show what the model reports, which
 * may differ from what was clicked.
 */
#include "ui/settings/general_settings_view.h"

#include "ui/common/disabled_reason.h"
#include "ui/common/kit_button.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"
#include "ui/settings/general_settings_model.h"
#include "ui/settings/settings_form.h"
#include "ui/settings/settings_section.h"

#include <QLabel>
#include <QVBoxLayout>

namespace halvane {

GeneralSettingsView::GeneralSettingsView(GeneralSettingsModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_launchAtLogin(new ToggleSwitch), m_showInDock(new ToggleSwitch),
      m_showLoadingAnimation(new ToggleSwitch) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);

    SettingsSection *main = form->addSection();
    main->addRow(SettingsSection::toggleRow(QStringLiteral("Launch at login"), m_launchAtLogin));
    // Kept as a QLabel so refresh can swap its text when the tray appears or disappears.
    m_showInDockCaption = static_cast<QLabel *>(SettingsSection::captionText(m_model.showInDockCaption()));
    main->addRow(
        SettingsSection::toggleRow(QStringLiteral("Show main window in taskbar"), m_showInDock, m_showInDockCaption));
    main->addRow(SettingsSection::toggleRow(QStringLiteral("Show loading animation"), m_showLoadingAnimation));

    SettingsSection *advanced = form->addSection(QStringLiteral("Advanced"));
    auto *resetRow = new QWidget;
    auto *resetColumn = new QVBoxLayout(resetRow);
    resetColumn->setContentsMargins(SettingsSection::rowMargins());
    resetColumn->setSpacing(4);
    // Parented to the row widget, which the column layout then places on the left.
    m_reset = new KitButton(QStringLiteral("Reset Onboarding"), ButtonStyle::plain, resetRow);
    m_reset->setTint(theme::SystemColor::red);
    resetColumn->addWidget(m_reset, 0, Qt::AlignLeft);
    resetColumn->addWidget(SettingsSection::captionText(
        QStringLiteral("This will reset the app setup wizard and allow you to re-configure startup apps.")));
    advanced->addRow(resetRow);

    // Shows the model's values before any click or signal can reach the switches.
    refresh();
    connect(m_launchAtLogin, &ToggleSwitch::clicked, this, [this](bool on) {
        m_model.setLaunchAtLogin(on);
        refresh(); // the entry may not have been written
    });
    // These switches are redrawn through the model's change signals, which follow the stored
    // value.
    connect(m_showInDock, &ToggleSwitch::clicked, &m_model, &GeneralSettingsModel::setShowInDock);
    connect(m_showLoadingAnimation, &ToggleSwitch::clicked, &m_model, &GeneralSettingsModel::setShowLoadingAnimation);
    connect(m_reset, &KitButton::clicked, &m_model, &GeneralSettingsModel::resetOnboarding);
    // The same slot serves all four signals; refresh always re-reads every control rather than the
    // one that changed.
    for (auto signal : {&GeneralSettingsModel::launchAtLoginChanged, &GeneralSettingsModel::showInDockChanged,
                        &GeneralSettingsModel::showLoadingAnimationChanged, &GeneralSettingsModel::trayShownChanged})
        connect(&m_model, signal, this, &GeneralSettingsView::refresh);
}

void GeneralSettingsView::refresh() {
    m_launchAtLogin->setChecked(m_model.launchAtLogin());
    // With no tray the switch is checked even if the stored choice is off: stored false and no
    // tray gives checked and disabled.
    m_showInDock->setChecked(m_model.showInDockShownOn());
    // The enabled state comes from trayShown, and the text explains the disabled state.
    setEnabledOrSayWhy(m_showInDock, m_model.showInDockToggleEnabled(),
                       QStringLiteral("No tray icon on this desktop: the main window always stays"));
    m_showLoadingAnimation->setChecked(m_model.showLoadingAnimation());
    m_showInDockCaption->setText(m_model.showInDockCaption());
}

} // namespace halvane
