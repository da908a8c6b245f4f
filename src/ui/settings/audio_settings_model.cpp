/*
 * Passes the Audio tab's two settings through. The enabled switch is read from and written to user
 * defaults, on by default. The volume is read from and written to the dive engine. Both stores'
 * change signals are relayed as this model's notifications.
 */
#include "ui/settings/audio_settings_model.h"

#include "platform/user_defaults.h"
#include "session/dive_manager.h"

namespace halvane {

AudioSettingsModel::AudioSettingsModel(UserDefaults &defaults, DiveManager &engine, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_engine(engine) {
    // Other keys of the defaults are ignored.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == DiveManager::audioEnabledKey)
            Q_EMIT audioEnabledChanged();
    });
    connect(&m_engine, &DiveManager::audioVolumeChanged, this, &AudioSettingsModel::volumeChanged);
}

bool AudioSettingsModel::audioEnabled() const {
    return m_defaults.boolOr(DiveManager::audioEnabledKey, true);
}

void AudioSettingsModel::setAudioEnabled(bool on) {
    m_defaults.setValue(DiveManager::audioEnabledKey, on);
}

double AudioSettingsModel::volume() const {
    return m_engine.audioVolume();
}

void AudioSettingsModel::setVolume(double volume) {
    m_engine.setAudioVolume(volume);
}

// Example: 0.2 → wave.1, 0.33 → wave.2, 0.5 → wave.2, 0.66 → wave.3.
QString AudioSettingsModel::volumeSymbol(double volume) {
    if (volume == 0)
        return QStringLiteral("speaker.slash");
    if (volume > 0 && volume < 0.33)
        return QStringLiteral("speaker.wave.1");
    if (volume >= 0.33 && volume < 0.66)
        return QStringLiteral("speaker.wave.2");
    return QStringLiteral("speaker.wave.3");
}

} // namespace halvane
