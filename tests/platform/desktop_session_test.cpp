#include "platform/linux/desktop_session.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace halvane;
using Belonging = DesktopSession::Belonging;
using Evidence = DesktopSession::Evidence;
using Displays = DesktopSession::Displays;

namespace {

Evidence audit(quint32 id) {
    Evidence e;
    e.auditSession = id;
    return e;
}

Evidence logind(const QString &id) {
    Evidence e;
    e.logindSession = id;
    return e;
}

Evidence displays(const QString &x11, const QString &wayland = {}) {
    Evidence e;
    e.displays = Displays{x11, wayland};
    return e;
}

Evidence with(Evidence e, const std::function<void(Evidence &)> &change) {
    change(e);
    return e;
}

TEST(DesktopSessionTest, TheBestEvidenceBothSidesHaveDecides) {
    struct Case {
        const char *what;
        Evidence ours;
        Evidence theirs;
        Belonging expected;
    };
    const Evidence oursAll = with(audit(3), [](Evidence &e) {
        e.logindSession = "3", e.displays = Displays{":77", {}};
    });
    const Case cases[] = {
        {"same audit session", audit(3), audit(3), Belonging::same},
        {"another audit session", audit(3), audit(7), Belonging::elsewhere},
        // The audit session outranks the rest, even where the display differs.
        {"same audit, other display", oursAll,
         with(audit(3),
              [](Evidence &e) {
                  e.displays = Displays{":5", {}};
              }),
         Belonging::same},
        {"theirs unset: the logind session decides", oursAll, logind("4"), Belonging::elsewhere},
        {"same logind session", logind("c2"), logind("c2"), Belonging::same},
        {"ours unset: the display decides", displays(":77"),
         with(audit(9),
              [](Evidence &e) {
                  e.displays = Displays{":77", {}};
              }),
         Belonging::same},
        {"another X display", displays(":77"), displays(":0"), Belonging::elsewhere},
        {"on no display at all", displays(":77"), displays({}), Belonging::elsewhere},
        {"environment unreadable", displays(":77"), Evidence{}, Belonging::unknown},
        {"we have no evidence", Evidence{}, displays(":0"), Belonging::unknown},
        {"no level on both sides", audit(3), logind("2"), Belonging::unknown},
        {"same Wayland socket", displays(":0", "/run/user/1/wayland-0"), displays({}, "/run/user/1/wayland-0"),
         Belonging::same},
        {"another Wayland socket, same X display", displays(":0", "/run/user/1/wayland-0"),
         displays(":0", "/run/user/1/wayland-1"), Belonging::elsewhere},
        {"X only against Wayland only", displays({}, "/run/user/1/wayland-0"), displays(":0"), Belonging::unknown},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DesktopSession(c.ours).judge(c.theirs), c.expected) << c.what;
}

TEST(DesktopSessionTest, ReadsTheLogindSessionAndTheDisplaysFromTheirTexts) {
    EXPECT_EQ(DesktopSession::logindSessionIn("0::/user.slice/user-1000.slice/session-3.scope\n"), QStringLiteral("3"));
    EXPECT_EQ(DesktopSession::logindSessionIn("12:pids:/user.slice/user-1000.slice/session-c1.scope\n"
                                              "1:name=systemd:/user.slice/user-1000.slice/session-c1.scope\n"),
              QStringLiteral("c1"));
    // The user manager's apps and containers name no session.
    EXPECT_EQ(DesktopSession::logindSessionIn("0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                              "app-gnome-slack-4242.scope\n"),
              QString());
    EXPECT_EQ(DesktopSession::logindSessionIn("0::/\n"), QString());
    EXPECT_EQ(DesktopSession::logindSessionIn("0::/session-.scope\n"), QString());

    struct Case {
        QByteArray display, wayland, runtime;
        Displays expected;
    };
    const Case cases[] = {
        {":0", "", "", {":0", {}}},
        {":0.0", "", "", {":0", {}}},
        {"unix:12.1", "", "", {":12", {}}},
        {"localhost:10.0", "", "", {"localhost:10", {}}},
        {"", "wayland-0", "/run/user/1000", {{}, "/run/user/1000/wayland-0"}},
        {"", "/run/user/1000//wayland-1", "/elsewhere", {{}, "/run/user/1000/wayland-1"}},
        {"", "wayland-0", "", {{}, "wayland-0"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DesktopSession::displaysFrom(c.display, c.wayland, c.runtime), c.expected) << c.display.constData();
    static const char text[] = "HOME=/root\0XDG_RUNTIME_DIR=/run/user/7\0DISPLAY=:3.0\0WAYLAND_DISPLAY=wl\0"
                               "NOT_DISPLAY=:9\0";
    EXPECT_EQ(DesktopSession::displaysInEnviron(QByteArray(text, sizeof text - 1)), (Displays{":3", "/run/user/7/wl"}));
}

// A real process of this user, judged through /proc by the display it was started on.
TEST(DesktopSessionTest, JudgesARealProcessByTheEnvironmentItWasStartedWith) {
    const auto startWith = [](QProcess &process, const QString &display) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        return process.waitForStarted(5000);
    };
    QProcess onOurs, onAnother, onNone;
    ASSERT_TRUE(startWith(onOurs, QStringLiteral(":130.0")));
    ASSERT_TRUE(startWith(onAnother, QStringLiteral(":131")));
    ASSERT_TRUE(startWith(onNone, QString()));
    const auto pid = [](const QProcess &p) { return static_cast<qint32>(p.processId()); };

    EXPECT_EQ(DesktopSession::readDisplays(-1, pid(onOurs)), (Displays{":130", {}}));
    EXPECT_EQ(DesktopSession::readDisplays(-1, pid(onNone)), Displays{});
    // Children keep their parent's audit and logind sessions.
    const Evidence self = DesktopSession::readEvidence(-1, static_cast<qint32>(::getpid()));
    const Evidence child = DesktopSession::readEvidence(-1, pid(onOurs));
    EXPECT_EQ(child.auditSession, self.auditSession);
    EXPECT_EQ(child.logindSession, self.logindSession);
    EXPECT_FALSE(DesktopSession::readDisplays(-1, 0x7ffffff0).has_value()); // no such process: nothing read

    const DesktopSession desktop(displays(QStringLiteral(":130")));
    EXPECT_EQ(desktop.belongingOf(pid(onOurs)), Belonging::same);
    EXPECT_EQ(desktop.belongingOf(pid(onAnother)), Belonging::elsewhere);
    EXPECT_EQ(desktop.belongingOf(pid(onNone)), Belonging::elsewhere);
    EXPECT_EQ(DesktopSession(Evidence{}).belongingOf(pid(onAnother)), Belonging::unknown);
    for (QProcess *p : {&onOurs, &onAnother, &onNone}) {
        p->kill();
        p->waitForFinished(2000);
    }
}

TEST(DesktopSessionTest, ThisProcessReadsItsOwnLiveEnvironment) {
    const QByteArray before = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":42.1");
    const DesktopSession desktop = DesktopSession::ofThisProcess();
    if (before.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", before);
    ASSERT_TRUE(desktop.own().displays.has_value());
    EXPECT_EQ(desktop.own().displays->x11, QStringLiteral(":42"));
    EXPECT_EQ(desktop.own().auditSession, DesktopSession::readAuditSession(-1, static_cast<qint32>(::getpid())));
}

} // namespace
