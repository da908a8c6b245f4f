// Windows as a 1280 × 800 screen shows them with the text 1.5 times as large (what QT_FONT_DPI=144 gives on the
// virtual desktop): each within the screen's free area, its middle scrolling and the button that ends it in sight.
#include "gallery.h"
#include "gallery_environment.h"

#include "session/always_allowed_apps.h"
#include "session/saved_sessions_store.h"
#include "session/session_task_storage.h"
#include "support/in_memory_checklist_files.h"
#include "support/settings_fixture.h"
#include "support/task_items.h"
#include "ui/common/floating_window.h"
#include "ui/common/screen_fit.h"
#include "ui/common/text_field.h"
#include "ui/common/window_fit.h"
#include "ui/in_dive/task_list_window_view.h"
#include "ui/quick_start/goal_field.h"
#include "ui/quick_start/quick_start_panel.h"
#include "ui/quick_start/quick_start_view.h"
#include "ui/settings/blocking_settings_view.h"
#include "ui/settings/settings_view.h"

#include <QVBoxLayout>

namespace {

using namespace halvane;
using gallery::Environment;

// A 1280 × 800 screen at the origin, handed to each window's WindowFit as its free area and to
// ScreenFit for the checklist.
const QRect screen(0, 0, 1280, 800);
// The desktop font at which the kit's text is 1.5 times as large (19.5 px at 96 dpi), as QT_FONT_DPI=144 makes it.
constexpr qreal largeText = 14.625;
// Every shot but the one with the blocking message takes these options; that one takes only the
// large font size.
const gallery::ShotOptions onDesktop{.light = false, .desktop = true, .margin = 24, .fontPoints = largeText};

// The id and category are Latin-1 literals, and the name is read as UTF-8.
InstalledApp app(const char *id, const char *name, const char *category) {
    return InstalledApp::make(QLatin1String(id), QString::fromUtf8(name), QLatin1String(category));
}

// Seven apps serve as the installed apps and again as the list the review result is applied
// against, so every id in that result is among them.
QList<InstalledApp> apps() {
    return {app("com.hnc.Discord", "Discord", "communication"), app("org.mozilla.firefox", "Firefox", "browser"),
            app("com.tinyspeck.slackmacgap", "Slack", "communication"),
            app("com.spotify.client", "Spotify", "entertainment"), app("org.gnome.Terminal", "Terminal", "coding"),
            app("org.gnome.TextEditor", "Text Editor", "writing"),
            app("com.microsoft.VSCode", "Visual Studio Code", "coding")};
}

// The three states of the quick start panel that the shots show.
enum class PanelState { manual, advanced, review };

// The services are stubs: the saved sessions come from a store on the environment's defaults, and
// analyze never calls its AnalysisDone. The review state therefore feeds a result in by hand
// rather than waiting for an analysis.
QWidget *panel(Environment &env, PanelState state) {
    auto &store = env.make<SavedSessionsStore>(env.defaults());
    QuickStartFlow::Services services;
    services.installedApps = [] { return apps(); };
    services.loadSavedSessions = [&store] { return store.load(); };
    services.ownAppId = QStringLiteral("halvane");
    services.isAlwaysAllowed = AlwaysAllowedApps::rule(env.defaults());
    services.analyze = [](const QString &, const QList<InstalledApp> &, QuickStartFlow::AnalysisDone) {};
    auto *window = new QuickStartPanel(env.engine(), services, [] {});
    // The free area is set before the view appears and fills, so the panel is fitted to the 1280 ×
    // 800 screen and not to the real one.
    WindowFit::of(window)->setAvailableArea(screen);
    QuickStartView &view = *window->view();
    view.appear();
    view.goalField()->setPlainText(QStringLiteral("Write the quarterly report"));
    QuickStartFlow &flow = view.flow();
    // Review: the session is started, and a result with four allowed apps, two blocked sites and
    // 50 as the suggested duration is applied as if an analysis had returned it.
    if (state == PanelState::review) {
        flow.startSession();
        AITaskAnalyzer::AnalysisResult result;
        result.allowedApps = {QStringLiteral("com.microsoft.VSCode"), QStringLiteral("org.gnome.Terminal"),
                              QStringLiteral("org.mozilla.firefox"), QStringLiteral("org.gnome.TextEditor")};
        result.blockedDomains = {QStringLiteral("reddit.com"), QStringLiteral("news.ycombinator.com")};
        result.suggestedDuration = 50;
        result.reasoning = QStringLiteral("Writing needs the editor and the browser for figures; chat waits.");
        flow.applyAnalysisResult(result, {}, apps());
    } else {
        // Manual and advanced both turn the AI off; advanced also opens the extra options.
        flow.setUseAI(false);
        if (state == PanelState::advanced)
            flow.setShowAdvancedOptions(true);
    }
    return window;
}

// Index 3 is the Blocking tab, the value settings_shots.cpp's Tab enum gives blocking.
QWidget *blockingWithMessage(Environment &env) {
    auto &fixture = env.make<test::SettingsFixture>(env.fixture());
    auto *view = new SettingsView(fixture.context());
    WindowFit::of(view)->setAvailableArea(screen);
    view->setCurrentIndex(3);
    // "com" typed into the site field and added: refused, with the message under the field.
    TextField *field = view->blocking()->domainField();
    // The text is inserted and Return is signalled by hand, so the site is added the way pressing
    // Return would add it.
    field->insert(QStringLiteral("com"));
    Q_EMIT field->returnPressed();
    return view;
}

// A quick dip is started first, so the checklist opens during a dive. The exporter gets in-memory
// files, the environment's clock and stub callbacks: one taking a URL returns true, one taking a
// string returns false, and one does nothing.
QWidget *checklist(Environment &env) {
    env.startDive(DiveMode::quickDip(), QStringLiteral("Write the quarterly report"));
    test::DiveEngineFixture &f = env.fixture();
    auto *view = new TaskListWindowView(
        {env.engine(), f.tasks, env.scheduler(),
         TaskExporter::Environment{env.make<test::InMemoryChecklistFiles>(), env.clock(),
                                   [](const QUrl &) { return true; }, [](const QString &) { return false; },
                                   [](const QString &) {}, {}}},
        {});
    // Nine tasks, one of them with a long title, so the list runs past its visible height and must
    // scroll.
    QList<TaskItem> tasks;
    for (const char *title : {"Outline the report", "Collect the sales figures from every region", "Draft the summary",
                              "Check the charts", "Send to Dana", "Book the review meeting", "Archive last year's",
                              "Answer the auditors", "Plan the next quarter"})
        tasks.append(test::task(QString::fromUtf8(title)));
    f.tasks.setTasks(tasks);
    // The layout has no margins, so the window ends up exactly the view's size once the view is
    // fixed to the scaled panel size fitted within the screen.
    auto *window = new FloatingWindow(theme::Material::inDive, 16);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    // As the checklist's window takes it: the panel at the text scale, within the screen.
    view->setFixedSize(ScreenFit::fitted(theme::scaled(TaskListWindowView::panelSize), screen, {}));
    // This runs after the view's size is fixed, so the window copies the fitted size and not the
    // view's unsized default.
    window->setFixedSize(view->size());
    return window;
}

// Five shots; the settings one is a window of its own, not placed on the desktop, and only takes
// the larger text.
const gallery::Registrar shots{
    {QStringLiteral("screen_fit_quick_start_manual"), [](Environment &env) { return panel(env, PanelState::manual); },
     onDesktop},
    {QStringLiteral("screen_fit_quick_start_advanced"),
     [](Environment &env) { return panel(env, PanelState::advanced); }, onDesktop},
    {QStringLiteral("screen_fit_quick_start_review"), [](Environment &env) { return panel(env, PanelState::review); },
     onDesktop},
    {QStringLiteral("screen_fit_settings_blocking_message"), blockingWithMessage, {.fontPoints = largeText}},
    {QStringLiteral("screen_fit_checklist"), checklist, onDesktop},
};

} // namespace
