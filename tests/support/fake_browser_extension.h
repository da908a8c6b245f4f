#pragma once

#include "platform/browser_bridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <functional>

namespace halvane::test {

// One browser profile with our extension, as the bridge sees it through the host: it says hello with its caller,
// answers the app's commands when the test lets it (`answer()`), and tells of changes as the extension does. The
// test changes tabs behind the app's back with `windows` and then chooses which events the extension sends.
class FakeBrowserExtension final : public BrowserLink {
    Q_OBJECT
public:
    struct Tab {
        qint64 id;
        QString url;
    };
    struct Window {
        qint64 id;
        QList<Tab> tabs;
    };

    static QStringList chromiumCaller() {
        return {QStringLiteral("chrome-extension://%1/").arg(QLatin1String(BrowserBridge::kChromiumExtensionId))};
    }
    static QStringList firefoxCaller() {
        return {QStringLiteral("/home/u/.mozilla/native-messaging-hosts/com.halvane.browser_bridge.json"),
                QLatin1String(BrowserBridge::kFirefoxAddonId)};
    }

    QList<Window> windows;
    qint64 front = -1;
    // Every command received, in order, as compact JSON without its id; the steering commands apart.
    QStringList commands;
    QStringList steering;
    bool closedByApp = false;
    // The next state answers carry a tab id that is not a whole number.
    bool badState = false;
    // When set, a command it names an error for is answered with that error instead.
    std::function<QString(const QJsonObject &command)> refuse;

    void hello(const QStringList &caller) {
        QJsonArray c;
        for (const QString &a : caller)
            c.append(a);
        sendToApp(QJsonObject{{QStringLiteral("type"), QStringLiteral("hello")}, {QStringLiteral("caller"), c}});
    }

    // Answers every command received so far, in order.
    void answer() {
        const QList<QJsonObject> pending = std::exchange(m_pending, {});
        for (const QJsonObject &command : pending)
            run(command);
    }

    // The user (or a page) moved a tab to another address; the extension tells of it.
    void userNavigates(qint64 tabId, const QString &url, bool tell = true, qint64 visit = 0) {
        for (Window &w : windows)
            for (int i = 0; i < w.tabs.size(); ++i)
                if (w.tabs[i].id == tabId) {
                    w.tabs[i].url = url;
                    if (tell)
                        sendToApp(QJsonObject{{QStringLiteral("event"), QStringLiteral("url")},
                                              {QStringLiteral("tab"), QJsonObject{{QStringLiteral("id"), tabId},
                                                                                  {QStringLiteral("windowId"), w.id},
                                                                                  {QStringLiteral("index"), i},
                                                                                  {QStringLiteral("url"), url},
                                                                                  {QStringLiteral("visit"), visit}}}});
                }
    }
    // The browser's own rules steered a visit of this tab; the extension tells the app, which only counts it.
    void browserSteers(qint64 tabId, const QString &blockedUrl, qint64 visit, const QString &landing) {
        for (Window &w : windows)
            for (Tab &t : w.tabs)
                if (t.id == tabId)
                    t.url = landing;
        sendToApp(QJsonObject{{QStringLiteral("event"), QStringLiteral("url")},
                              {QStringLiteral("tab"), QJsonObject{{QStringLiteral("id"), tabId},
                                                                  {QStringLiteral("url"), blockedUrl},
                                                                  {QStringLiteral("visit"), visit}}},
                              {QStringLiteral("steered"), true}});
    }
    void userCloses(qint64 tabId) {
        for (Window &w : windows)
            w.tabs.removeIf([&](const Tab &t) { return t.id == tabId; });
    }
    void tellChanged() { sendToApp(QJsonObject{{QStringLiteral("event"), QStringLiteral("changed")}}); }
    void tellFocus(qint64 windowId) {
        front = windowId;
        sendToApp(
            QJsonObject{{QStringLiteral("event"), QStringLiteral("focus")}, {QStringLiteral("windowId"), windowId}});
    }
    void sendRaw(const QByteArray &line) { Q_EMIT lineReceived(line); }
    // The commands received so far are lost on the way: never answered.
    void loseCommands() { m_pending.clear(); }
    void disconnectFromApp() { Q_EMIT closed(); }

    QList<QStringList> urls() const {
        QList<QStringList> out;
        for (const Window &w : windows) {
            QStringList tabs;
            for (const Tab &t : w.tabs)
                tabs << t.url;
            out << tabs;
        }
        return out;
    }

    void sendLine(const QByteArray &line) override {
        const QJsonObject command = QJsonDocument::fromJson(line).object();
        QJsonObject shown = command;
        shown.remove(QStringLiteral("id"));
        (command.value(QStringLiteral("cmd")).toString() == QLatin1String("steer") ? steering : commands)
            << QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact));
        m_pending << command;
    }
    void close() override { closedByApp = true; }

private:
    void sendToApp(const QJsonObject &message) {
        Q_EMIT lineReceived(QJsonDocument(message).toJson(QJsonDocument::Compact));
    }

    void run(const QJsonObject &command) {
        const QJsonValue id = command.value(QStringLiteral("id"));
        const QString cmd = command.value(QStringLiteral("cmd")).toString();
        if (const QString error = refuse ? refuse(command) : QString(); !error.isEmpty()) {
            sendToApp({{QStringLiteral("id"), id}, {QStringLiteral("ok"), false}, {QStringLiteral("error"), error}});
            return;
        }
        QJsonObject reply{{QStringLiteral("id"), id}, {QStringLiteral("ok"), true}};
        if (cmd == QLatin1String("state")) {
            QJsonArray ws;
            for (const Window &w : windows) {
                QJsonArray tabs;
                for (const Tab &t : w.tabs)
                    tabs.append(
                        QJsonObject{{QStringLiteral("id"), badState ? QJsonValue(t.id + 0.5) : QJsonValue(t.id)},
                                    {QStringLiteral("url"), t.url}});
                ws.append(QJsonObject{{QStringLiteral("id"), w.id},
                                      {QStringLiteral("focused"), w.id == front},
                                      {QStringLiteral("tabs"), tabs}});
            }
            reply.insert(QStringLiteral("state"),
                         QJsonObject{{QStringLiteral("front"), front}, {QStringLiteral("windows"), ws}});
        } else if (cmd == QLatin1String("navigate")) {
            const qint64 tabId = command.value(QStringLiteral("tabId")).toInteger();
            bool found = false;
            for (Window &w : windows)
                for (Tab &t : w.tabs)
                    if (t.id == tabId) {
                        t.url = command.value(QStringLiteral("url")).toString();
                        found = true;
                    }
            if (!found)
                reply = {{QStringLiteral("id"), id},
                         {QStringLiteral("ok"), false},
                         {QStringLiteral("error"), QStringLiteral("No tab with id: %1.").arg(tabId)}};
        } else if (cmd == QLatin1String("close")) {
            for (const QJsonValue &tabId : command.value(QStringLiteral("tabIds")).toArray())
                userCloses(tabId.toInteger());
        }
        sendToApp(reply);
    }

    QList<QJsonObject> m_pending;
};

} // namespace halvane::test
