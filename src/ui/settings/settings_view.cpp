#include "ui/settings/settings_view.h"

#include "platform/user_defaults.h"
#include "ui/common/dive_status_view.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

namespace halvane {

const QString SettingsView::showInDockKey = QStringLiteral("showInDock");

SettingsView::SettingsView(DiveManager &engine, UserDefaults &defaults, QWidget *parent)
    : QWidget(parent), m_defaults(defaults) {
    auto *layout = new QVBoxLayout(this);
    m_showInDock = new QCheckBox(QStringLiteral("Show in Dock"), this);
    m_showInDock->setChecked(defaults.boolOr(showInDockKey, true));
    auto *note = new QLabel(QStringLiteral("When enabled, Halvane appears in the Dock with a larger window. The menu "
                                           "bar icon is always available."),
                            this);
    note->setWordWrap(true);
    layout->addWidget(m_showInDock);
    layout->addWidget(note);
    layout->addWidget(new DiveStatusView(engine, this));
    connect(m_showInDock, &QCheckBox::toggled, this, [this](bool on) { m_defaults.setValue(showInDockKey, on); });
    // Keep the toggle in step when the value changes elsewhere.
    connect(&defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == showInDockKey)
            m_showInDock->setChecked(m_defaults.boolOr(showInDockKey, true));
    });
}

} // namespace halvane
