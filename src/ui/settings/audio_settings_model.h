#pragma once

#include <QObject>
#include <QString>

namespace halvane {

class DiveManager;
class UserDefaults;

// The Audio tab without pixels: the "audioEnabled" switch (the dive engine honours it) and the engine's volume,
// which lives for the run of the program and is not stored.
class AudioSettingsModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool audioEnabled READ audioEnabled WRITE setAudioEnabled NOTIFY audioEnabledChanged)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
public:
    AudioSettingsModel(UserDefaults &defaults, DiveManager &engine, QObject *parent = nullptr);

    bool audioEnabled() const;
    void setAudioEnabled(bool on);
    double volume() const;
    void setVolume(double volume);
    QString volumeSymbol() const { return volumeSymbol(volume()); }

    // "speaker.slash" at exactly 0, then wave 1 below 0.33, wave 2 below 0.66, wave 3 from there on.
    static QString volumeSymbol(double volume);

Q_SIGNALS:
    void audioEnabledChanged();
    void volumeChanged();

private:
    UserDefaults &m_defaults;
    DiveManager &m_engine;
};

} // namespace halvane
