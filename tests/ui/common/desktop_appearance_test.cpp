#include "platform/linux/desktop_appearance.h"

#include "support/log_capture.h"
#include "support/private_bus.h"
#include "ui/common/theme.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;
using Scheme = DesktopAppearance::ColorScheme;

namespace {

// Stands in for the desktop's settings portal: one setting, announced on change like the real one.
class StandInPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // The connection is kept so that announce sends its signals on the connection that owns the
    // portal's service name.
    explicit StandInPortal(QDBusConnection bus) : m_bus(std::move(bus)) {}
    uint colorScheme = 0;
    // Counts ReadOne calls. The tests expect exactly one per DesktopAppearance that follows the
    // desktop.
    int reads = 0;

    void announce(const QString &nameSpace, const QString &key, const QVariant &value) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        // SettingChanged carries a namespace, a key and the value wrapped in a D-Bus variant.
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        m_bus.send(signal);
    }
    void change(uint scheme) {
        colorScheme = scheme;
        announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), scheme);
    }

public slots:
    // Exported as a method through ExportAllSlots. An unknown namespace or key answers an empty
    // string, not a D-Bus error.
    QDBusVariant ReadOne(const QString &nameSpace, const QString &key) {
        ++reads;
        if (nameSpace != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QString());
        return QDBusVariant(colorScheme);
    }

private:
    QDBusConnection m_bus;
};

// An older portal: only Read, whose answer is the value in one more variant.
class OldStandInPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint colorScheme = 1;

public slots:
    QDBusVariant Read(const QString &, const QString &) {
        // The value is wrapped twice, a variant inside a variant, as this older Read answers.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
    }
};

struct DesktopAppearanceTest : testing::Test {
    void SetUp() override {
        // The private bus sets skipReason when it cannot be started, and the test is skipped
        // instead of failing.
        if (!bus.skipReason.empty())
            GTEST_SKIP() << bus.skipReason;
        service = bus.connect();
    }
    void serve(QObject *portal) {
        // ExportAllSlots makes every public slot callable; the object path and service name are
        // the ones the portal is reached by.
        ASSERT_TRUE(service.registerObject("/org/freedesktop/portal/desktop", portal, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService("org.freedesktop.portal.Desktop"));
    }
    static bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 10000); }

    // Nothing is started on demand: the portal is the stand-in or none.
    PrivateBus bus{PrivateBus::noActivation};
    // Built from an empty name, so it is not connected until SetUp replaces it.
    QDBusConnection service{QString()};
    LogCapture log;
};

} // namespace

TEST_F(DesktopAppearanceTest, ReadsThePreferenceAndFollowsItsChangesOnly) {
    StandInPortal portal(service);
    portal.colorScheme = 1;
    serve(&portal);
    DesktopAppearance appearance(bus.connect());
    QSignalSpy changes(&appearance, &DesktopAppearance::colorSchemeChanged);
    appearance.start();
    ASSERT_TRUE(waitFor([&] { return appearance.colorScheme().has_value(); }));
    EXPECT_EQ(appearance.colorScheme(), Scheme::preferDark);

    portal.change(2);
    ASSERT_TRUE(waitFor([&] { return appearance.colorScheme() == Scheme::preferLight; }));
    // Other settings, and values the portal does not define, change nothing.
    portal.announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), 1u);
    portal.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 1u);
    portal.announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 7u);
    portal.change(0);
    ASSERT_TRUE(waitFor([&] { return appearance.colorScheme() == Scheme::noPreference; }));
    // Three changes: the first read giving dark, then 2, then 0. The ignored announcements add
    // none.
    ASSERT_EQ(changes.count(), 3);
    EXPECT_EQ(changes.at(1).at(0).value<Scheme>(), Scheme::preferLight);
    // A single read: the changes were taken from the signals, not by asking again.
    EXPECT_EQ(portal.reads, 1);
    EXPECT_TRUE(log.anyContains("does not know"));
}

TEST_F(DesktopAppearanceTest, AnOlderPortalIsReadThroughRead) {
    OldStandInPortal portal;
    serve(&portal);
    DesktopAppearance appearance(bus.connect());
    appearance.start();
    ASSERT_TRUE(waitFor([&] { return appearance.colorScheme().has_value(); }));
    // A value of 1 unwrapped from Read's double variant gives prefer dark too.
    EXPECT_EQ(appearance.colorScheme(), Scheme::preferDark);
}

TEST_F(DesktopAppearanceTest, WithoutAPortalNothingIsKnownAndOneLineSaysSo) {
    DesktopAppearance appearance(bus.connect());
    appearance.start();
    ASSERT_TRUE(waitFor([&] { return log.anyContains("could not be read"); }));
    EXPECT_EQ(appearance.colorScheme(), std::nullopt);
    // Known from the bus itself, without a call to the portal that would wait for it.
    EXPECT_EQ(log.lines(),
              QStringList{"⚠️ The desktop's appearance could not be read (no settings portal on the bus); it "
                          "is not followed"});
}

TEST_F(DesktopAppearanceTest, APortalWithoutTheSettingsIsAskedAndTheLineGivesItsAnswer) {
    QObject nothing;
    // A plain QObject exports no slots, so the call fails with UnknownInterface, and the log line
    // names that error.
    serve(&nothing);
    DesktopAppearance appearance(bus.connect());
    appearance.start();
    ASSERT_TRUE(waitFor([&] { return log.anyContains("could not be read"); }));
    EXPECT_EQ(appearance.colorScheme(), std::nullopt);
    EXPECT_EQ(log.lines(), QStringList{"⚠️ The desktop's appearance could not be read "
                                       "(org.freedesktop.DBus.Error.UnknownInterface); it is not followed"})
        << log.lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(DesktopAppearanceTest, TheApplicationFollowsTheDesktopUnlessTheEnvironmentSetsIt) {
    StandInPortal portal(service);
    portal.colorScheme = 1;
    serve(&portal);
    qunsetenv("HALVANE_APPEARANCE");
    // Set to light first so that the switch to dark is seen as coming from the desktop.
    theme::setApplicationAppearance(theme::Appearance::light);
    DesktopAppearance appearance(bus.connect());
    theme::followDesktopAppearance(appearance);
    QWidget window;
    window.show();
    ASSERT_TRUE(waitFor([] { return theme::applicationAppearance() == theme::Appearance::dark; }));
    // An open window takes the new palette as the application passes it on.
    EXPECT_TRUE(waitFor([&] { return theme::isDark(&window); }));
    portal.change(2);
    ASSERT_TRUE(waitFor([] { return theme::applicationAppearance() == theme::Appearance::light; }));
    EXPECT_TRUE(waitFor([&] { return !theme::isDark(&window); }));

    // HALVANE_APPEARANCE wins over the desktop.
    qputenv("HALVANE_APPEARANCE", "light");
    DesktopAppearance ignored(bus.connect());
    theme::followDesktopAppearance(ignored);
    // Leaves time for a read to arrive, had one been sent.
    QTest::qWait(200);
    // Still the single read made by the first DesktopAppearance.
    EXPECT_EQ(portal.reads, 1) << "not even asked";
    // Unset so later tests see no override.
    qunsetenv("HALVANE_APPEARANCE");
}

#include "desktop_appearance_test.moc"
