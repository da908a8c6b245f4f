#pragma once

#include <QObject>
#include <QString>

namespace halvane {

class UserDefaults;

// The brown-noise choice, bound straight to its user-defaults key: reading an absent key gives the default, every
// change is stored at once, a change made elsewhere is reported. Until the user flips it nothing is written.
class BrownNoisePreference final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)

public:
    static QString defaultKey() { return QStringLiteral("brownNoiseEnabled"); }

    explicit BrownNoisePreference(UserDefaults &defaults, QString key = defaultKey(), bool defaultValue = false,
                                  QObject *parent = nullptr);

    const QString &key() const { return m_key; }
    bool isEnabled() const;
    void setEnabled(bool enabled);

Q_SIGNALS:
    void enabledChanged(bool enabled);

private:
    UserDefaults &m_defaults;
    QString m_key;
    bool m_default;
};

} // namespace halvane
