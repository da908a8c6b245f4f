// A desktop back end of org.freedesktop.impl.portal.GlobalShortcuts for walks on a private session bus: it binds
// every shortcut with its preferred trigger and, when asked through its extra method ActivateBound (dbus-send), sends
// Activated for the shortcuts of the latest session, as a desktop does when the user presses the trigger. Prints
// one line per call it answers.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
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
    Session(QString path, QObject *parent) : QObject(parent), m_path(std::move(path)) {}

public Q_SLOTS:
    void Close() { report(QStringLiteral("closed ") + m_path); }

private:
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
    uint CreateSession(const QDBusObjectPath &, const QDBusObjectPath &session, const QString &, const QVariantMap &,
                       QVariantMap &results) {
        m_session = session.path();
        m_bus.registerObject(m_session, new Session(m_session, this), QDBusConnection::ExportAllSlots);
        report(QStringLiteral("session ") + m_session);
        results = {};
        return 0;
    }

    uint BindShortcuts(const QDBusObjectPath &, const QDBusObjectPath &session, const QList<Shortcut> &shortcuts,
                       const QString &, const QVariantMap &, QVariantMap &results) {
        QList<Shortcut> bound;
        m_bound.clear();
        for (const Shortcut &s : shortcuts) {
            const QString trigger = s.properties.value(QStringLiteral("preferred_trigger")).toString();
            report(QStringLiteral("bind %1 %2 %3").arg(session.path(), s.id, trigger));
            m_bound << s.id;
            bound << Shortcut{s.id,
                              {{QStringLiteral("description"), s.properties.value(QStringLiteral("description"))},
                               {QStringLiteral("trigger_description"), trigger}}};
        }
        results = {{QStringLiteral("shortcuts"), QVariant::fromValue(bound)}};
        return 0;
    }

    uint ListShortcuts(const QDBusObjectPath &, const QDBusObjectPath &, QVariantMap &results) {
        results = {};
        return 0;
    }

    // Not part of the interface: the walk's stand-in for the user pressing the trigger.
    void ActivateBound() {
        for (const QString &id : std::as_const(m_bound)) {
            QDBusMessage signal = QDBusMessage::createSignal(objectPath, interfaceName, QStringLiteral("Activated"));
            signal << QVariant::fromValue(QDBusObjectPath(m_session)) << id << qulonglong(0) << QVariantMap();
            m_bus.send(signal);
            report(QStringLiteral("activated ") + id);
        }
    }

private:
    QDBusConnection m_bus;
    QString m_session;
    QStringList m_bound;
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
