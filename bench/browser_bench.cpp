// Real headless Chromium and Firefox ESR with the Halvane extension and host: how long from a navigation to a blocked
// host until the browser asks for the landing page (the 3 s poll alone gives about 2 s median, 3 s p95). Each
// browser drives itself: the landing page sends its tab on to a new blocked address 300 ms after loading, every
// other time through a server redirect, and the bench times the start of that navigation (the moment the page's
// script sets the address, on the machine's clock, which the next landing page passes on) to the landing page's
// request, as the local page server sees it. The time from the page's last request before the navigation is shown
// too: it adds the return of that request to the page's script, which is the browser's own work. Any request that
// reaches the blocked host is counted: with the browsers' own rules there is none.
// Prints median and p95 per browser; exits non-zero when a browser is missing, never connects, its p95 is 300 ms or
// more, or it asked for a blocked page. HALVANE_BENCH_SAMPLES=1 prints each sample, HALVANE_BENCH_LOG=1 the app's log
// and every request the page server saw, on one clock.
#include "blocking/blocked_page_server.h"
#include "blocking/chromium_tab_controller.h"
#include "blocking/firefox_tab_controller.h"
#include "platform/browser_bridge.h"
#include "platform/linux/bridge_browser_tabs.h"
#include "platform/linux/browser_bridge_server.h"
#include "platform/log.h"
#include "platform/scheduler.h"
#include "support/in_memory_workspace.h"
#include "support/real_browsers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace halvane;
using test::LocalPages;
using test::RealBrowsers;

namespace {

constexpr int kSamples = 30;
// The first visits of each browser, timed while its extension connects and takes its rules, are not counted.
constexpr size_t kWarmUp = 2;
constexpr double kTargetP95Ms = 300;

double percentile(std::vector<double> ms, double p) {
    std::sort(ms.begin(), ms.end());
    const size_t index = std::min(ms.size() - 1, static_cast<size_t>(p * double(ms.size())));
    return ms[index];
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QElapsedTimer since;
    since.start();
    if (qEnvironmentVariableIsSet("HALVANE_BENCH_LOG"))
        Log::setSink(
            [&since](const QString &line) { std::printf("  [%lld] %s\n", since.elapsed(), qPrintable(line)); });
    else
        Log::setSink([](const QString &) {});
    if (!RealBrowsers::available()) {
        std::fprintf(stderr, "chromium and firefox-esr are needed (scripts/install-deps.sh)\n");
        return 1;
    }
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    LocalPages pages;
    const QString landing = pages.allowed(QStringLiteral("landing"));
    pages.page = [&pages](const LocalPages::Request &request) -> QByteArray {
        if (request.path != QLatin1String("/landing") && !request.path.startsWith(QLatin1String("/a")))
            return "<!doctype html><title>blocked</title>";
        // On to a new address a moment after landing: a blocked one, directly or through a server redirect, or
        // (every third time) an allowed one, the browser's own time for a navigation. The page first tells the
        // server (a synchronous request), then keeps the moment it sets the address for the landing page that
        // follows to tell.
        return "<!doctype html><title>landing</title><script>var s=localStorage.getItem('n');if(s){"
               "localStorage.removeItem('n');var y=new XMLHttpRequest();y.open('GET','/start'+s,false);y.send();}"
               "setTimeout(function(){var x=new XMLHttpRequest();x.open('GET','/go',false);x.send();"
               "var n=Date.now();localStorage.setItem('n',String(n));"
               "location.href=n%3==0?'/r'+n:n%3==1?'/a'+n:'http://127.0.0.1:" +
               QByteArray::number(pages.port()) + "/b'+n;},300);</script>";
    };
    pages.redirect = [&pages](const LocalPages::Request &request) {
        return request.path.startsWith(QLatin1String("/r")) ? pages.blocked(QStringLiteral("b") + request.path.mid(2))
                                                            : QString();
    };

    QtScheduler scheduler;
    BlockedPageServer pageServer(scheduler);
    test::InMemoryWorkspace workspace;
    BrowserBridge bridge;
    BridgeBrowserTabs chromiumTabs(bridge, workspace, BrowserFamily::chromium);
    BridgeBrowserTabs firefoxTabs(bridge, workspace, BrowserFamily::firefox);
    const BrowserTabController::Dependencies deps{scheduler, pageServer, {}, landing};
    ChromiumTabController chrome(chromiumTabs, deps);
    FirefoxTabController safari(firefoxTabs, deps);
    BrowserBridgeServer server(bridge, runtime.path() + QStringLiteral("/halvane/browser-bridge.socket"));
    if (!server.listen())
        return 1;
    chrome.activate(50, {QStringLiteral("127.0.0.1")});
    safari.activate(50, {QStringLiteral("127.0.0.1")});

    // Per browser: when its page last asked before a navigation to a blocked address, and each such request →
    // landing interval; when it last asked for the landing page, on the machine's clock, and each navigation start
    // → landing interval.
    QHash<QString, qint64> blockedAt;
    QHash<QString, std::vector<double>> samples;
    const qint64 wallAtZero = QDateTime::currentMSecsSinceEpoch() - pages.clock.elapsed();
    QHash<QString, qint64> landedAt;
    QHash<QString, std::vector<double>> fromStart;
    QHash<QString, std::vector<double>> allowedFromStart;
    QHash<QString, int> reachedBlocked;
    QObject::connect(&pages, &LocalPages::requested, [&](const LocalPages::Request &r) {
        // After the warm-up: before it the extension may not have connected yet, or not have its rules.
        if (r.path.startsWith(QLatin1String("/b")) && samples.value(r.browser).size() >= kWarmUp) {
            ++reachedBlocked[r.browser];
            if (qEnvironmentVariableIsSet("HALVANE_BENCH_SAMPLES"))
                std::printf("    %s asked for %s after sample %zu\n", qPrintable(r.browser), qPrintable(r.path),
                            samples.value(r.browser).size());
        }
        if (qEnvironmentVariableIsSet("HALVANE_BENCH_LOG"))
            std::printf("  [%lld] %s %s\n", since.elapsed(), qPrintable(r.browser), qPrintable(r.path));
        if (r.path == QLatin1String("/go")) {
            blockedAt[r.browser] = r.atMs;
        } else if (r.path.startsWith(QLatin1String("/a"))) {
            blockedAt.remove(r.browser); // not a visit to steer
            bool ok = false;
            const qint64 began = r.path.mid(2).toLongLong(&ok);
            if (ok)
                allowedFromStart[r.browser].push_back(double(wallAtZero + r.atMs - began));
        } else if (r.path == QLatin1String("/landing")) {
            landedAt[r.browser] = wallAtZero + r.atMs;
            if (blockedAt.contains(r.browser))
                samples[r.browser].push_back(double(r.atMs - blockedAt.take(r.browser)));
        } else if (r.path.startsWith(QLatin1String("/start")) && landedAt.contains(r.browser)) {
            bool ok = false;
            const qint64 began = r.path.mid(6).toLongLong(&ok);
            if (ok)
                fromStart[r.browser].push_back(double(landedAt.take(r.browser) - began));
        }
    });

    RealBrowsers browsers({QStringLiteral(HALVANE_BROWSER_HOST), QStringLiteral(HALVANE_EXTENSION_DIR),
                           QStringLiteral(HALVANE_FIREFOX_ADDON), runtime.path()});
    // Both start on the landing page, which leads on once the extension is there to send the tab back. Headless
    // Chromium holds back the page it starts with while an extension's request rules load: it opens it once it runs.
    if (!browsers.startChromium(QStringLiteral("about:blank")) || !browsers.openChromiumTab(landing) ||
        !browsers.startFirefox({landing}))
        return 1;
    const bool done = QTest::qWaitFor(
        [&] {
            for (const QString &browser : {QStringLiteral("chromium"), QStringLiteral("firefox")})
                if (samples[browser].size() < kSamples + kWarmUp || fromStart[browser].size() < kSamples + kWarmUp)
                    return false;
            return true;
        },
        120000);
    browsers.stopAll();

    int failures = done ? 0 : 1;
    std::printf("start of a navigation to a blocked host (half through a server redirect) -> landing page requested "
                "(%d samples each)\n",
                kSamples);
    // The counted samples: past the warm-up, at most kSamples.
    const auto counted = [](std::vector<double> ms) {
        ms.erase(ms.begin(), ms.begin() + std::min(kWarmUp, ms.size()));
        if (ms.size() > static_cast<size_t>(kSamples))
            ms.resize(kSamples);
        return ms;
    };
    for (const QString &browser : {QStringLiteral("chromium"), QStringLiteral("firefox")}) {
        const std::vector<double> ms = counted(fromStart.value(browser));
        const std::vector<double> fromRequest = counted(samples.value(browser));
        if (ms.empty() || fromRequest.empty()) {
            std::printf("  %-9s no samples (the extension did not connect)\n", qPrintable(browser));
            failures = 1;
            continue;
        }
        if (qEnvironmentVariableIsSet("HALVANE_BENCH_SAMPLES"))
            for (size_t i = 0; i < ms.size(); ++i)
                std::printf("    %s %.0f (from the page's request %.0f)\n", qPrintable(browser), ms[i],
                            i < fromRequest.size() ? fromRequest[i] : -1.0);
        const double p95 = percentile(ms, 0.95);
        std::printf("  %-9s median %6.1f ms  p95 %6.1f ms  (target p95 < %.0f ms)%s; from the page's last request "
                    "before it: median %.1f ms, p95 %.1f ms; blocked pages asked for: %d\n",
                    qPrintable(browser), percentile(ms, 0.5), p95, kTargetP95Ms, p95 < kTargetP95Ms ? "" : "  MISSED",
                    percentile(fromRequest, 0.5), percentile(fromRequest, 0.95), reachedBlocked.value(browser));
        // Nothing of ours in its way: what the browser itself takes to start a navigation and ask for the page.
        if (const std::vector<double> own = counted(allowedFromStart.value(browser)); !own.empty())
            std::printf("  %-9s an allowed page, from the start of its navigation to its request: median %.1f ms, p95 "
                        "%.1f ms (%zu samples)\n",
                        qPrintable(browser), percentile(own, 0.5), percentile(own, 0.95), own.size());
        if (p95 >= kTargetP95Ms || reachedBlocked.value(browser) > 0)
            failures = 1;
    }
    return failures;
}
