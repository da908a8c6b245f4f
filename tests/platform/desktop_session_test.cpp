/*
 * Tests DesktopSession, which judges whether another process belongs to our desktop login by
 * comparing Evidence level by level: the audit session, then the logind session, then the
 * displays, with the first level both sides have deciding. The helpers that pull a logind session
 * out of cgroup text and displays out of variable values or an environ blob are tested on fixed
 * inputs. The /proc readers are tested against live child processes and against a temporary
 * directory laid out like /proc and passed as a directory descriptor.
 */
#include "platform/linux/desktop_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace halvane;
using Belonging = DesktopSession::Belonging;
using Evidence = DesktopSession::Evidence;
using Displays = DesktopSession::Displays;

namespace {

// Evidence with only the audit session set; the other levels stay unset, so a case is decided at
// the level the test means.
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

// Wayland socket and runtime dir default to empty, so displays(":0") describes an X-only login.
Evidence displays(const QString &x11, const QString &wayland = {}, const QString &runtimeDir = {}) {
    Evidence e;
    e.displays = Displays{x11, wayland, runtimeDir};
    return e;
}

// Takes the Evidence by value, so each case gets its own changed copy and a const case can be
// built in one expression.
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
    // Ours has every level, so the levels set on theirs alone decide which one is compared.
    const Evidence oursAll = with(audit(3), [](Evidence &e) {
        e.logindSession = "3", e.displays = Displays{":77", {}};
    });
    // Reading the table: where theirs has only a logind session, the audit level is skipped and
    // "4" against "3" is elsewhere; an environment that could not be read gives unknown, while one
    // read with no display in it gives elsewhere; X-only against Wayland-only is unknown unless
    // both sides give a runtime folder to compare.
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
        // Where the displays cannot be compared, the folder the login's Wayland socket lives in can.
        {"Wayland only against X only, same runtime folder", displays(":0", {}, "/run/user/1"),
         displays({}, "/run/user/1/wayland-0"), Belonging::same},
        {"Wayland only against X only, another runtime folder", displays(":0", {}, "/run/user/1"),
         displays({}, "/run/user/2/wayland-0"), Belonging::elsewhere},
        {"X only against Wayland only, another runtime folder", displays({}, "/run/user/1/wayland-0"),
         displays(":0", {}, "/run/user/2"), Belonging::elsewhere},
        {"X only against Wayland only, same runtime folder", displays({}, "/run/user/1/wayland-0"),
         displays(":5", {}, "/run/user/1"), Belonging::same},
        {"the socket's own folder outranks the runtime dir", displays(":0", {}, "/run/user/1"),
         displays({}, "/run/user/2/wayland-0", "/run/user/1"), Belonging::elsewhere},
        {"no display, only a runtime folder", displays(":0", {}, "/run/user/1"), displays({}, {}, "/run/user/1"),
         Belonging::elsewhere},
        {"a plain socket name, no runtime folder", displays(":0", {}, "/run/user/1"), displays({}, "wayland-0"),
         Belonging::unknown},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DesktopSession(c.ours).judge(c.theirs), c.expected) << c.what;
}

TEST(DesktopSessionTest, ReadsTheLogindSessionAndTheDisplaysFromTheirTexts) {
    // The session id is the part between "session-" and ".scope" in the cgroup path.
    EXPECT_EQ(DesktopSession::logindSessionIn("0::/user.slice/user-1000.slice/session-3.scope\n"), QStringLiteral("3"));
    // Text with several hierarchy lines, each naming the same session, still yields that one id.
    EXPECT_EQ(DesktopSession::logindSessionIn("12:pids:/user.slice/user-1000.slice/session-c1.scope\n"
                                              "1:name=systemd:/user.slice/user-1000.slice/session-c1.scope\n"),
              QStringLiteral("c1"));
    // The user manager's apps and containers name no session.
    EXPECT_EQ(DesktopSession::logindSessionIn("0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                              "app-gnome-slack-4242.scope\n"),
              QString());
    // Neither the root cgroup nor an empty id after "session-" yields a session.
    EXPECT_EQ(DesktopSession::logindSessionIn("0::/\n"), QString());
    EXPECT_EQ(DesktopSession::logindSessionIn("0::/session-.scope\n"), QString());

    struct Case {
        QByteArray display, wayland, runtime;
        Displays expected;
        QString runtimeFolder;
    };
    // Traced cases: the screen number goes (":0.0" gives ":0"), "unix:" becomes a bare colon, a
    // host name stays, the runtime dir loses its trailing slash, a relative socket name is joined
    // to the runtime dir, and an absolute socket path is cleaned and its own folder becomes the
    // runtime folder even when the runtime dir points elsewhere. A relative runtime dir is kept
    // but yields no folder.
    const Case cases[] = {
        {":0", "", "", {":0", {}}, {}},
        {":0.0", "", "", {":0", {}}, {}},
        {"unix:12.1", "", "", {":12", {}}, {}},
        {"localhost:10.0", "", "", {"localhost:10", {}}, {}},
        {":0", "", "/run/user/1000/", {":0", {}, "/run/user/1000"}, "/run/user/1000"},
        {"", "wayland-0", "/run/user/1000", {{}, "/run/user/1000/wayland-0", "/run/user/1000"}, "/run/user/1000"},
        {"", "/run/user/1000//wayland-1", "/elsewhere", {{}, "/run/user/1000/wayland-1", "/elsewhere"},
         "/run/user/1000"},
        {"", "/wayland-2", "", {{}, "/wayland-2"}, "/"},
        {"", "wayland-0", "", {{}, "wayland-0"}, {}},
        {":0", "", "relative", {":0", {}, "relative"}, {}},
    };
    for (const Case &c : cases) {
        const Displays d = DesktopSession::displaysFrom(c.display, c.wayland, c.runtime);
        EXPECT_EQ(d, c.expected) << c.display.constData() << c.wayland.constData();
        EXPECT_EQ(d.runtimeFolder(), c.runtimeFolder) << c.display.constData() << c.wayland.constData();
    }
    // Entries end in NUL; sizeof - 1 leaves out the literal's own terminator, and NOT_DISPLAY must
    // not be taken for DISPLAY.
    static const char text[] = "HOME=/root\0XDG_RUNTIME_DIR=/run/user/7\0DISPLAY=:3.0\0WAYLAND_DISPLAY=wl\0"
                               "NOT_DISPLAY=:9\0";
    EXPECT_EQ(DesktopSession::displaysInEnviron(QByteArray(text, sizeof text - 1)),
              (Displays{":3", "/run/user/7/wl", "/run/user/7"}));
}

// A real process of this user, judged through /proc by the display it was started on.
TEST(DesktopSessionTest, JudgesARealProcessByTheEnvironmentItWasStartedWith) {
    // Clears both display variables so the child shows only the one given, and sets
    // XDG_RUNTIME_DIR to a fixed path so the expected Displays do not depend on the test machine.
    const auto startWith = [](QProcess &process, const QString &display, const QByteArray &padding = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("/nonexistent/runtime"));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        if (!padding.isEmpty())
            env.insert(QStringLiteral("AAA_PADDING"), QString::fromLatin1(padding)); // listed before DISPLAY
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
        return process.waitForStarted(5000);
    };
    QProcess onOurs, onAnother, onNone, pastFourKiB, bare;
    ASSERT_TRUE(startWith(onOurs, QStringLiteral(":130.0")));
    ASSERT_TRUE(startWith(onAnother, QStringLiteral(":131")));
    ASSERT_TRUE(startWith(onNone, QString()));
    // 5000 bytes of padding push DISPLAY beyond the first 4096 bytes of environ, as the check
    // below confirms, so it is found only by reading past the first 4 KiB.
    ASSERT_TRUE(startWith(pastFourKiB, QStringLiteral(":131"), QByteArray(5000, 'x')));
    // env -i runs sleep with an empty environment.
    bare.start(QStringLiteral("/usr/bin/env"), {QStringLiteral("-i"), QStringLiteral("/bin/sleep"), QStringLiteral("30")});
    ASSERT_TRUE(bare.waitForStarted(5000));
    const auto pid = [](const QProcess &p) { return static_cast<qint32>(p.processId()); };
    // Until env has exec'd, the environment shown is the one it was given.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid(bare))).symLinkTarget().endsWith(u"sleep");
        },
        5000));
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid(pastFourKiB)));
    ASSERT_TRUE(environ.open(QIODevice::ReadOnly));
    // The needle is built with an explicit length because it starts with a NUL byte.
    ASSERT_GT(environ.readAll().indexOf(QByteArray("\0DISPLAY=", 9)), 4096);

    // The screen number given at start, ".0", is dropped on reading.
    EXPECT_EQ(DesktopSession::readDisplays(-1, pid(onOurs)), (Displays{":130", {}, "/nonexistent/runtime"}));
    EXPECT_EQ(DesktopSession::readDisplays(-1, pid(onNone)), (Displays{{}, {}, "/nonexistent/runtime"}));
    EXPECT_EQ(DesktopSession::readDisplays(-1, pid(pastFourKiB)), (Displays{":131", {}, "/nonexistent/runtime"}));
    EXPECT_FALSE(DesktopSession::readDisplays(-1, pid(bare)).has_value()); // empty: no evidence
    // Children keep their parent's audit and logind sessions.
    const Evidence self = DesktopSession::readEvidence(-1, static_cast<qint32>(::getpid()));
    // The child is compared with this test process's own evidence, not with fixed ids, since both
    // come from how the tests were started.
    const Evidence child = DesktopSession::readEvidence(-1, pid(onOurs));
    EXPECT_EQ(child.auditSession, self.auditSession);
    EXPECT_EQ(child.logindSession, self.logindSession);
    EXPECT_FALSE(DesktopSession::readDisplays(-1, 0x7ffffff0).has_value()); // no such process: nothing read

    // Our side knows only a display, so every judgment below falls to the displays: a process on
    // no display is elsewhere, and bare's empty environment gives no evidence, so unknown.
    const DesktopSession desktop(displays(QStringLiteral(":130")));
    EXPECT_EQ(desktop.belongingOf(pid(onOurs)), Belonging::same);
    EXPECT_EQ(desktop.belongingOf(pid(onAnother)), Belonging::elsewhere);
    EXPECT_EQ(desktop.belongingOf(pid(onNone)), Belonging::elsewhere);
    EXPECT_EQ(desktop.belongingOf(pid(pastFourKiB)), Belonging::elsewhere);
    EXPECT_EQ(DesktopSession(displays(QStringLiteral(":131"))).belongingOf(pid(pastFourKiB)), Belonging::same);
    EXPECT_EQ(desktop.belongingOf(pid(bare)), Belonging::unknown);
    EXPECT_EQ(DesktopSession(Evidence{}).belongingOf(pid(onAnother)), Belonging::unknown);
    // Each sleep would run 30 s; killing them leaves no processes behind after the test.
    for (QProcess *p : {&onOurs, &onAnother, &onNone, &pastFourKiB, &bare}) {
        p->kill();
        p->waitForFinished(2000);
    }
}

// The walk through a /proc of our making: each process shows exactly the files written for it.
TEST(DesktopSessionTest, WalksTheLevelsOneByOneUntilBothSidesHaveOne) {
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    struct Case {
        const char *what;
        QByteArray sessionid; // null: no such file
        QByteArray cgroup;
        QByteArray environ;
        Belonging expected;
    };
    const QByteArray noSession = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-x-1.scope\n";
    const QByteArray inSession3 = "0::/user.slice/user-1000.slice/session-3.scope\n";
    const QByteArray inSession4 = "0::/user.slice/user-1000.slice/session-4.scope\n";
    const QByteArray onOurs = QByteArray("HOME=/h") + '\0' + "DISPLAY=:130" + '\0';
    const QByteArray onOther = QByteArray("HOME=/h") + '\0' + "DISPLAY=:131" + '\0';
    const QByteArray pad = "PADDING=" + QByteArray(5000, 'x') + '\0';
    const Case cases[] = {
        {"same audit session, whatever the display", "3\n", noSession, onOther, Belonging::same},
        {"another audit session", "8\n", inSession3, onOurs, Belonging::elsewhere},
        {"audit id 4294967295 is none: the logind session decides", "4294967295\n", inSession4, onOurs,
         Belonging::elsewhere},
        {"audit id 4294967295 is none: the display decides, ours", "4294967295\n", noSession, onOurs,
         Belonging::same},
        {"audit id 4294967295 is none: the display decides, another", "4294967295\n", noSession, onOther,
         Belonging::elsewhere},
        {"no audit file, same logind session", QByteArray(), inSession3, onOther, Belonging::same},
        {"no session of its own, on another display", QByteArray(), noSession, onOther, Belonging::elsewhere},
        {"no session of its own, on our display", QByteArray(), noSession, onOurs, Belonging::same},
        {"display past the first 4 KiB, another", "4294967295\n", noSession, pad + onOther, Belonging::elsewhere},
        {"display past the first 4 KiB, ours", "4294967295\n", noSession, pad + onOurs, Belonging::same},
        {"no session, an empty environment", "4294967295\n", noSession, "", Belonging::unknown},
    };
    const Evidence ours = with(audit(3), [](Evidence &e) {
        e.logindSession = "3", e.displays = Displays{":130", {}};
    });
    const DesktopSession desktop(ours);
    qint32 pid = 100;
    for (const Case &c : cases) {
        // The pre-increment makes the first case pid 101, the numbering the checks below rely on.
        const QString dir = proc.path() + QLatin1Char('/') + QString::number(++pid);
        ASSERT_TRUE(QDir().mkpath(dir));
        const auto write = [&](const char *leaf, const QByteArray &text) {
            QFile f(dir + QLatin1Char('/') + QLatin1String(leaf));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        // A null QByteArray means no sessionid file at all, unlike an empty one.
        if (!c.sessionid.isNull())
            write("sessionid", c.sessionid);
        write("cgroup", c.cgroup);
        write("environ", c.environ);
    }
    // This descriptor is passed where other tests pass -1, so pids resolve under the temporary
    // directory instead of the live /proc.
    const int procFd = ::open(QFile::encodeName(proc.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(procFd, 0);
    // Pid 103 holds the third case, whose id 4294967295 reads as no audit session; 101 holds "3".
    EXPECT_FALSE(DesktopSession::readAuditSession(procFd, 103).has_value());
    EXPECT_EQ(DesktopSession::readAuditSession(procFd, 101), 3u);
    // Reset so the loop visits the same pids in the order they were written.
    pid = 100;
    for (const Case &c : cases)
        EXPECT_EQ(desktop.belongingOf(++pid, procFd), c.expected) << c.what;
    ::close(procFd);
}

TEST(DesktopSessionTest, ThisProcessReadsItsOwnLiveEnvironment) {
    const QByteArray before = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":42.1");
    // ofThisProcess reads DISPLAY as it stands at the call, so the value set just above shows up.
    const DesktopSession desktop = DesktopSession::ofThisProcess();
    // DISPLAY is put back before any ASSERT, since a failed ASSERT returns at once and would leave
    // ":42.1" for the tests after.
    if (before.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", before);
    ASSERT_TRUE(desktop.own().displays.has_value());
    EXPECT_EQ(desktop.own().displays->x11, QStringLiteral(":42"));
    EXPECT_EQ(desktop.own().auditSession, DesktopSession::readAuditSession(-1, static_cast<qint32>(::getpid())));
}

} // namespace
