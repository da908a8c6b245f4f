#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <optional>

class QDBusMessage;

namespace halvane {

// The desktop's light or dark preference, from the settings portal: `color-scheme` in the namespace
// `org.freedesktop.appearance` of org.freedesktop.portal.Settings, read once and then followed through its
// SettingChanged signal. Where no portal answers, nothing is known and nothing changes (one log line, at once where
// the bus has no portal and cannot start one).
class DesktopAppearance final : public QObject {
    Q_OBJECT
public:
    enum class ColorScheme { noPreference = 0, preferDark = 1, preferLight = 2 };
    Q_ENUM(ColorScheme)

    static constexpr int callTimeoutMs = 5000;

    explicit DesktopAppearance(QDBusConnection bus, QObject *parent = nullptr);

    // Listens for changes and asks for the current value; returns at once.
    void start();
    // None until the portal has said.
    std::optional<ColorScheme> colorScheme() const { return m_scheme; }

    // The portal's value (a uint32 0, 1 or 2, possibly wrapped in variants); none for anything else.
    static std::optional<ColorScheme> parse(const QVariant &value);

Q_SIGNALS:
    void colorSchemeChanged(halvane::DesktopAppearance::ColorScheme scheme);

private Q_SLOTS:
    void settingChanged(const QDBusMessage &message);

private:
    void whenPortalPresent(std::function<void()> present);
    void read(const QString &method);
    void reportFailure(const QString &reason);
    void take(const QVariant &value);

    QDBusConnection m_bus;
    std::optional<ColorScheme> m_scheme;
    bool m_reportedFailure = false;
};

} // namespace halvane
