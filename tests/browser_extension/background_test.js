// The extension's own rules, run in Node over a fake browser: one reconnect chain, visit numbers, the browser's own
// steering rules. Usage: node background_test.js <path to background.js>
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const vm = require("node:vm");

// Objects made inside the worker's context have its own prototypes: compare their JSON.
const plain = (x) => JSON.parse(JSON.stringify(x));

function event() {
  const listeners = [];
  // What each listener asked for beside its function (filters, "blocking").
  const options = [];
  return {
    addListener: (f, ...rest) => {
      listeners.push(f);
      options.push(rest);
    },
    fire: (...args) => listeners.map((f) => f(...args)),
    listeners,
    options,
  };
}

// A fresh worker over a fake Chromium (or Firefox) with a manual clock. `refuses(rule)`: the browser refuses any
// update that adds such a rule, all or nothing, as updateSessionRules does.
function worker({ firefox = false, refuses = () => false, maxRules, regexSupported = true } = {}) {
  const timers = [];
  let now = 0;
  const ports = [];
  const sessionRules = [];
  const installed = new Map();
  const warnings = [];
  const api = {
    runtime: {
      onStartup: event(),
      onInstalled: event(),
      connectNative() {
        const port = { onMessage: event(), onDisconnect: event(), sent: [], postMessage: (m) => port.sent.push(m) };
        ports.push(port);
        return port;
      },
    },
    alarms: { create() {}, onAlarm: event() },
    tabs: {
      onUpdated: event(),
      onCreated: event(),
      onRemoved: event(),
      onMoved: event(),
      onAttached: event(),
      onDetached: event(),
      update: async () => ({}),
      remove: async () => ({}),
    },
    windows: {
      WINDOW_ID_NONE: -1,
      onCreated: event(),
      onRemoved: event(),
      onFocusChanged: event(),
      getAll: async () => [],
      getLastFocused: async () => ({ id: -1 }),
    },
    webNavigation: { onBeforeNavigate: event() },
    webRequest: { onBeforeRedirect: event(), onBeforeRequest: event() },
    declarativeNetRequest: {
      MAX_NUMBER_OF_SESSION_RULES: maxRules,
      updateSessionRules: async (change) => {
        sessionRules.push(change);
        if (change.addRules.some(refuses)) throw new Error("Rule with id " + change.addRules.find(refuses).id + " was skipped");
        for (const id of change.removeRuleIds) installed.delete(id);
        for (const rule of change.addRules) {
          if (installed.has(rule.id)) throw new Error("duplicate id " + rule.id);
          installed.set(rule.id, rule);
        }
      },
      isRegexSupported: async () => ({ isSupported: regexSupported }),
    },
  };
  if (firefox) api.runtime.getBrowserInfo = async () => ({ name: "Firefox" });
  const context = {
    chrome: firefox ? undefined : api,
    browser: firefox ? api : undefined,
    URL,
    Date: { now: () => 1000 },
    setTimeout: (f, ms) => {
      const t = { f, at: now + ms, done: false };
      timers.push(t);
      return t;
    },
    clearTimeout: (t) => t && (t.done = true),
    console: { log: console.log, error: console.error, warn: (m) => warnings.push(m) },
  };
  context.globalThis = context;
  vm.runInNewContext(fs.readFileSync(process.argv[2], "utf8"), context);
  return {
    api,
    ports,
    sessionRules,
    warnings,
    // The rules in force, by id, as plain objects.
    installed: () => plain([...installed.values()]).sort((a, b) => a.id - b.id),
    advance(ms) {
      now += ms;
      for (;;) {
        const due = timers.filter((t) => !t.done && t.at <= now).sort((a, b) => a.at - b.at)[0];
        if (!due) break;
        due.done = true;
        due.f();
      }
    },
    pendingTimers: () => timers.filter((t) => !t.done).length,
  };
}

// Lets the worker's pending promises run.
const settle = () => new Promise((r) => setImmediate(r));

const tests = {
  "a host that cannot start is retried by one chain, backing off, however often the worker is woken"() {
    const w = worker();
    assert.equal(w.ports.length, 1);
    w.ports[0].onDisconnect.fire();
    for (let i = 0; i < 10; i++) {
      w.api.alarms.onAlarm.fire({ name: "halvane-wake" });
      w.api.runtime.onStartup.fire();
    }
    assert.equal(w.ports.length, 1, "no second chain beside the pending retry");
    assert.equal(w.pendingTimers(), 1);
    // Waits of 5, 10, 20, 40 s ... each ending in one attempt.
    const attemptsAt = [];
    for (let s = 1; s <= 160; s++) {
      const before = w.ports.length;
      w.advance(1000);
      if (w.ports.length > before) {
        attemptsAt.push(s);
        w.ports[w.ports.length - 1].onDisconnect.fire();
      }
      w.api.alarms.onAlarm.fire({ name: "halvane-wake" });
    }
    assert.deepEqual(attemptsAt, [5, 15, 35, 75, 155]);
    assert.equal(w.pendingTimers(), 1);
  },

  "a host that answers resets the wait"() {
    const w = worker();
    w.ports[0].onDisconnect.fire();
    w.advance(5000);
    w.ports[1].onDisconnect.fire();
    w.advance(10000);
    assert.equal(w.ports.length, 3);
    w.ports[2].onMessage.fire({ id: 1, cmd: "unknown" });
    w.ports[2].onDisconnect.fire();
    w.advance(5000);
    assert.equal(w.ports.length, 4);
  },

  async "every report of one visit carries its number; a server redirect continues it"() {
    const w = worker();
    const port = w.ports[0];
    w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 3, url: "https://short.test/x" });
    w.api.webRequest.onBeforeRedirect.fire({ tabId: 3, url: "https://short.test/x", redirectUrl: "https://video.test/" });
    w.api.tabs.onUpdated.fire(3, { url: "https://video.test/" }, { windowId: 1, index: 0 });
    w.api.tabs.onUpdated.fire(3, { url: "https://short.test/x" }, { windowId: 1, index: 0 });
    w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 3, url: "https://video.test/" });
    const visits = port.sent.filter((m) => m.event === "url").map((m) => m.tab.visit);
    assert.equal(new Set(visits.slice(0, 4)).size, 1, JSON.stringify(port.sent));
    assert.notEqual(visits[4], visits[0], "a new navigation is a new visit");
    assert.ok(port.sent.every((m) => !m.steered), "nothing is steered without a dive");
  },

  async "a navigation's start told after a look showed its address is that visit, and not the rules' doing"() {
    // The clock reads 1000: the look and the rules are at 1000, the navigation began at 900 and was told after both.
    const w = worker();
    const port = w.ports[0];
    w.api.windows.getAll = async () => [{ id: 1, focused: true, tabs: [{ id: 5, url: "https://video.test/" }] }];
    port.onMessage.fire({ id: 1, cmd: "state" });
    port.onMessage.fire({ id: 2, cmd: "steer", domains: ["video.test"], landing: "https://landing.test/" });
    await new Promise((r) => setImmediate(r));
    const looked = port.sent.find((m) => m.id === 1).state.windows[0].tabs[0].visit;
    w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 5, url: "https://video.test/", timeStamp: 900 });
    w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 5, url: "https://video.test/", timeStamp: 1100 });
    const reports = plain(port.sent.filter((m) => m.event === "url"));
    assert.deepEqual(reports[0], { event: "url", tab: { id: 5, url: "https://video.test/", visit: looked } });
    assert.equal(reports[1].steered, true, "a navigation begun under the rules is theirs");
    assert.notEqual(reports[1].tab.visit, looked);
  },

  async "a server redirect heard after the tab's next navigation began stays with its own visit"() {
    const w = worker();
    const port = w.ports[0];
    port.onMessage.fire({ id: 1, cmd: "steer", domains: ["video.test"], landing: "https://landing.test/" });
    await new Promise((r) => setImmediate(r));
    const nav = (url, timeStamp) => w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 3, url, timeStamp });
    const redirect = (url, redirectUrl, timeStamp) =>
      w.api.webRequest.onBeforeRedirect.fire({ tabId: 3, url, redirectUrl, timeStamp });
    // Twice the same shortener: the second time its redirect is heard only after the next navigation began.
    nav("https://short.test/x", 1100);
    redirect("https://short.test/x", "https://video.test/1", 1110);
    nav("https://short.test/x", 1200);
    nav("https://video.test/2", 1300);
    redirect("https://short.test/x", "https://video.test/3", 1210);
    const steered = port.sent.filter((m) => m.steered).map((m) => [m.tab.url, m.tab.visit]);
    const starts = port.sent.filter((m) => m.event === "url" && !m.steered).map((m) => m.tab.visit);
    assert.deepEqual(steered, [
      ["https://video.test/1", starts[0]],
      ["https://video.test/2", steered[1][1]],
      ["https://video.test/3", starts[1]],
    ]);
    assert.equal(new Set(steered.map(([, visit]) => visit)).size, 3, "three visits, each steered once");
  },

  async "a dive's domains become the browser's own rules, and go when the app does"() {
    const w = worker();
    const port = w.ports[0];
    port.onMessage.fire({
      id: 1,
      cmd: "steer",
      domains: ["video.test", "www.news.test", "Upper.test"],
      landing: "http://127.0.0.1:4000/?from=halvane",
    });
    await settle();
    assert.deepEqual(plain(port.sent.pop()), { id: 1, ok: true });
    const rules = Object.fromEntries(w.installed().map((r) => [r.id, r]));
    assert.deepEqual(Object.keys(rules).map(Number), [1, 2, 3]);
    assert.deepEqual(rules[2].condition, {
      requestDomains: ["video.test", "video.test.", "news.test", "news.test."],
      resourceTypes: ["main_frame"],
    });
    assert.deepEqual(rules[2].action, { type: "redirect", redirect: { url: "http://127.0.0.1:4000/?from=halvane" } });
    assert.deepEqual(rules[1].condition, { urlFilter: "|http://127.0.0.1:4000/", resourceTypes: ["main_frame"] });
    assert.equal(rules[1].action.type, "allow");
    assert.ok(rules[1].priority > rules[2].priority);
    // A load in no tab (a background thumbnail of a top site) is not made at all.
    assert.deepEqual(rules[3].condition, { ...rules[2].condition, tabIds: [-1] });
    assert.deepEqual(rules[3].action, { type: "block" });
    assert.equal(rules[3].priority, rules[2].priority);
    assert.deepEqual(w.warnings, ['Halvane: "Upper.test" cannot be blocked by the browser: not a domain name']);

    // "www.news.test" is the site news.test, as the app reads it.
    for (const url of [
      "https://www.video.test/a",
      "https://news.test/",
      "http://127.0.0.1:4000/",
      "https://a.b.www.news.test/",
      "https://www.news.test/",
      "https://notnews.test/",
    ])
      w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 4, url });
    assert.deepEqual(
      port.sent.map((m) => Boolean(m.steered)),
      [true, true, false, true, true, false]
    );
    port.onDisconnect.fire();
    await settle();
    assert.deepEqual(w.installed(), []);
    assert.deepEqual(plain(w.sessionRules.at(-1).addRules), []);
  },

  async "Firefox takes the same rules, and no listener of ours holds up a request"() {
    const w = worker({ firefox: true });
    const port = w.ports[0];
    port.onMessage.fire({ id: 1, cmd: "steer", domains: ["video.test"], landing: "https://landing.test/" });
    await settle();
    assert.deepEqual(plain(w.sessionRules[0].addRules.map((r) => r.id)), [1, 2, 3]);
    for (const name of ["onBeforeRequest", "onBeforeRedirect"])
      assert.ok(
        w.api.webRequest[name].options.every((o) => !JSON.stringify(o).includes("blocking")),
        name + " only hears requests"
      );
    w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 2, url: "https://video.test/x" });
    assert.equal(port.sent.at(-1).steered, true);
  },

  async "fourteen sites written with www. and a trailing dot go in as domain lists, no pattern among them"() {
    const w = worker();
    const port = w.ports[0];
    const sites = ["reddit", "youtube", "facebook", "instagram", "twitch", "x", "tiktok", "netflix", "linkedin",
      "pinterest", "tumblr", "imgur"];
    const domains = [...sites.map((s) => "www." + s + (s === "twitch" ? ".tv" : ".com")), "news.ycombinator.com",
      "youtube.com.", ".imgur.com", "*.reddit.com"];
    port.onMessage.fire({ id: 1, cmd: "steer", domains, landing: "http://127.0.0.1:4000/" });
    await settle();
    assert.deepEqual(plain(port.sent.pop()), { id: 1, ok: true });
    const rules = w.installed();
    assert.ok(rules.every((r) => !("regexFilter" in r.condition)), JSON.stringify(rules));
    assert.deepEqual(rules.find((r) => r.id === 2).condition.requestDomains.filter((d) => !d.endsWith(".")), [
      "reddit.com", "youtube.com", "facebook.com", "instagram.com", "twitch.tv", "x.com", "tiktok.com",
      "netflix.com", "linkedin.com", "pinterest.com", "tumblr.com", "imgur.com", "news.ycombinator.com",
    ]);
    assert.deepEqual(w.warnings, []);
    // An address has no trailing-dot twin (Firefox refuses one).
    port.onMessage.fire({ id: 2, cmd: "steer", domains: ["127.0.0.1", "x.test"], landing: "http://localhost:4000/" });
    await settle();
    assert.deepEqual(w.installed().find((r) => r.id === 2).condition.requestDomains, ["127.0.0.1", "x.test", "x.test."]);
    port.onMessage.fire({ id: 3, cmd: "steer", domains, landing: "http://127.0.0.1:4000/" });
    await settle();
    port.sent.length = 0;

    // A trailing-dot host is the site: steered by the rules, and one visit however often it is told.
    w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 7, url: "http://youtube.com.:8080/", timeStamp: 2000 });
    w.api.tabs.onUpdated.fire(7, { url: "http://youtube.com.:8080/" }, { windowId: 1, index: 0 });
    const reports = port.sent.filter((m) => m.event === "url");
    assert.equal(reports[0].steered, true);
    assert.equal(reports[1].tab.visit, reports[0].tab.visit);
    w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 7, url: "http://ycombinator.com/", timeStamp: 2100 });
    assert.equal(port.sent.at(-1).steered, undefined, "a subdomain entry leaves its parent alone");
  },

  async "a set the browser refuses goes in part by part, leaving out only the site it will not take, named once"() {
    const refuses = (rule) => (rule.condition.requestDomains || []).includes("bad.test");
    const w = worker({ refuses });
    const port = w.ports[0];
    const domains = ["a.test", "b.test", "bad.test", "c.test"];
    for (const id of [1, 2]) port.onMessage.fire({ id, cmd: "steer", domains, landing: "http://127.0.0.1:4000/" });
    await settle();
    const rules = w.installed();
    const covered = rules.filter((r) => r.action.type === "redirect").flatMap((r) => r.condition.requestDomains);
    assert.deepEqual(covered.filter((d) => !d.endsWith(".")).sort(), ["a.test", "b.test", "c.test"]);
    assert.ok(rules.some((r) => r.action.type === "allow"), "the landing page's rule stays");
    assert.deepEqual(w.warnings.filter((m) => m.includes('"bad.test"')), [
      'Halvane: "bad.test" cannot be blocked by the browser: the browser refused its rule',
    ]);
    // The app's own steering still takes it.
    w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 1, url: "https://bad.test/", timeStamp: 5000 });
    assert.equal(port.sent.at(-1).steered, true);

    // The next dive starts from a clean set: every rule of the last one goes.
    port.onMessage.fire({ id: 3, cmd: "steer", domains: ["d.test"], landing: "http://127.0.0.1:4000/" });
    await settle();
    assert.deepEqual(
      w.installed().map((r) => r.id),
      [1, 2, 3]
    );
  },

  async "sites beyond the browser's rule count are named, the rest installed; a landing pattern is checked first"() {
    const w = worker({ maxRules: 3, regexSupported: false });
    const port = w.ports[0];
    const domains = Array.from({ length: 501 }, (_, i) => `s${i}.test`);
    port.onMessage.fire({ id: 1, cmd: "steer", domains, landing: "http://127.0.0.1:4000/a*b" });
    await settle();
    assert.equal(w.sessionRules.length, 1, "one call");
    const rules = w.installed();
    assert.deepEqual(rules.map((r) => r.id), [2, 3], "no landing rule the browser cannot read");
    assert.equal(rules[0].condition.requestDomains.length, 1000);
    assert.deepEqual(w.warnings, [
      'Halvane: "http://127.0.0.1:4000/a*b" cannot be blocked by the browser: the landing page\'s address is too complex for the browser\'s rules',
      'Halvane: "s500.test" cannot be blocked by the browser: more sites than the browser takes rules for',
    ]);
  },

  async "a visit the browser's rules take to the landing page is told once, even when its start never is"() {
    const w = worker();
    const port = w.ports[0];
    port.onMessage.fire({ id: 1, cmd: "steer", domains: ["video.test"], landing: "http://127.0.0.1:4000/?from=halvane" });
    await settle();
    port.sent.length = 0;
    const landed = (url, timeStamp) =>
      w.api.webRequest.onBeforeRedirect.fire({ tabId: 3, url, redirectUrl: "http://127.0.0.1:4000/?from=halvane", timeStamp });
    const nav = (url, timeStamp) => w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 3, url, timeStamp });
    // Told at its start, then at the redirect: one report.
    nav("https://video.test/a", 2000);
    landed("https://video.test/a", 2010);
    // Never told at its start: the redirect tells it, and a start told late is the same visit, not told again.
    landed("https://video.test/a", 2100);
    nav("https://video.test/a", 2090);
    // A next visit to the same address whose redirect is all we hear of it.
    landed("https://video.test/a", 2200);
    // The landing page itself, an address no rule takes, tells nothing.
    landed("https://docs.test/", 2300);
    const reports = plain(port.sent.filter((m) => m.event === "url"));
    assert.deepEqual(
      reports.map((m) => [m.tab.url, m.steered]),
      [
        ["https://video.test/a", true],
        ["https://video.test/a", true],
        ["https://video.test/a", true],
      ]
    );
    assert.equal(new Set(reports.map((m) => m.tab.visit)).size, 3);
  },

  async "a stale port's late disconnect leaves the live connection and the rules alone"() {
    const w = worker();
    const first = w.ports[0];
    first.onDisconnect.fire();
    w.advance(5000);
    const live = w.ports[1];
    live.onMessage.fire({ id: 1, cmd: "steer", domains: ["video.test"], landing: "https://landing.test/" });
    await settle();
    const calls = w.sessionRules.length;
    first.onDisconnect.fire();
    await settle();
    assert.equal(w.sessionRules.length, calls, "the rules are not taken down");
    assert.equal(w.installed().length, 3);
    assert.equal(w.pendingTimers(), 0, "no reconnect while connected");
    w.api.tabs.onCreated.fire({});
    assert.deepEqual(plain(live.sent.at(-1)), { event: "changed" });
    assert.equal(first.sent.length, 0);
    w.advance(600 * 1000);
    assert.equal(w.ports.length, 2);
  },

  async "an address of 32 K + 1 characters is cut to its origin, and exactly 32 K is kept"() {
    const w = worker();
    const port = w.ports[0];
    const base = "https://long.test/";
    const exact = base + "a".repeat(32 * 1024 - base.length);
    const over = exact + "b";
    w.api.tabs.onUpdated.fire(1, { url: exact }, { windowId: 1, index: 0 });
    w.api.tabs.onUpdated.fire(2, { url: over }, { windowId: 1, index: 1 });
    w.api.windows.getAll = async () => [{ id: 1, focused: true, tabs: [{ id: 1, url: exact }, { id: 2, url: over }] }];
    port.onMessage.fire({ id: 9, cmd: "state" });
    await settle();
    const told = port.sent.filter((m) => m.event === "url").map((m) => m.tab.url);
    assert.equal(told[0].length, 32 * 1024);
    assert.equal(told[0], exact);
    assert.equal(told[1], base);
    const state = port.sent.find((m) => m.id === 9).state.windows[0].tabs.map((t) => t.url);
    assert.deepEqual(state, [exact, base]);
  },

  async "the state budget cuts the longest addresses first"() {
    const w = worker();
    const port = w.ports[0];
    const url = (i, length) => {
      const head = `https://t${i}.test/`;
      return head + "a".repeat(length - head.length);
    };
    // 34 addresses of 30,000 characters and two of 32,000: some 84 K over the budget of 1,000,000.
    const tabs = Array.from({ length: 36 }, (_, i) => ({ id: i, url: url(i, i === 5 || i === 20 ? 32000 : 30000) }));
    w.api.windows.getAll = async () => [{ id: 1, focused: true, tabs }];
    port.onMessage.fire({ id: 1, cmd: "state" });
    await settle();
    const told = port.sent.find((m) => m.id === 1).state.windows[0].tabs;
    const cut = told.filter((t) => t.url.length < 30000).map((t) => t.id);
    assert.deepEqual(cut, [0, 5, 20], "the two longest, then the first of the rest");
    assert.equal(told[5].url, "https://t5.test/");
    assert.ok(told.filter((t) => !cut.includes(t.id)).every((t) => t.url === tabs[t.id].url));
  },

  async "going back to an earlier address is a new visit"() {
    const w = worker();
    const port = w.ports[0];
    const nav = (url, timeStamp) => w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 3, url, timeStamp });
    nav("https://a.test/", 1100);
    nav("https://b.test/", 1200);
    nav("https://a.test/", 1300);
    w.api.tabs.onUpdated.fire(3, { url: "https://a.test/" }, { windowId: 1, index: 0 });
    const visits = port.sent.filter((m) => m.event === "url").map((m) => m.tab.visit);
    assert.equal(new Set(visits.slice(0, 3)).size, 3, JSON.stringify(visits));
    assert.equal(visits[3], visits[2], "the address the tab shows now belongs to the latest visit");
  },

  async "a late redirect stays with its own visit, even when the same address began a later one"() {
    const w = worker();
    const port = w.ports[0];
    const nav = (url, timeStamp) => w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 3, url, timeStamp });
    nav("https://short.test/x", 1100);
    nav("https://short.test/x", 1200);
    // The first visit's redirect, told only now.
    w.api.webRequest.onBeforeRedirect.fire({
      tabId: 3,
      url: "https://short.test/x",
      redirectUrl: "https://video.test/1",
      timeStamp: 1150,
    });
    const [first, second, redirected] = port.sent.filter((m) => m.event === "url").map((m) => m.tab.visit);
    assert.notEqual(first, second);
    assert.equal(redirected, first);
  },

  async "a frame's navigation is never the tab's address"() {
    const w = worker();
    const port = w.ports[0];
    port.onMessage.fire({ id: 1, cmd: "steer", domains: ["video.test"], landing: "https://landing.test/" });
    await settle();
    port.sent.length = 0;
    w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 3, url: "https://docs.test/", timeStamp: 2000 });
    w.api.webNavigation.onBeforeNavigate.fire({ frameId: 4, tabId: 3, url: "https://video.test/embed", timeStamp: 2001 });
    w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: -1, url: "https://video.test/", timeStamp: 2002 });
    assert.deepEqual(
      port.sent.map((m) => m.tab.url),
      ["https://docs.test/"]
    );
  },

  "the reconnect wait settles at its cap"() {
    const w = worker();
    w.ports[0].onDisconnect.fire();
    const gaps = [];
    let last = 0;
    for (let s = 1; s <= 2000; s++) {
      const before = w.ports.length;
      w.advance(1000);
      if (w.ports.length > before) {
        gaps.push(s - last);
        last = s;
        w.ports.at(-1).onDisconnect.fire();
      }
    }
    assert.deepEqual(gaps, [5, 10, 20, 40, 80, 160, 300, 300, 300, 300, 300]);
  },
};

// ---- One navigation, one visit: its start and its request are paired by tab, address and request id, never by
// the times the browser stamps on them, which disagree in Firefox.

// A worker steering video.test, and the words a browser tells of tab 1's navigations.
async function steeringWorker(firefox) {
  const landing = "http://127.0.0.1:4000/landing";
  const w = worker({ firefox });
  const port = w.ports[0];
  port.onMessage.fire({ id: 1, cmd: "steer", domains: ["video.test"], landing });
  await settle();
  port.sent.length = 0;
  const tell = {
    start: (url, timeStamp) => w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 1, url, timeStamp }),
    request: (url, requestId, timeStamp) =>
      w.api.webRequest.onBeforeRequest.fire({ tabId: 1, url, requestId, timeStamp, type: "main_frame" }),
    redirect: (url, redirectUrl, requestId, timeStamp) =>
      w.api.webRequest.onBeforeRedirect.fire({ tabId: 1, url, redirectUrl, requestId, timeStamp, type: "main_frame" }),
    // The browser's rules take the request to the landing page, which it then asks for under the same id.
    landing(url, requestId, timeStamp) {
      tell.redirect(url, landing, requestId, timeStamp);
      tell.request(landing, requestId, timeStamp + 1);
    },
    shown: (url) => w.api.tabs.onUpdated.fire(1, { url }, { windowId: 1, index: 0 }),
  };
  return { w, port, landing, tell, steered: () => port.sent.filter((m) => m.steered) };
}

const visitTests = {
  async "twenty navigations count twenty, whatever order and clocks their start, request and landing come in"() {
    // As each browser was seen to tell a navigation started by the browser itself (a typed address, a bookmark):
    // which word comes when, and its stamp against the start's.
    const orders = {
      "start, request, landing": [["start", 0], ["request", 2], ["landing", 3]],
      "start, then a request and landing stamped before it": [["start", 0], ["request", -12], ["landing", -11]],
      "request and landing before the start": [["request", -50], ["landing", -6], ["start", 0]],
      "request, start, landing": [["request", -1], ["start", 0], ["landing", 1]],
      "landing before the start, the request unheard": [["landing", -5], ["start", 0]],
      "start, then a landing stamped before it, the request unheard": [["start", 0], ["landing", -3]],
      "landing only, the start dropped": [["landing", 0]],
    };
    for (const firefox of [false, true])
      for (const [name, order] of Object.entries(orders)) {
        const { tell, landing, steered } = await steeringWorker(firefox);
        for (let i = 0; i < 20; i++) {
          const at = 2000 + 100 * i;
          const url = `https://video.test/watch?${i}`;
          const requestId = String(10 + i);
          // Each from a blank page.
          tell.start("about:blank", at - 50);
          tell.shown("about:blank");
          for (const [word, offset] of order)
            if (word === "start") tell.start(url, at + offset);
            else if (word === "request") tell.request(url, requestId, at + offset);
            else tell.landing(url, requestId, at + offset);
          tell.start(landing, at + 20);
          tell.shown(landing);
        }
        const visits = steered().map((m) => m.tab.visit);
        assert.equal(visits.length, 20, `${firefox ? "Firefox" : "Chromium"}, ${name}`);
        assert.equal(new Set(visits).size, 20, name);
      }
  },

  async "a landing told late is its own visit's, never that of a later visit to the same address"() {
    // The first visit's landing is told after the second visit began, and stamped later than that start: heard with
    // the visits' requests, and without them.
    for (const withRequests of [true, false]) {
      const { port, tell, steered } = await steeringWorker(true);
      const url = "https://video.test/";
      tell.start(url, 2000);
      if (withRequests) tell.request(url, "1", 1990);
      tell.start(url, 2100);
      if (withRequests) tell.request(url, "2", 2090);
      tell.landing(url, "1", 2150);
      tell.landing(url, "2", 2160);
      const starts = port.sent.filter((m) => m.event === "url" && m.tab.url === url).slice(0, 2);
      assert.deepEqual(
        steered().map((m) => m.tab.visit),
        starts.map((m) => m.tab.visit),
        `with requests: ${withRequests}, ${JSON.stringify(port.sent)}`
      );
      assert.notEqual(starts[0].tab.visit, starts[1].tab.visit);
    }
  },

  async "a start that never asked for anything, a later visit paired since, takes no later request"() {
    const { w, port, landing, tell, steered } = await steeringWorker(true);
    port.onMessage.fire({ id: 2, cmd: "steer", domains: [], landing: "" });
    await settle();
    // Before the dive: the blocked site shown from the browser's cache (no request), then another site.
    tell.start("https://video.test/", 1500);
    tell.shown("https://video.test/");
    tell.start("https://docs.test/", 1600);
    tell.request("https://docs.test/", "5", 1601);
    tell.shown("https://docs.test/");
    port.onMessage.fire({ id: 3, cmd: "steer", domains: ["video.test"], landing });
    await settle();
    // In the dive the blocked site again, its request told first.
    tell.request("https://video.test/", "6", 2000);
    tell.landing("https://video.test/", "6", 2001);
    tell.start("https://video.test/", 2010);
    const cached = port.sent.find((m) => m.event === "url").tab.visit;
    const visits = steered().map((m) => m.tab.visit);
    assert.equal(visits.length, 1, JSON.stringify(w.ports[0].sent));
    assert.notEqual(visits[0], cached);
  },

  async "a shortener's request told before its start is one visit through every redirect"() {
    const { port, tell, steered } = await steeringWorker(true);
    tell.request("https://short.test/x", "7", 1990);
    tell.redirect("https://short.test/x", "https://video.test/1", "7", 1992);
    tell.request("https://video.test/1", "7", 1993);
    tell.landing("https://video.test/1", "7", 1994);
    tell.start("https://short.test/x", 2000);
    // The next visit to the same shortener, told in the usual order.
    tell.start("https://short.test/x", 2100);
    tell.request("https://short.test/x", "8", 2101);
    tell.redirect("https://short.test/x", "https://video.test/2", "8", 2102);
    tell.landing("https://video.test/2", "8", 2103);
    const reports = plain(port.sent.filter((m) => m.event === "url").map((m) => [m.tab.url, m.tab.visit, !!m.steered]));
    const [first, second] = steered().map((m) => m.tab.visit);
    assert.deepEqual(reports, [
      ["https://video.test/1", first, true],
      ["https://short.test/x", first, false],
      ["https://short.test/x", second, false],
      ["https://video.test/2", second, true],
    ]);
    assert.notEqual(first, second);
  },
};

// Whether the browser's rules took a navigation depends on when it began, not on when the browser tells of it.
Object.assign(visitTests, {
  async "a navigation requested before the rules were installed is not reported as steered"() {
    // The rules go in at 1000 (the worker's clock). Each row: the words told before the steer command, the words
    // told after, and whether the browser's rules took the navigation.
    const rows = [
      { name: "request before, start after", before: [["request", 900]], after: [["start", 950]], steered: false },
      {
        name: "request before, start after and stamped after the rules (Firefox's clocks)",
        before: [["request", 900]],
        after: [["start", 1100]],
        steered: false,
      },
      { name: "both before, told late", before: [], after: [["start", 900], ["request", 905]], steered: false },
      { name: "request and start after the rules", before: [], after: [["request", 1100], ["start", 1105]], steered: true },
    ];
    for (const firefox of [false, true])
      for (const row of rows) {
        const w = worker({ firefox });
        const port = w.ports[0];
        const url = "https://video.test/";
        const tell = ([word, at]) =>
          word === "start"
            ? w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 1, url, timeStamp: at })
            : w.api.webRequest.onBeforeRequest.fire({ tabId: 1, url, requestId: "1", timeStamp: at, type: "main_frame" });
        row.before.forEach(tell);
        port.onMessage.fire({ id: 1, cmd: "steer", domains: ["video.test"], landing: "http://127.0.0.1:4000/" });
        await settle();
        row.after.forEach(tell);
        const reports = plain(port.sent.filter((m) => m.event === "url"));
        const name = `${firefox ? "Firefox" : "Chromium"}, ${row.name}`;
        assert.equal(reports.length, 1, name);
        assert.equal(reports[0].steered === true, row.steered, name);
      }
  },

  async "two requests told before their starts pair with them in order"() {
    // Both requests of two visits to one address are told first; each start then takes the oldest request still
    // waiting, and each visit's redirect, in whichever order it is told, is its own visit's.
    for (const redirectsInReverse of [false, true]) {
      const { port, tell } = await steeringWorker(true);
      const url = "https://short.test/x";
      tell.request(url, "1", 2000);
      tell.request(url, "2", 2100);
      tell.start(url, 2005);
      tell.start(url, 2105);
      const redirects = [
        ["1", "https://docs.test/1"],
        ["2", "https://docs.test/2"],
      ];
      if (redirectsInReverse) redirects.reverse();
      for (const [requestId, to] of redirects) tell.redirect(url, to, requestId, 2200);
      const visitOf = (u) => port.sent.filter((m) => m.event === "url" && m.tab.url === u).map((m) => m.tab.visit);
      const starts = visitOf(url);
      assert.equal(starts.length, 2);
      assert.notEqual(starts[0], starts[1]);
      assert.deepEqual([...visitOf("https://docs.test/1"), ...visitOf("https://docs.test/2")], starts,
        `redirects in reverse: ${redirectsInReverse}`);
    }
  },

  async "a landing told after four later navigations is still its own visit's"() {
    // Five visits to one blocked address, each counted at its start; the first one's landing is told only after the
    // other four began and landed. It counts nothing more.
    for (const firefox of [false, true]) {
      const { port, tell, steered } = await steeringWorker(firefox);
      const url = "https://video.test/";
      for (let i = 0; i < 5; i++) {
        const at = 2000 + 100 * i;
        tell.start(url, at);
        tell.request(url, String(i + 1), at + 1);
        if (i > 0) tell.landing(url, String(i + 1), at + 2);
      }
      tell.landing(url, "1", 2500);
      const starts = port.sent.filter((m) => m.event === "url" && m.tab.url === url).map((m) => m.tab.visit);
      assert.equal(new Set(starts).size, 5);
      assert.deepEqual(steered().map((m) => m.tab.visit), starts, firefox ? "Firefox" : "Chromium");
    }
  },
});

// Site names: what the bridge may send, and how the rules take it.
Object.assign(tests, {
  async "a site in its own letters or in punycode is one site, with its subdomains, steered by the rules"() {
    const w = worker();
    const port = w.ports[0];
    const domains = ["bücher.de", "*.xn--bcher-kva.de", "www.Bücher.de.", "münchen.test"];
    port.onMessage.fire({ id: 1, cmd: "steer", domains, landing: "http://127.0.0.1:4000/" });
    await settle();
    assert.deepEqual(plain(port.sent.pop()), { id: 1, ok: true });
    assert.deepEqual(w.installed().find((r) => r.id === 2).condition.requestDomains, [
      "xn--bcher-kva.de", "xn--bcher-kva.de.", "xn--mnchen-3ya.test", "xn--mnchen-3ya.test.",
    ]);
    assert.deepEqual(w.warnings, []);
    port.sent.length = 0;
    for (const [tabId, url] of [[1, "https://xn--bcher-kva.de/"], [2, "http://shop.xn--bcher-kva.de/k"],
      [3, "https://www.xn--mnchen-3ya.test/"], [4, "https://xn--bcher-kva.de.evil.test/"]])
      w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId, url, timeStamp: 5000 });
    assert.deepEqual(port.sent.map((m) => Boolean(m.steered)), [true, true, true, false]);
  },

  async "a full stop IDNA reads as a dot is a dot: one behind is dropped, as the app drops it"() {
    // The same names as the app's own table of site keys, with the same keys.
    const cases = [
      ["bücher.de\u3002", "xn--bcher-kva.de"],
      ["bücher\uff0ede\uff0e", "xn--bcher-kva.de"],
      ["bücher.de\uff61\u3002", "xn--bcher-kva.de"],
      ["*\u3002www\uff61bücher.de", "xn--bcher-kva.de"],
      ["x\u3002com\u3002", "x.com"],
    ];
    for (const [name, key] of cases) {
      const w = worker();
      const port = w.ports[0];
      port.onMessage.fire({ id: 1, cmd: "steer", domains: [name], landing: "http://127.0.0.1:4000/" });
      await settle();
      assert.deepEqual(plain(w.installed().find((r) => r.id === 2).condition.requestDomains), [key, key + "."], name);
      assert.deepEqual(w.warnings, [], name);
    }
    const w = worker();
    w.ports[0].onMessage.fire({ id: 1, cmd: "steer", domains: ["www\u3002"], landing: "http://127.0.0.1:4000/" });
    await settle();
    assert.deepEqual(w.warnings, ['Halvane: "www\u3002" cannot be blocked by the browser: not a domain name']);
  },

  async "a name with an empty label or a label over 63 letters is refused and named; the others go in"() {
    const w = worker();
    const port = w.ports[0];
    const long = "x".repeat(64) + ".test";
    const longest = "y".repeat(63) + ".test";
    const domains = ["a..b.test", long, longest, "ok.test", "ü..de", "a/b.ü", "ü@x.de"];
    port.onMessage.fire({ id: 1, cmd: "steer", domains, landing: "http://127.0.0.1:4000/" });
    await settle();
    const covered = w.installed().filter((r) => r.action.type === "redirect").flatMap((r) => r.condition.requestDomains);
    assert.deepEqual(covered, [longest, longest + ".", "ok.test", "ok.test."]);
    assert.deepEqual(
      w.warnings,
      ["a..b.test", long, "ü..de", "a/b.ü", "ü@x.de"].map(
        (d) => `Halvane: "${d}" cannot be blocked by the browser: not a domain name`
      )
    );
  },

  async "every \"*.\" and \".\" in front and every dot behind is dropped, however many"() {
    const w = worker();
    const port = w.ports[0];
    const domains = ["*.*.a.test", "..b.test", "*..c.test", "d.test...", ".*.e.test", "*.www.f.test.."];
    port.onMessage.fire({ id: 1, cmd: "steer", domains, landing: "http://127.0.0.1:4000/" });
    await settle();
    const covered = w.installed().filter((r) => r.action.type === "redirect").flatMap((r) => r.condition.requestDomains);
    assert.deepEqual(covered.filter((d) => !d.endsWith(".")), ["a.test", "b.test", "c.test", "d.test", "e.test", "f.test"]);
    assert.deepEqual(w.warnings, []);
    port.sent.length = 0;
    w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 1, url: "https://x.c.test/", timeStamp: 5000 });
    assert.equal(port.sent.at(-1).steered, true);
  },

  async "over five hundred sites go in at once, in parts of five hundred, with no part-by-part retry"() {
    const w = worker();
    const port = w.ports[0];
    const domains = Array.from({ length: 1201 }, (_, i) => `s${i}.test`);
    port.onMessage.fire({ id: 1, cmd: "steer", domains, landing: "http://127.0.0.1:4000/" });
    await settle();
    assert.equal(w.sessionRules.length, 1, "one call, the whole set");
    const rules = w.installed();
    assert.deepEqual(rules.map((r) => r.id), [1, 2, 3, 4, 5, 6, 7]);
    const redirects = rules.filter((r) => r.action.type === "redirect");
    assert.deepEqual(redirects.map((r) => r.condition.requestDomains.length), [1000, 1000, 402]);
    assert.deepEqual(redirects.flatMap((r) => r.condition.requestDomains).filter((d) => !d.endsWith(".")), domains);
    assert.deepEqual(w.warnings, []);
  },

  async "part by part, each rule takes an id of its own: one refused site in each part leaves every other site in"() {
    const bad = new Set(["s7.test", "s612.test"]);
    const refuses = (rule) => (rule.condition.requestDomains || []).some((d) => bad.has(d));
    const w = worker({ refuses });
    const port = w.ports[0];
    const domains = Array.from({ length: 700 }, (_, i) => `s${i}.test`);
    port.onMessage.fire({ id: 1, cmd: "steer", domains, landing: "http://127.0.0.1:4000/" });
    await settle();
    const rules = w.installed();
    const ids = rules.map((r) => r.id);
    assert.equal(new Set(ids).size, ids.length, "no id taken twice");
    const covered = rules.filter((r) => r.action.type === "redirect").flatMap((r) => r.condition.requestDomains);
    assert.deepEqual(
      covered.filter((d) => !d.endsWith(".")).sort(),
      domains.filter((d) => !bad.has(d)).sort()
    );
    assert.deepEqual(
      w.warnings.filter((m) => m.includes("refused its rule")),
      ["s7.test", "s612.test"].map((d) => `Halvane: "${d}" cannot be blocked by the browser: the browser refused its rule`)
    );
  },
});

(async () => {
  let failed = 0;
  for (const [name, test] of Object.entries({ ...tests, ...visitTests })) {
    try {
      await test();
      console.log("ok   " + name);
    } catch (e) {
      failed++;
      console.log("FAIL " + name + "\n" + (e && e.stack));
    }
  }
  process.exit(failed ? 1 : 0);
})();
