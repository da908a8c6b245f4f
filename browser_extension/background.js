// Halvane's tab steering. It answers the Halvane app's commands and tells it when tabs change; it does nothing on its
// own and keeps no data. The app reaches it through the native-messaging host "com.halvane.browser_bridge".
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const HOST = "com.halvane.browser_bridge";
const WAKE_ALARM = "halvane-wake";

let port = null;
// The one pending reconnect, if any: every path that wants a connection goes through it, so a host that cannot start
// is tried by exactly one chain, backing off, however often the alarm or the browser wakes the worker.
let retryTimer = null;
let retryDelay = 0;
const FIRST_RETRY_MS = 5000;
const LAST_RETRY_MS = 5 * 60 * 1000;

function post(message) {
  if (!port) return;
  try {
    port.postMessage(message);
  } catch (e) {
    port = null;
  }
}

function scheduleRetry() {
  if (retryTimer !== null || port) return;
  retryDelay = retryDelay ? Math.min(retryDelay * 2, LAST_RETRY_MS) : FIRST_RETRY_MS;
  retryTimer = setTimeout(() => {
    retryTimer = null;
    connect();
  }, retryDelay);
}

function connect() {
  // Already connected, or a retry is on its way: a second chain would only multiply the attempts.
  if (port || retryTimer !== null) return;
  let opened;
  try {
    opened = api.runtime.connectNative(HOST);
  } catch (e) {
    scheduleRetry();
    return;
  }
  port = opened;
  opened.onMessage.addListener((message) => {
    // The app answered: the host works, so a later loss starts again from the shortest wait.
    retryDelay = 0;
    onCommand(message);
  });
  opened.onDisconnect.addListener(() => {
    if (port !== opened) return;
    port = null;
    // Without the app nothing steers: the browser's own rules go with it, so a crashed app never leaves sites blocked.
    setSteering([], "").catch(() => {});
    scheduleRetry();
  });
}

// The app takes no message over 1 MiB and reads an address over 32 K characters as blank, while a page can make its
// own address as long as it likes (history.replaceState). Long addresses are cut to their origin, which is all the
// app's rules look at, and a whole state is kept within a budget, so the app always hears of every tab.
const MAX_URL = 32 * 1024;
const STATE_BUDGET = 1000 * 1000;

function originOf(url) {
  try {
    const origin = new URL(url).origin;
    return origin && origin !== "null" ? origin + "/" : "";
  } catch (e) {
    return "";
  }
}

function shortUrl(url) {
  if (typeof url !== "string") return "";
  return url.length <= MAX_URL ? url : originOf(url);
}

function tabUrl(tab) {
  return shortUrl(tab.pendingUrl || tab.url || "");
}

// The bytes a text takes as a JSON string, counted high: a character that a browser's serializer may write as an
// escape (controls, non-ASCII, HTML's <, > and &) counts six.
function jsonBytes(text) {
  if (!/[^\x20-\x7e]|[<>&"\\]/.test(text)) return text.length + 2;
  let bytes = 2;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x20 || c > 0x7e || c === 0x3c || c === 0x3e || c === 0x26) bytes += 6;
    else if (c === 0x22 || c === 0x5c) bytes += 2;
    else bytes += 1;
  }
  return bytes;
}

// Cuts the longest addresses to their origins (then to nothing) until the whole state fits its budget.
function fitToBudget(windows) {
  const tabs = windows.flatMap((w) => w.tabs);
  const cost = new Map(tabs.map((t) => [t, jsonBytes(t.url)]));
  // Ids, keys and punctuation, counted high.
  let size = 64 + windows.length * 64 + tabs.length * 32;
  for (const c of cost.values()) size += c;
  if (size <= STATE_BUDGET) return;
  tabs.sort((a, b) => cost.get(b) - cost.get(a));
  for (const shorter of [originOf, () => ""]) {
    for (const t of tabs) {
      if (size <= STATE_BUDGET) return;
      const url = t.url && shorter(t.url);
      const saved = cost.get(t) - jsonBytes(url);
      if (saved <= 0) continue;
      t.url = url;
      cost.set(t, cost.get(t) - saved);
      size -= saved;
    }
  }
}

// A visit is one navigation of one tab. Each gets an id, unique for the browser's session, that every report of it
// carries, so the app counts and steers it once however many times the browser reports its address (at its start,
// at its request, at each server redirect, at commit, in a later state). Ids start from the clock, so a restarted
// worker never reuses one.
let lastVisit = Date.now() * 1000;
// tab id -> its latest visits, oldest first: { id, urls: Set, since, heardStart, request }
const visits = new Map();
const VISITS_KEPT = 8;

// `since`: when the browser says the navigation began (ms since the epoch), else when we first saw it.
function startVisit(tabId, url, since = Date.now(), fields = {}) {
  const list = visits.get(tabId) || [];
  const visit = { id: ++lastVisit, urls: new Set([url]), since, heardStart: false, request: undefined, ...fields };
  list.push(visit);
  if (list.length > VISITS_KEPT) list.shift();
  visits.set(tabId, list);
  return visit;
}

// The visit an address belongs to: the latest one that went through it, else (a change we did not see begin, such
// as a page rewriting its own address, or one whose start the browser has yet to tell) a new one.
function visitOf(tabId, url) {
  const list = visits.get(tabId) || [];
  for (let i = list.length - 1; i >= 0; i--) if (list[i].urls.has(url)) return list[i].id;
  return startVisit(tabId, url).id;
}

// The browser tells of a navigation on two channels: its start (webNavigation) and its request (webRequest, whose id
// every later word of the request carries, through each redirect). The two keep no common order, and their clocks
// disagree (Firefox stamps a request it starts itself before the navigation's start), but each keeps its own order.
// So they are paired in order, by tab and address: a start takes the oldest request of its tab through its address
// still waiting for a start, a request the oldest start still waiting for a request. Once a later visit is paired,
// an earlier one's missing half (a start the browser dropped, a page from its cache that asks for nothing) never
// comes.
function waiting(tabId) {
  const list = visits.get(tabId) || [];
  const lastPaired = list.findLastIndex((v) => v.heardStart && v.request !== undefined);
  return list.slice(lastPaired + 1);
}

// The visit of a request: the one that carries its id, else the one it pairs with, else a new one whose start, if
// it is told later, is this visit's.
function requestOf(tabId, url, request, at) {
  const list = visits.get(tabId) || [];
  const known = list.find((v) => v.request === request);
  if (known) {
    known.urls.add(url);
    return known;
  }
  const started = waiting(tabId).find((v) => v.heardStart && v.request === undefined && v.urls.has(url));
  if (!started) return startVisit(tabId, url, at, { request });
  started.request = request;
  return started;
}

// The start of a navigation: the visit of its request when that was told first. A busy browser may also tell a
// start seconds late, after a look at the tab already showed its address: then it is the start of the visit that
// look found, not a new one.
function navigationStarts(tabId, url, at) {
  const requested = waiting(tabId).find((v) => !v.heardStart && v.request !== undefined && v.urls.has(url));
  if (requested) {
    requested.heardStart = true;
    requested.since = Math.min(requested.since, at);
    return requested;
  }
  const list = visits.get(tabId) || [];
  const seen = list.findLast((v) => !v.heardStart && v.request === undefined && v.urls.has(url) && at <= v.since);
  if (!seen) return startVisit(tabId, url, at, { heardStart: true });
  seen.since = at;
  seen.heardStart = true;
  return seen;
}

// What the app asked the browser to keep away during a dive: requests for these sites (and their subdomains) in a
// tab's own frame never leave the browser and the tab goes to the landing page instead. A site means itself however
// it is written, as the app reads it: a leading "*.", "." or "www." and a trailing dot name the same site, on an
// entry and on a visited host alike.
let steering = { domains: new Set(), landing: "", landingPrefix: "", since: 0 };
const MAX_DOMAINS = 10000;
// Sites per rule pair. The browser's own matching takes a domain list of any length, but a smaller rule is cheaper
// to refuse alone, should a browser ever refuse one.
const SITES_PER_RULE = 500;
const LANDING_RULE = 1;
// Every id a rule set of ours may hold: the landing page's rule, then one redirect and one block rule per part.
const RULE_IDS = Array.from({ length: 1 + 2 * Math.ceil(MAX_DOMAINS / SITES_PER_RULE) }, (_, i) => i + 1);
let installedIds = [];
let installing = Promise.resolve();
const warned = new Set();

function warnOnce(name, why) {
  if (warned.has(name)) return;
  warned.add(name);
  console.warn(`Halvane: "${name}" cannot be blocked by the browser: ${why}`);
}

// "*." and "." in front (as often as written), then one "www.", then dots behind dropped.
function strippedName(name) {
  let key = name;
  for (;;) {
    if (key.startsWith("*.")) key = key.slice(2);
    else if (key.startsWith(".")) key = key.slice(1);
    else break;
  }
  if (key.startsWith("www.")) key = key.slice(4);
  return key.replace(/\.+$/, "");
}

// The name an entry or a visited host is matched by, as the app makes it: the name stripped; a name in other
// letters becomes the ASCII form the browser itself gives its hosts (IDNA, by the browser's own URL parser), so
// "bücher.de" is xn--bcher-kva.de.
function siteKey(name) {
  let key = strippedName(name);
  // Only a name beyond ASCII is converted: an ASCII one keeps its case, as the app keeps it.
  if (!/[^\x00-\x7f]/.test(key)) return key;
  // The full stops IDNA reads as dots (ideographic, fullwidth, halfwidth) are dots first, so that one written in
  // front or behind ("bücher.de。") is dropped like a dot, as the app drops it.
  key = strippedName(key.replace(/[\u3002\uff0e\uff61]/g, "."));
  // A name the parser would read as more than a host ("a/b.ü", "ü@x.de") is no site.
  if (/[/\\?#@:%\s]/.test(key)) return "";
  try {
    return new URL("http://" + key + "/").hostname.replace(/\.+$/, "");
  } catch (e) {
    return "";
  }
}

function steeredHost(url) {
  if (!steering.domains.size || typeof url !== "string") return null;
  if (steering.landingPrefix && url.startsWith(steering.landingPrefix)) return null;
  let host;
  try {
    const parsed = new URL(url);
    if (parsed.protocol !== "http:" && parsed.protocol !== "https:") return null;
    host = siteKey(parsed.hostname);
  } catch (e) {
    return null;
  }
  for (let d = host; ; ) {
    if (steering.domains.has(d)) return host;
    const dot = d.indexOf(".");
    if (dot < 0) return null;
    d = d.slice(dot + 1);
  }
}

function escapeRegex(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

// Session rules of the browser's own request filter, in both families: the browser applies them itself, before a
// request leaves, without waiting on this worker (which may be busy, or suspended by the browser) for each one. Sites
// go in domain lists only, which match a site and its subdomains, never a pattern that a browser may find too
// large. Each name is listed with a trailing dot too: Firefox reads "youtube.com." as a host of its own.
function sitePairs(sites, firstId) {
  const result = [];
  for (let i = 0; i < sites.length; i += SITES_PER_RULE) {
    const part = sites.slice(i, i + SITES_PER_RULE);
    // An address (127.0.0.1) has no such second spelling, and Firefox refuses one.
    const spellings = (d) => (/^[0-9.]+$/.test(d) ? [d] : [d, d + "."]);
    const condition = { requestDomains: part.flatMap(spellings), resourceTypes: ["main_frame"] };
    const id = firstId + 2 * (i / SITES_PER_RULE);
    result.push({ id, priority: 1, action: { type: "redirect", redirect: { url: steering.landing } }, condition });
    // A page loaded where no tab shows it (Firefox renders the new-tab page's top sites so in the background) has no
    // tab to send on and no visit to count: it is not loaded at all. At one priority a block wins over a redirect.
    result.push({ id: id + 1, priority: 1, action: { type: "block" }, condition: { ...condition, tabIds: [-1] } });
  }
  return result;
}

// The landing page is never steered, even where its own host is blocked: a plain prefix where the address allows
// one, else a pattern the browser must first say it takes.
async function landingRule() {
  const prefix = steering.landingPrefix;
  if (!prefix) return null;
  const rule = { id: LANDING_RULE, priority: 2, action: { type: "allow" } };
  if (!/[*^|]/.test(prefix)) return { ...rule, condition: { urlFilter: "|" + prefix, resourceTypes: ["main_frame"] } };
  const regexFilter = "^" + escapeRegex(prefix);
  const dnr = api.declarativeNetRequest;
  if (dnr.isRegexSupported) {
    try {
      const answer = await dnr.isRegexSupported({ regex: regexFilter });
      if (answer && answer.isSupported === false) {
        warnOnce(prefix, "the landing page's address is too complex for the browser's rules");
        return null;
      }
    } catch (e) {
      // An older browser without the check: offered as it is.
    }
  }
  return { ...rule, condition: { regexFilter, resourceTypes: ["main_frame"] } };
}

// Installs the whole set in one call, so no request slips through between the old rules and the new. Should the
// browser refuse it all the same, each part goes in on its own, halved down to the one site it will not take, which
// is left out and named once: no site ever takes the others' rules with it.
async function installRules(sites) {
  const dnr = api.declarativeNetRequest;
  const limit = dnr.MAX_NUMBER_OF_SESSION_RULES || 5000;
  const landing = sites.length ? await landingRule() : null;
  let pairs = sitePairs(sites, LANDING_RULE + 1);
  if (pairs.length + 1 > limit) {
    const kept = Math.floor((limit - 1) / 2) * SITES_PER_RULE;
    for (const d of sites.slice(kept)) warnOnce(d, "more sites than the browser takes rules for");
    pairs = sitePairs(sites.slice(0, kept), LANDING_RULE + 1);
  }
  const rules = landing ? [landing, ...pairs] : pairs;
  const removeRuleIds = [...new Set([...RULE_IDS, ...installedIds])];
  try {
    await dnr.updateSessionRules({ removeRuleIds, addRules: rules });
    installedIds = rules.map((r) => r.id);
    return;
  } catch (e) {
    console.warn("Halvane: the browser refused the blocking rules, adding them part by part: " + e);
  }
  installedIds = [];
  await dnr.updateSessionRules({ removeRuleIds, addRules: [] }).catch(() => {});
  let nextId = RULE_IDS.length + 1;
  const add = async (addRules) => {
    try {
      await dnr.updateSessionRules({ removeRuleIds: [], addRules });
      installedIds.push(...addRules.map((r) => r.id));
      return true;
    } catch (e) {
      return false;
    }
  };
  if (landing && !(await add([landing]))) warnOnce(steering.landingPrefix, "the browser refused the landing page's rule");
  const addPart = async (part) => {
    const pair = sitePairs(part, nextId);
    nextId += 2;
    if (await add(pair)) return;
    if (part.length === 1) {
      warnOnce(part[0], "the browser refused its rule");
      return;
    }
    const half = Math.ceil(part.length / 2);
    await addPart(part.slice(0, half));
    await addPart(part.slice(half));
  };
  for (let i = 0; i < sites.length; i += SITES_PER_RULE) await addPart(sites.slice(i, i + SITES_PER_RULE));
}

async function setSteering(domains, landing) {
  const sites = [];
  for (const d of domains) {
    const key = siteKey(d);
    if (key && !sites.includes(key)) sites.push(key);
  }
  steering = {
    domains: new Set(sites),
    landing,
    landingPrefix: landing.split("?")[0],
    since: Infinity,
  };
  const taken = steering;
  // One install at a time, in the order asked: two at once would each clear only what it knew of.
  if (api.declarativeNetRequest) {
    const done = installing.then(() => installRules(sites));
    installing = done.catch(() => {});
    await done;
  }
  if (steering === taken) steering.since = Date.now();
}

// Whether the browser's rules take a navigation to this address that began then: only one begun after they were in
// place. One begun before (told late) is the app's to steer.
function steers(url, at) {
  return steeredHost(url) !== null && at >= steering.since;
}

// A name the browser's domain lists take once it is a site key: lower-case letters, digits, hyphens and dots
// (punycode for other scripts, which may come in either spelling), each label 1 to 63 long. "*." and "." in front,
// and dots behind, are how users write a site.
function isDomain(value) {
  if (typeof value !== "string" || value.length === 0 || value.length > 253) return false;
  const key = siteKey(value);
  return key.length > 0 && key.split(".").every((label) => /^[a-z0-9-]{1,63}$/.test(label));
}

async function state() {
  // Pop-up windows too: a blocked site in one is steered like any other. The front window (the one the tab limit
  // holds) is always a normal one.
  const windows = await api.windows.getAll({ populate: true, windowTypes: ["normal", "popup"] });
  let front = -1;
  try {
    front = (await api.windows.getLastFocused({ windowTypes: ["normal"] })).id;
  } catch (e) {
    front = -1;
  }
  const listed = windows.map((w) => ({
    id: w.id,
    focused: w.focused,
    tabs: (w.tabs || []).map((t) => {
      const url = tabUrl(t);
      return { id: t.id, url, visit: visitOf(t.id, url) };
    }),
  }));
  fitToBudget(listed);
  return { front, windows: listed };
}

function isId(value) {
  return Number.isInteger(value) && value >= 0;
}

function isWebUrl(value) {
  if (typeof value !== "string" || value.length > 8192) return false;
  try {
    const url = new URL(value);
    return url.protocol === "https:" || url.protocol === "http:";
  } catch (e) {
    return false;
  }
}

// Exactly four commands; anything else is answered with an error and otherwise ignored.
async function run(command) {
  switch (command.cmd) {
    case "state":
      return { state: await state() };
    case "navigate":
      if (!isId(command.tabId) || !isWebUrl(command.url)) throw new Error("bad navigate");
      await api.tabs.update(command.tabId, { url: command.url });
      return {};
    case "steer":
      if (
        !Array.isArray(command.domains) ||
        command.domains.length > MAX_DOMAINS ||
        !(command.domains.length === 0 || isWebUrl(command.landing))
      )
        throw new Error("bad steer");
      // Names a browser can never show (upper case, a label too long or empty) match no tab, so they need no rule;
      // each is named once.
      for (const d of command.domains) if (!isDomain(d)) warnOnce(String(d).slice(0, 300), "not a domain name");
      await setSteering(command.domains.filter(isDomain), command.domains.length ? command.landing : "");
      return {};
    case "close":
      if (!Array.isArray(command.tabIds) || command.tabIds.length > 1000 || !command.tabIds.every(isId))
        throw new Error("bad close");
      await api.tabs.remove(command.tabIds);
      return {};
    default:
      throw new Error("unknown command");
  }
}

async function onCommand(command) {
  if (typeof command !== "object" || command === null || !isId(command.id)) return;
  try {
    post({ id: command.id, ok: true, ...(await run(command)) });
  } catch (e) {
    post({ id: command.id, ok: false, error: String(e && e.message ? e.message : e).slice(0, 200) });
  }
}

function changed() {
  post({ event: "changed" });
}

// One address of one tab; `steered` says the browser itself is already taking the tab to the landing page, so the
// app only counts the visit. A steered visit is told once: the app keeps only each tab's latest visit, so a late
// second word of an earlier one would count it again.
function report(tabId, url, visit, steered) {
  if (steered) {
    const known = (visits.get(tabId) || []).find((v) => v.id === visit);
    if (known && known.toldSteered) return;
    if (known) known.toldSteered = true;
  }
  const tab = { id: tabId, url: shortUrl(url), visit };
  post(steered ? { event: "url", tab, steered: true } : { event: "url", tab });
}

api.tabs.onUpdated.addListener((tabId, change, tab) => {
  if (change.url === undefined) return;
  const url = change.url;
  post({
    event: "url",
    tab: { id: tabId, windowId: tab.windowId, index: tab.index, url: shortUrl(url), visit: visitOf(tabId, url) },
  });
});
// The start of a top-level navigation tells the address before any of the page loads. A navigation whose request
// came first began then: the browser's rules judged it at its request.
api.webNavigation.onBeforeNavigate.addListener((details) => {
  if (details.frameId !== 0 || details.tabId < 0) return;
  const visit = navigationStarts(details.tabId, details.url, details.timeStamp ?? Date.now());
  report(details.tabId, details.url, visit.id, steers(details.url, visit.since));
});
if (api.webRequest) {
  const topLevel = { urls: ["http://*/*", "https://*/*"], types: ["main_frame"] };
  // Only heard, never waited on: the request goes ahead at once.
  api.webRequest.onBeforeRequest.addListener((details) => {
    if (details.tabId < 0) return;
    requestOf(details.tabId, details.url, details.requestId, details.timeStamp ?? Date.now());
  }, topLevel);
  // A server redirect (a link shortener, a search result, a mail's tracking link) is the same visit going on to
  // another address, which the browser's rules judge before it is asked for.
  api.webRequest.onBeforeRedirect.addListener((details) => {
    if (details.tabId < 0 || !details.redirectUrl) return;
    const at = details.timeStamp ?? Date.now();
    // A browser that numbers no requests: each redirect is a request of its own.
    const visit = requestOf(details.tabId, details.url, details.requestId ?? Symbol(), at);
    if (steering.landingPrefix && details.redirectUrl.startsWith(steering.landingPrefix)) {
      // The browser's own rules took the visit to the landing page. A busy browser may never tell that
      // navigation's start (Firefox drops some), so the visit is told from here too, once.
      if (steeredHost(details.url) !== null) report(details.tabId, details.url, visit.id, true);
      return;
    }
    visit.urls.add(details.redirectUrl);
    report(details.tabId, details.redirectUrl, visit.id, steers(details.redirectUrl, at));
  }, topLevel);
}
api.tabs.onRemoved.addListener((tabId) => visits.delete(tabId));
api.tabs.onCreated.addListener(changed);
api.tabs.onRemoved.addListener(changed);
api.tabs.onMoved.addListener(changed);
api.tabs.onAttached.addListener(changed);
api.tabs.onDetached.addListener(changed);
api.windows.onCreated.addListener(changed);
api.windows.onRemoved.addListener(changed);
api.windows.onFocusChanged.addListener((windowId) => {
  if (windowId === api.windows.WINDOW_ID_NONE) return;
  post({ event: "focus", windowId });
});

// A stopped worker starts again on the alarm and connects; so does every start of the browser.
api.alarms.create(WAKE_ALARM, { periodInMinutes: 0.5 });
api.alarms.onAlarm.addListener(connect);
api.runtime.onStartup.addListener(connect);
api.runtime.onInstalled.addListener(connect);
connect();
