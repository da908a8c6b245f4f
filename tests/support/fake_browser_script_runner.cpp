#include "support/fake_browser_script_runner.h"

#include <QRegularExpression>

namespace halvane::test {

class FakeBrowserScriptRunner::RunningBrowsers final : public Workspace {
public:
    explicit RunningBrowsers(FakeBrowserScriptRunner &model) : m_model(model) {}

    QList<RunningApp> runningApplications() override {
        QList<RunningApp> apps;
        RunningApp finder;
        finder.pid = 100;
        finder.bundleIdentifier = QStringLiteral("org.gnome.Nautilus");
        apps.append(finder);
        RunningApp nameless;
        nameless.pid = 101;
        apps.append(nameless);
        if (m_model.chrome.running) {
            RunningApp chrome;
            chrome.pid = 200;
            chrome.bundleIdentifier = QStringLiteral("com.google.Chrome");
            chrome.localizedName = QStringLiteral("Google Chrome");
            apps.append(chrome);
        }
        if (m_model.safari.running) {
            RunningApp safari;
            safari.pid = 300;
            safari.bundleIdentifier = QStringLiteral("com.apple.Safari");
            safari.localizedName = QStringLiteral("Safari");
            apps.append(safari);
        }
        return apps;
    }
    bool isTerminated(const RunningApp &) override { return false; }
    bool terminate(const RunningApp &) override { return false; }
    bool forceTerminate(const RunningApp &) override { return false; }
    qint32 currentProcessId() const override { return 1; }
    std::optional<QString> mainBundleIdentifier() const override { return QStringLiteral("com.halvane.focus"); }
    void beginWatchingLaunches() override {}
    void endWatchingLaunches() override {}

private:
    FakeBrowserScriptRunner &m_model;
};

namespace {

// The scripts as the browsers receive them; ⟨…⟩ marks an inserted value.
const char *const kC1 = R"(tell application "Google Chrome"
    if (count of windows) > 0 then
        return count of tabs of front window
    else
        return 0
    end if
end tell)";

const char *const kC2 = R"(tell application "Google Chrome"
    set urlList to {}
    if (count of windows) > 0 then
        repeat with t in tabs of front window
            set end of urlList to URL of t
        end repeat
    end if
    return urlList
end tell)";

const char *const kC3 = R"(tell application "Google Chrome"
    if (count of windows) > 0 then
        set tabCount to count of tabs of front window
        set tabsToClose to ⟨excess⟩
        repeat tabsToClose times
            if tabCount > ⟨limit⟩ then
                close last tab of front window
                set tabCount to tabCount - 1
            end if
        end repeat
    end if
end tell)";

const char *const kC4 = R"(tell application "Google Chrome"
    if (count of windows) > 0 then
        set tabCount to count of tabs of front window
        if ⟨N⟩ <= tabCount then
            set URL of tab ⟨N⟩ of front window to "⟨landing⟩"
        end if
    end if
end tell)";

const char *const kS1 = R"(tell application "Safari"
    set urlList to {}
    if (count of windows) > 0 then
        repeat with w in windows
            repeat with t in tabs of w
                set end of urlList to URL of t
            end repeat
        end repeat
    end if
    return urlList
end tell)";

const char *const kS2 = R"(tell application "Safari"
    if (count of windows) > 0 then
        repeat with w in windows
            repeat with t in tabs of w
                if URL of t is "⟨url⟩" then
                    set URL of t to "⟨landing⟩"
                    return true
                end if
            end repeat
        end repeat
    end if
    return false
end tell)";

QRegularExpression pattern(const char *templateText) {
    QString re = QRegularExpression::escape(QString::fromUtf8(templateText));
    const auto placeholder = [](const char *name) { return QRegularExpression::escape(QString::fromUtf8(name)); };
    re.replace(placeholder("⟨excess⟩"), QStringLiteral("(?<excess>-?\\d+)"));
    re.replace(placeholder("⟨limit⟩"), QStringLiteral("(?<limit>-?\\d+)"));
    re.replace(re.indexOf(placeholder("⟨N⟩")), placeholder("⟨N⟩").size(), QStringLiteral("(?<n>-?\\d+)"));
    re.replace(placeholder("⟨N⟩"), QStringLiteral("\\k<n>"));
    // A string literal's contents: no bare quote or backslash, escapes allowed.
    re.replace(placeholder("⟨landing⟩"), QStringLiteral("(?<landing>(?:[^\"\\\\]|\\\\.)*)"));
    re.replace(placeholder("⟨url⟩"), QStringLiteral("(?<url>(?:[^\"\\\\]|\\\\.)*)"));
    return QRegularExpression(QStringLiteral("\\A") + re + QStringLiteral("\\z"));
}

QString unescapeLiteral(const QString &contents) {
    QString out;
    for (qsizetype i = 0; i < contents.size(); ++i) {
        if (contents[i] == QLatin1Char('\\') && i + 1 < contents.size())
            ++i;
        out.append(contents[i]);
    }
    return out;
}

QList<ScriptValue> texts(const QStringList &list) {
    QList<ScriptValue> values;
    for (const QString &s : list)
        values.append(ScriptValue::fromText(s));
    return values;
}

} // namespace

FakeBrowserScriptRunner::FakeBrowserScriptRunner() : m_workspace(std::make_unique<RunningBrowsers>(*this)) {}

FakeBrowserScriptRunner::~FakeBrowserScriptRunner() = default;

Workspace &FakeBrowserScriptRunner::workspace() {
    return *m_workspace;
}

ScriptOutcome FakeBrowserScriptRunner::run(const QString &source) {
    QString name = QStringLiteral("?");
    const ScriptOutcome outcome = answer(source, name);
    scripts.append(source);
    scriptNames.append(name);
    if (name == QLatin1String("?"))
        unknownScripts.append(source);
    return outcome;
}

ScriptOutcome FakeBrowserScriptRunner::answer(const QString &source, QString &name) {
    static const QRegularExpression c1 = pattern(kC1), c2 = pattern(kC2), c3 = pattern(kC3), c4 = pattern(kC4),
                                    s1 = pattern(kS1), s2 = pattern(kS2);
    QRegularExpressionMatch m;
    Browser *browser = nullptr;
    for (const auto &[re, label, target] :
         {std::tuple{&c1, "C1", &chrome}, std::tuple{&c2, "C2", &chrome}, std::tuple{&c3, "C3", &chrome},
          std::tuple{&c4, "C4", &chrome}, std::tuple{&s1, "S1", &safari}, std::tuple{&s2, "S2", &safari}}) {
        m = re->match(source);
        if (m.hasMatch()) {
            name = QString::fromLatin1(label);
            browser = target;
            break;
        }
    }
    if (intercept) {
        if (std::optional<ScriptOutcome> given = intercept(source))
            return *given;
    }
    if (!browser)
        return ScriptOutcome::failure(-2741, QStringLiteral("Expected end of line but found identifier."));
    if (!browser->running)
        return notRunning();
    if (browser->failure)
        return *browser->failure;

    QList<QStringList> &windows = browser->windows;
    if (name == QLatin1String("C1"))
        return ScriptOutcome::success(ScriptValue::fromInteger(windows.isEmpty() ? 0 : windows.front().size()));
    if (name == QLatin1String("C2"))
        return ScriptOutcome::success(
            ScriptValue::fromList(windows.isEmpty() ? QList<ScriptValue>{} : texts(windows.front())));
    if (name == QLatin1String("C3")) {
        if (windows.isEmpty())
            return ScriptOutcome::success();
        qint64 tabCount = windows.front().size();
        const qint64 limit = m.captured(QStringLiteral("limit")).toLongLong();
        for (qint64 i = 0; i < m.captured(QStringLiteral("excess")).toLongLong(); ++i) {
            if (tabCount > limit) {
                windows.front().removeLast();
                --tabCount;
                // Closing a window's last tab closes the window.
                if (windows.front().isEmpty()) {
                    windows.removeFirst();
                    break;
                }
            }
        }
        return ScriptOutcome::success();
    }
    if (name == QLatin1String("C4")) {
        if (windows.isEmpty())
            return ScriptOutcome::success();
        const qint64 n = m.captured(QStringLiteral("n")).toLongLong();
        if (n <= windows.front().size()) {
            if (n < 1)
                return ScriptOutcome::failure(-1719, QStringLiteral("Invalid index."));
            windows.front()[n - 1] = unescapeLiteral(m.captured(QStringLiteral("landing")));
        }
        return ScriptOutcome::success();
    }
    if (name == QLatin1String("S1")) {
        QStringList all;
        for (const QStringList &w : windows)
            all += w;
        return ScriptOutcome::success(ScriptValue::fromList(texts(all)));
    }
    // S2
    const QString url = unescapeLiteral(m.captured(QStringLiteral("url")));
    for (QStringList &w : windows) {
        for (QString &tab : w) {
            if (tab == url) {
                tab = unescapeLiteral(m.captured(QStringLiteral("landing")));
                return ScriptOutcome::success(ScriptValue::fromBool(true));
            }
        }
    }
    return ScriptOutcome::success(ScriptValue::fromBool(false));
}

} // namespace halvane::test
