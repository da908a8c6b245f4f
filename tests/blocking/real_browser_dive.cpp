#include "real_browser_dive.h"

#include "blocking/chromium_tab_controller.h"
#include "blocking/firefox_tab_controller.h"

#include <QUrl>

namespace halvane::test {

RealBrowserDive::RealBrowserDive() {
    started.start();
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    workspace.ownPid = 1;
    engine = std::make_unique<DiveManager>(DiveManager::Dependencies{
        clock, scheduler, defaults, workspace, quitter, chromiumTabs, firefoxTabs, accessibility, audio, activity,
        pageServer, statistics, tasks, nullptr, pages.allowed(QStringLiteral("landing"))});
}

RealBrowsers::Paths RealBrowserDive::paths() const {
    return {QStringLiteral(HALVANE_BROWSER_HOST), QStringLiteral(HALVANE_EXTENSION_DIR),
            QStringLiteral(HALVANE_FIREFOX_ADDON), runtime.path()};
}

QList<BrowserTab> RealBrowserDive::tabs(BrowserFamily family) const {
    QList<BrowserTab> all;
    for (const BrowserBridge::Profile *profile : bridge.profiles(family))
        for (const BrowserWindow &window : profile->windows)
            all += window.tabs;
    return all;
}

QStringList RealBrowserDive::tabUrls(BrowserFamily family) const {
    QStringList urls;
    for (const BrowserTab &tab : tabs(family))
        urls << tab.url;
    return urls;
}

int RealBrowserDive::tabCount(BrowserFamily family) const {
    return static_cast<int>(tabs(family).size());
}

int RealBrowserDive::landingRequests(const QString &browser) const {
    return static_cast<int>(std::count_if(pages.requests.cbegin(), pages.requests.cend(), [&](const auto &r) {
        return r.path == QLatin1String("/landing") && r.browser == browser;
    }));
}

int RealBrowserDive::pageRequests(const QString &hostAndPath) const {
    return static_cast<int>(std::count_if(pages.requests.cbegin(), pages.requests.cend(),
                                          [&](const auto &r) { return r.host + r.path == hostAndPath; }));
}

BrowserTabController &RealBrowserDive::tabController(BrowserFamily family) const {
    if (family == BrowserFamily::chromium)
        return engine->chromiumTabController();
    return engine->firefoxTabController();
}

int RealBrowserDive::attempts() const {
    return engine->currentSession() ? engine->currentSession()->distractionAttempts : -1;
}

AddressWalk::AddressWalk(RealBrowserDive &dive, QStringList visits_, QString last_)
    : f(dive), visits(std::move(visits_)), last(std::move(last_)), walk(visits + QStringList{last}) {
    f.pages.page = [this](const LocalPages::Request &r) -> QByteArray {
        // Only the page loaded last, the one the tab shows, is given an address: a page on its way out may still
        // ask.
        if (r.path.startsWith(QLatin1String("/next?"))) {
            if (r.path.mid(6).toInt() != pagesServed || handedOut >= released)
                return {};
            return walk[handedOut++].toUtf8();
        }
        const QByteArray head =
            "<!doctype html><meta charset=utf-8><title>" + r.path.toUtf8() + "</title><p>page</p><script>";
        if (r.path == QLatin1String("/start") || r.path.startsWith(QLatin1String("/landing")))
            return head + "setInterval(async () => { const next = await (await fetch('/next?" +
                   QByteArray::number(++pagesServed) + "')).text(); if (next) location.href = next; }, 100);</script>";
        return head + "</script>";
    };
}

std::string AddressWalk::run(RealBrowsers &browsers, BrowserFamily family, const DiveMode &mode) {
    browsers.routeThrough(f.pages.port());
    const QString start = f.pages.allowed(QStringLiteral("start"));
    // Headless Chromium holds back the navigation it starts with while an extension's request rules load.
    const bool started = family == BrowserFamily::chromium
                             ? browsers.startChromium(QStringLiteral("about:blank")) && browsers.openChromiumTab(start)
                             : browsers.startFirefox({start});
    if (!started || !f.waitFor([&] { return f.tabUrls(family).contains(start); }))
        return "no tab on " + start.toStdString() + ": " + f.tabUrls(family).join(u' ').toStdString() + "\n" +
               f.log.lines().join(u'\n').toStdString();

    f.engine->startEditedDive(mode, QStringLiteral("Write the report"), {}, {}, mode.blockedDomains,
                              PomodoroConfig{25, 5, 15, 4, false});
    // The browser's own rules are in place before the first visit.
    if (!f.waitFor([&] { return f.bridge.steeringAnswered(family); }))
        return "the browser's rules were never in place\n" + f.log.lines().join(u'\n').toStdString();

    for (qsizetype visit = 0; visit < visits.size(); ++visit) {
        released = visit + 1;
        if (!offered([&] { return f.attempts() == released; }, [&] { return f.attempts() == released - 1; }))
            return visits[visit].toStdString() + ": " + std::to_string(f.attempts()) + " attempts, " +
                   std::to_string(handedOut) + " handed out, " + std::to_string(pagesServed) + " pages\n" +
                   requested() + "\n" + f.log.lines().join(u'\n').toStdString();
    }
    released = walk.size();
    const QUrl unrelated(last);
    const auto loads = [&] { return f.pageRequests(unrelated.host() + unrelated.path()); };
    if (!offered([&] { return loads() == 1; }, [&] { return loads() == 0; }))
        return std::to_string(loads()) + " loads of the unrelated site, " + std::to_string(handedOut) +
               " handed out, " + std::to_string(pagesServed) + " pages\n" + requested();
    return {};
}

std::string AddressWalk::requested() const {
    QStringList all;
    for (const LocalPages::Request &r : f.pages.requests)
        if (!r.path.startsWith(QLatin1String("/next")))
            all << r.host + r.path;
    return all.join(u' ').toStdString();
}

bool AddressWalk::offered(const std::function<bool()> &arrived, const std::function<bool()> &dropped) {
    // A busy Chromium now and then drops a navigation a page starts before any of it is seen (no request, no
    // event): the address is offered again, a few times, to the page the tab shows. The page asks for it however
    // long a busy browser takes; the navigation is then given time enough on a busy machine: offered again while it
    // is only slow, it would be counted twice.
    constexpr qint64 kOfferMs = 30000;
    for (int offer = 0; offer < 4; ++offer) {
        if (!f.waitFor([&] { return handedOut == released; }))
            return false;
        if (f.waitFor(arrived, kOfferMs))
            return true;
        if (dropped())
            --handedOut;
    }
    return false;
}

} // namespace halvane::test
