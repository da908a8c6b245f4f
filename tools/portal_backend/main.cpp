// A desktop back end of org.freedesktop.impl.portal.GlobalShortcuts for walks and tests on a private session bus, as
// the portal specification has it: a session holds nothing until BindShortcuts, which binds every shortcut with its
// preferred trigger; ListShortcuts names what the session holds. Extra methods (dbus-send) stand in for the desktop:
// ActivateBound sends Activated for the shortcuts of the latest session, as when the user presses the trigger;
// Activate sends it for any session and id; CloseSession ends a session from the desktop's side. Prints one line per
// call it answers.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QHash>
#include <QPointer>
#include <QTextStream>

#include <cstdio>

struct Shortcut {
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(Shortcut)

QDBusArgument &operator<<(QDBusArgument &argument, const Shortcut &shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Shortcut &shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

namespace {

const QString objectPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString interfaceName = QStringLiteral("org.freedesktop.impl.portal.GlobalShortcuts");

void report(const QString &line) {
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

class Session final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.Session")
public:
    Session(QDBusConnection bus, QString path, QObject *parent)
        : QObject(parent), m_bus(std::move(bus)), m_path(std::move(path)) {}

    // The desktop ends the session: the portal front end passes the news on to the program.
    void end() {
        report(QStringLiteral("ended ") + m_path);
        m_bus.send(QDBusMessage::createSignal(m_path, QStringLiteral("org.freedesktop.impl.portal.Session"),
                                              QStringLiteral("Closed")));
        m_bus.unregisterObject(m_path);
        deleteLater();
    }

public Q_SLOTS:
    void Close() {
        report(QStringLiteral("closed ") + m_path);
        m_bus.unregisterObject(m_path);
        deleteLater();
    }

private:
    QDBusConnection m_bus;
    QString m_path;
};

class Backend final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)
public:
    explicit Backend(QDBusConnection bus) : m_bus(std::move(bus)) {}
    uint version() const { return 1; }

public Q_SLOTS:
    uint CreateSession(const QDBusObjectPath &, const QDBusObjectPath &session, const QString &,
                       const QVariantMap &options, QVariantMap &results) {
        const QString path = session.path();
        // A front end that died left its sessions here; a new one may reuse the handle.
        if (const QPointer<Session> old = m_sessions.take(path)) {
            m_bus.unregisterObject(path);
            old->deleteLater();
        }
        m_latest = path;
        m_bound.remove(path);
        auto *object = new Session(m_bus, path, this);
        m_sessions.insert(path, object);
        if (!m_bus.registerObject(path, object, QDBusConnection::ExportAllSlots))
            report(QStringLiteral("could not export ") + path);
        report(QStringLiteral("session ") + path);
        // Shortcuts offered here (as KDE's back end takes them) are only reported: this one binds in BindShortcuts.
        const QVariant offered = options.value(QStringLiteral("shortcuts"));
        if (offered.canConvert<QDBusArgument>()) {
            for (const Shortcut &s : qdbus_cast<QList<Shortcut>>(offered.value<QDBusArgument>()))
                report(QStringLiteral("offered %1 %2 %3")
                           .arg(path, s.id, s.properties.value(QStringLiteral("preferred_trigger")).toString()));
        }
        results = {};
        return 0;
    }

    uint BindShortcuts(const QDBusObjectPath &, const QDBusObjectPath &session, const QList<Shortcut> &shortcuts,
                       const QString &, const QVariantMap &, QVariantMap &results) {
        QList<Shortcut> &bound = m_bound[session.path()];
        bound.clear();
        for (const Shortcut &s : shortcuts) {
            const QString trigger = s.properties.value(QStringLiteral("preferred_trigger")).toString();
            report(QStringLiteral("bind %1 %2 %3").arg(session.path(), s.id, trigger));
            bound << Shortcut{s.id,
                              {{QStringLiteral("description"), s.properties.value(QStringLiteral("description"))},
                               {QStringLiteral("trigger_description"), trigger}}};
        }
        results = {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}};
        return 0;
    }

    uint ListShortcuts(const QDBusObjectPath &, const QDBusObjectPath &session, QVariantMap &results) {
        report(QStringLiteral("list ") + session.path());
        results = {{QStringLiteral("shortcuts"), QVariant::fromValue(m_bound.value(session.path()))}};
        return 0;
    }

    // Not part of the interface: the walk's stand-in for the user pressing the trigger.
    void ActivateBound() {
        for (const Shortcut &s : m_bound.value(m_latest))
            Activate(QDBusObjectPath(m_latest), s.id);
    }

    // Not part of the interface either: Activated for any session and shortcut id.
    void Activate(const QDBusObjectPath &session, const QString &id) {
        QDBusMessage signal = QDBusMessage::createSignal(objectPath, interfaceName, QStringLiteral("Activated"));
        signal << QVariant::fromValue(session) << id << qulonglong(0) << QVariantMap();
        m_bus.send(signal);
        report(QStringLiteral("activated %1 %2").arg(session.path(), id));
    }

    // Not part of the interface either: the desktop ends a session, and its shortcuts with it.
    void CloseSession(const QDBusObjectPath &session) {
        m_bound.remove(session.path());
        if (const QPointer<Session> object = m_sessions.take(session.path()))
            object->end();
    }

private:
    QDBusConnection m_bus;
    QString m_latest;
    QHash<QString, QPointer<Session>> m_sessions;
    QHash<QString, QList<Shortcut>> m_bound;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QString name = app.arguments().value(1, QStringLiteral("org.freedesktop.impl.portal.desktop.halvanetest"));
    qDBusRegisterMetaType<Shortcut>();
    qDBusRegisterMetaType<QList<Shortcut>>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    Backend backend(bus);
    if (!bus.registerObject(objectPath, &backend,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) ||
        !bus.registerService(name)) {
        report(QStringLiteral("could not take ") + name + QStringLiteral(" on the session bus"));
        return 1;
    }
    report(QStringLiteral("ready ") + name);
    return app.exec();
}

#include "main.moc"
