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
  return {
    addListener: (f) => listeners.push(f),
    fire: (...args) => listeners.map((f) => f(...args)),
    listeners,
  };
}

// A fresh worker over a fake Chromium (or Firefox) with a manual clock.
function worker({ firefox = false } = {}) {
  const timers = [];
  let now = 0;
  const ports = [];
  const sessionRules = [];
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
      updateSessionRules: async (change) => {
        sessionRules.push(change);
      },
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
    console,
  };
  context.globalThis = context;
  vm.runInNewContext(fs.readFileSync(process.argv[2], "utf8"), context);
  return {
    api,
    ports,
    sessionRules,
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
    await new Promise((r) => setImmediate(r));
    assert.deepEqual(plain(port.sent.pop()), { id: 1, ok: true });
    const rules = Object.fromEntries(plain(w.sessionRules[0].addRules).map((r) => [r.id, r]));
    assert.deepEqual(rules[1].condition, { requestDomains: ["video.test"], resourceTypes: ["main_frame"] });
    assert.deepEqual(rules[1].action, { type: "redirect", redirect: { url: "http://127.0.0.1:4000/?from=halvane" } });
    const prefixed = new RegExp(rules[2].condition.regexFilter);
    assert.ok(prefixed.test("https://m.www.news.test/a") && !prefixed.test("https://www.news.test/a"));
    assert.ok(new RegExp(rules[3].condition.regexFilter).test("http://127.0.0.1:4000/?x"));
    assert.equal(rules[3].action.type, "allow");
    // A load in no tab (a background thumbnail of a top site) is not made at all.
    for (const [block, redirect] of [[4, 1], [5, 2]]) {
      assert.deepEqual(rules[block].condition, { ...rules[redirect].condition, tabIds: [-1] });
      assert.deepEqual(rules[block].action, { type: "block" });
      assert.equal(rules[block].priority, rules[redirect].priority);
    }

    w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 4, url: "https://www.video.test/a" });
    w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 4, url: "https://news.test/" });
    w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 4, url: "http://127.0.0.1:4000/" });
    w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 4, url: "https://a.b.www.news.test/" });
    assert.deepEqual(
      port.sent.map((m) => Boolean(m.steered)),
      [true, false, false, true]
    );
    port.onDisconnect.fire();
    await new Promise((r) => setImmediate(r));
    assert.deepEqual(plain(w.sessionRules.at(-1)), { removeRuleIds: [1, 2, 3, 4, 5], addRules: [] });
  },

  async "Firefox takes the same rules, and no listener of ours holds up a request"() {
    const w = worker({ firefox: true });
    const port = w.ports[0];
    port.onMessage.fire({ id: 1, cmd: "steer", domains: ["video.test"], landing: "https://landing.test/" });
    await new Promise((r) => setImmediate(r));
    assert.deepEqual(plain(w.sessionRules[0].addRules.map((r) => r.id)), [1, 4, 3]);
    assert.equal(w.api.webRequest.onBeforeRequest.listeners.length, 0);
    w.api.webNavigation.onBeforeNavigate.fire({ frameId: 0, tabId: 2, url: "https://video.test/x" });
    assert.equal(port.sent.at(-1).steered, true);
  },
};

(async () => {
  let failed = 0;
  for (const [name, test] of Object.entries(tests)) {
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
