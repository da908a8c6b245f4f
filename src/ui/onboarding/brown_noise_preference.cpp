/*
 * Binds one boolean user-defaults key: reads fall back to the given default, and writes go
 * straight to the store.
 */
#include "ui/onboarding/brown_noise_preference.h"

#include "platform/user_defaults.h"

namespace halvane {

BrownNoisePreference::BrownNoisePreference(UserDefaults &defaults, QString key, bool defaultValue, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_key(std::move(key)), m_default(defaultValue) {
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &changed) {
        // Changes to other keys are ignored; the signal carries a fresh read of the store.
        if (changed == m_key)
            Q_EMIT enabledChanged(isEnabled());
    });
}

bool BrownNoisePreference::isEnabled() const {
    return m_defaults.boolOr(m_key, m_default);
}

void BrownNoisePreference::setEnabled(bool enabled) {
    m_defaults.setValue(m_key, enabled);
}

} // namespace halvane
