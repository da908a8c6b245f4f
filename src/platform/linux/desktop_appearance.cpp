#include "platform/linux/desktop_appearance.h"

#include "platform/log.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace halvane {

namespace {

const QString busService = QStringLiteral("org.freedesktop.DBus");
const QString busPath = QStringLiteral("/org/freedesktop/DBus");
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

} // namespace

DesktopAppearance::DesktopAppearance(QDBusConnection bus, QObject *parent) : QObject(parent), m_bus(std::move(bus)) {}

void DesktopAppearance::start() {
    if (!m_bus.isConnected()) {
        Log::line(
            QStringLiteral("⚠️ No session bus: the desktop's light or dark appearance is read only at start"));
        return;
    }
    // The whole message, read here: a slot with D-Bus types in its signature is refused until those types have been
    // registered, which depends on what else ran first.
    const bool listening = m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                                         this, SLOT(settingChanged(QDBusMessage)));
    if (!listening)
        Log::line(QStringLiteral("⚠️ The desktop's appearance changes cannot be followed: ") +
                  m_bus.lastError().message());
    whenPortalPresent([this] {
        // ReadOne is the portal's newer call; older portals have only Read, which wraps the value once more.
        read(QStringLiteral("ReadOne"));
    });
}

// A call to a portal the bus neither has nor can start fails at once, but a portal that is there and slow would keep
// the answer back: the bus is asked first whether the name is owned, then whether it can be started.
void DesktopAppearance::whenPortalPresent(std::function<void()> present) {
    const auto ask = [this](const QString &method, const QVariantList &arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(busService, busPath, busService, method);
        call.setArguments(arguments);
        return new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs), this);
    };
    auto *owned = ask(QStringLiteral("NameHasOwner"), {portalService});
    connect(owned, &QDBusPendingCallWatcher::finished, this, [this, owned, ask, present] {
        owned->deleteLater();
        const QDBusPendingReply<bool> hasOwner = *owned;
        // A bus that cannot say is asked the portal straight away, as before.
        if (hasOwner.isError() || hasOwner.value())
            return present();
        auto *startable = ask(QStringLiteral("ListActivatableNames"), {});
        connect(startable, &QDBusPendingCallWatcher::finished, this, [this, startable, present] {
            startable->deleteLater();
            const QDBusPendingReply<QStringList> names = *startable;
            if (names.isError() || names.value().contains(portalService))
                return present();
            reportFailure(QStringLiteral("no settings portal on the bus"));
        });
    });
}

void DesktopAppearance::reportFailure(const QString &reason) {
    if (m_reportedFailure)
        return;
    m_reportedFailure = true;
    Log::line(QStringLiteral("⚠️ The desktop's appearance could not be read (%1); it is not followed").arg(reason));
}

void DesktopAppearance::read(const QString &method) {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
    call << appearanceNamespace << colorSchemeKey;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            take(reply.arguments().constFirst());
            return;
        }
        if (method == QLatin1String("ReadOne") &&
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
            read(QStringLiteral("Read"));
            return;
        }
        reportFailure(reply.errorName());
    });
}

std::optional<DesktopAppearance::ColorScheme> DesktopAppearance::parse(const QVariant &value) {
    QVariant inner = value;
    // At most a few wrappings: a variant in a variant (Read), possibly still as a D-Bus argument.
    for (int depth = 0; depth < 4; ++depth) {
        if (inner.metaType() == QMetaType::fromType<QDBusVariant>())
            inner = inner.value<QDBusVariant>().variant();
        else if (inner.metaType() == QMetaType::fromType<QDBusArgument>())
            inner = qdbus_cast<QDBusVariant>(inner.value<QDBusArgument>()).variant();
        else
            break;
    }
    if (inner.metaType() != QMetaType::fromType<uint>() && inner.metaType() != QMetaType::fromType<int>())
        return std::nullopt;
    switch (inner.toInt()) {
    case 0:
        return ColorScheme::noPreference;
    case 1:
        return ColorScheme::preferDark;
    case 2:
        return ColorScheme::preferLight;
    default:
        return std::nullopt;
    }
}

void DesktopAppearance::take(const QVariant &value) {
    const std::optional<ColorScheme> scheme = parse(value);
    if (!scheme) {
        Log::line(QStringLiteral("⚠️ The desktop gave an appearance this app does not know; it is ignored"));
        return;
    }
    if (m_scheme == scheme)
        return;
    m_scheme = scheme;
    Q_EMIT colorSchemeChanged(*scheme);
}

void DesktopAppearance::settingChanged(const QDBusMessage &message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() == 3 && arguments.at(0).toString() == appearanceNamespace &&
        arguments.at(1).toString() == colorSchemeKey)
        take(arguments.at(2));
}

} // namespace halvane
