// Halvane's tab steering. It answers the Halvane app's commands and tells it when tabs change; it does nothing on its
// own and keeps no data. The app reaches it through the native-messaging host "com.halvane.browser_bridge".
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const HOST = "com.halvane.browser_bridge";
const WAKE_ALARM = "halvane-wake";

let port = null;

function post(message) {
  if (!port) return;
  try {
    port.postMessage(message);
  } catch (e) {
    port = null;
  }
}

function connect() {
  if (port) return;
  try {
    port = api.runtime.connectNative(HOST);
  } catch (e) {
    port = null;
    return;
  }
  port.onMessage.addListener(onCommand);
  port.onDisconnect.addListener(() => {
    port = null;
    // The host ended (or could not start): try again a little later; the alarm covers a stopped worker.
    setTimeout(connect, 5000);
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

async function state() {
  const windows = await api.windows.getAll({ populate: true, windowTypes: ["normal"] });
  let front = -1;
  try {
    front = (await api.windows.getLastFocused({ windowTypes: ["normal"] })).id;
  } catch (e) {
    front = -1;
  }
  const listed = windows.map((w) => ({
    id: w.id,
    focused: w.focused,
    tabs: (w.tabs || []).map((t) => ({ id: t.id, url: tabUrl(t) })),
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

// Exactly three commands; anything else is answered with an error and otherwise ignored.
async function run(command) {
  switch (command.cmd) {
    case "state":
      return { state: await state() };
    case "navigate":
      if (!isId(command.tabId) || !isWebUrl(command.url)) throw new Error("bad navigate");
      await api.tabs.update(command.tabId, { url: command.url });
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

api.tabs.onUpdated.addListener((tabId, change, tab) => {
  if (change.url === undefined) return;
  post({ event: "url", tab: { id: tabId, windowId: tab.windowId, index: tab.index, url: shortUrl(change.url) } });
});
// The start of a top-level navigation tells the address before any of the page loads, so a blocked site is left
// before it shows.
api.webNavigation.onBeforeNavigate.addListener((details) => {
  if (details.frameId !== 0 || details.tabId < 0) return;
  post({ event: "url", tab: { id: details.tabId, url: shortUrl(details.url) } });
});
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
