/*
 * Root widget of the main window. It owns the dock flow, an optional local analyser and the
 * surface model, and stacks a header, a divider and a dismissable session notice above one screen,
 * which it swaps whenever the flow signals a new one. Each screen is built fresh by buildScreen
 * with lambdas that call back into the flow; the old screen is hidden and deleted later. Frame
 * changes from the flow set the header's visibility and either a fixed size or a fixed width with
 * free height, and sizeHint then adds up the visible parts, capped by the available screen height.
 */
#include "ui/dock/dock_app_view.h"

#include "backend/ai_task_analyzer.h"
#include "backend/auth_manager.h"
#include "session/dive_manager.h"
#include "session/saved_sessions_store.h"
#include "session/website_grouping_store.h"
#include "ui/account/auth_view.h"
#include "ui/common/card.h"
#include "ui/common/divider.h"
#include "ui/common/kit_button.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/text_link.h"
#include "ui/common/theme.h"
#include "ui/common/wrapping_label.h"
#include "ui/custom_session/custom_session_view.h"
#include "ui/dock/dock_analyzing_view.h"
#include "ui/dock/dock_approval_view.h"
#include "ui/dock/dock_dive_start_view.h"
#include "ui/dock/dock_header_view.h"
#include "ui/dock/dock_session_summary_view.h"
#include "ui/dock/dock_setup_placeholder_view.h"
#include "ui/dock/dock_surface_model.h"
#include "ui/dock/dock_surface_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace halvane {

DockAppView::DockAppView(Dependencies dependencies, QWidget *parent)
    : QWidget(parent), m_deps(std::move(dependencies)) {
    // With no analyser supplied, one is made that is bound to the auth manager and wrapped as the
    // flow's analyse function; m_analyzer is declared before m_flow, so it is destroyed after the
    // flow that calls it.
    if (!m_deps.analyze) {
        m_analyzer = std::make_unique<AITaskAnalyzer>(m_deps.auth);
        m_deps.analyze = DockFlow::analyzerFunction(*m_analyzer);
    }
    m_flow = std::make_unique<DockFlow>(DockFlow::Dependencies{m_deps.engine, m_deps.permissions, m_deps.history,
                                                               m_deps.auth, m_deps.installedApps, m_deps.alwaysAllowed,
                                                               m_deps.analyze});
    m_surfaceModel = std::make_unique<DockSurfaceModel>(m_deps.history, m_deps.savedSessions);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header and divider exist before any screen, because applyFrame, reached from showScreen
    // below, toggles both.
    m_header = new DockHeaderView(m_deps.openSettings, this);
    m_header->setObjectName(QStringLiteral("header"));
    m_divider = new Divider(Qt::Horizontal, this);
    column->addWidget(m_header);
    column->addWidget(m_divider);
    // Added before any screen, so every screen that showScreen appends later sits below the
    // header, divider and notice.
    m_notice = buildSessionNotice();
    column->addWidget(m_notice);
    connect(&m_deps.auth, &AuthManager::sessionForThisRunNoticeChanged, this, &DockAppView::refreshSessionNotice);

    connect(m_flow.get(), &DockFlow::screenChanged, this, &DockAppView::showScreen);
    connect(m_flow.get(), &DockFlow::frameChanged, this, &DockAppView::applyFrame);
    // The first screen is shown during construction instead of waiting for a screenChanged signal
    // from the flow.
    showScreen(m_flow->screen());
    refreshSessionNotice();
}

QWidget *DockAppView::buildSessionNotice() {
    auto *holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("sessionNotice"));
    auto *margins = new QVBoxLayout(holder);
    margins->setContentsMargins(theme::standardPadding, 10, theme::standardPadding, 0);
    auto *card = new Card(theme::withAlpha(theme::orange(this), 0.12), 10, holder);
    card->setStroke(theme::withAlpha(theme::orange(this), 0.35));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 6, 8);
    row->setSpacing(theme::standardSpacing);
    row->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), theme::orange(this),
                                  theme::pixelSize(theme::TextStyle::subheadline), card),
                   0, Qt::AlignTop);
    auto *text = new WrappingLabel(AuthManager::sessionForThisRunNotice, theme::TextStyle::subheadline, card);
    // Preferred width is the window width less the panel's side padding, the card's 12 and 6 side
    // margins, the two row spacings, and a further 24 and 16 pixels.
    text->setPreferredWidth(DockFlow::windowWidth - 2 * theme::standardPadding - 12 - 6 - 2 * theme::standardSpacing -
                            24 - 16);
    row->addWidget(text, 1);
    auto *dismiss = new KitButton(QString(), ButtonStyle::plain, card);
    dismiss->setObjectName(QStringLiteral("sessionNoticeDismiss"));
    dismiss->setSymbol(QStringLiteral("xmark"));
    dismiss->setContentColor(theme::secondary(this));
    dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    row->addWidget(dismiss, 0, Qt::AlignTop);
    margins->addWidget(card);
    // Dismissing talks straight to the auth manager; the notice itself hides only through
    // refreshSessionNotice, which runs on sessionForThisRunNoticeChanged and on each frame change.
    connect(dismiss, &KitButton::clicked, &m_deps.auth, &AuthManager::acknowledgeSessionForThisRun);
    return holder;
}

void DockAppView::refreshSessionNotice() {
    // Only with the header: not behind the sign-in gate nor over the session builder.
    m_notice->setVisible(m_deps.auth.showsSessionForThisRunNotice() && m_flow->frame().showsHeader);
    // sizeHint counts the notice's height only while it is visible, so the window must be asked to
    // re-measure.
    updateGeometry();
}

DockAppView::~DockAppView() {
    // Screens hold references into the flow and the models: they go first.
    delete m_screen.data();
}

void DockAppView::setQuitAction(std::function<void()> quit) {
    m_quitAction = std::move(quit);
    m_header->setQuitAction(m_quitAction);
    // The footer exists only while a sign-in screen does; the QPointer is null before the first
    // one and after it is deleted.
    if (m_signInFooter)
        m_signInFooter->setVisible(static_cast<bool>(m_quitAction));
}

// Behind the sign-in gate there is no header: Settings and Quit sit at the bottom of the sign-in screen instead.
QWidget *DockAppView::buildSignInFooter() {
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("signInFooter"));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The sign-in screen is night water whatever the desktop's appearance.
    theme::applyAppearance(footer, theme::Appearance::dark);
    PlainButton *settings = TextLink::create(QStringLiteral("Settings"), theme::secondary(footer), footer);
    settings->setObjectName(QStringLiteral("signInSettings"));
    connect(settings, &QAbstractButton::clicked, this, [this] {
        if (m_deps.openSettings)
            m_deps.openSettings();
    });
    row->addWidget(settings);
    row->addStretch(1);
    PlainButton *quit = TextLink::create(QStringLiteral("Quit"), theme::secondary(footer), footer);
    quit->setObjectName(QStringLiteral("signInQuit"));
    connect(quit, &QAbstractButton::clicked, this, [this] {
        if (m_quitAction)
            m_quitAction();
    });
    row->addWidget(quit);
    // Hidden until a quit action is set, since setQuitAction is what shows it.
    footer->setVisible(static_cast<bool>(m_quitAction));
    m_signInFooter = footer;
    return footer;
}

bool DockAppView::showsHeader() const {
    return !m_header->isHidden();
}

void DockAppView::showScreen(DockFlow::Screen screen) {
    if (m_screen) {
        // Focus leaving with the old screen would land on the next button and ring it.
        if (m_screen->isAncestorOf(QApplication::focusWidget()))
            setFocus(Qt::OtherFocusReason);
        m_screen->hide();
        // It may be the sender of the click that got us here.
        m_screen->deleteLater();
    }
    // Recorded before building so that shownScreen() and the screenShown signal agree with the
    // widget on show.
    m_shown = screen;
    m_screen = buildScreen(screen);
    m_screen->setParent(this);
    // Stretch factor 1 gives the screen all the height left below the header, divider and notice;
    // the cast relies on the QVBoxLayout made in the constructor.
    static_cast<QVBoxLayout *>(layout())->addWidget(m_screen, 1);
    // The frame is applied before the screen is shown, so the window already has the new size and
    // header state when the screen appears.
    applyFrame();
    m_screen->show();
    emit screenShown(screen);
}

QWidget *DockAppView::buildScreen(DockFlow::Screen screen) {
    using Screen = DockFlow::Screen;
    DockFlow &flow = *m_flow;
    switch (screen) {
    case Screen::signIn: {
        auto *view = new AuthView(m_deps.auth);
        view->setObjectName(QStringLiteral("signIn"));
        // A new footer is built for each sign-in screen and replaces the one tracked in
        // m_signInFooter.
        view->setFooter(buildSignInFooter());
        return view;
    }
    case Screen::permissions: {
        QWidget *view =
            m_deps.makeSetupScreen ? m_deps.makeSetupScreen() : new DockSetupPlaceholderView(m_deps.permissions);
        view->setObjectName(QStringLiteral("setup"));
        return view;
    }
    case Screen::customSession: {
        CustomSessionView::Host host;
        // These lambdas capture this; the destructor deletes the current screen before the flow
        // and models go.
        host.onAnalyze = [this](const DiveMode &mode, const QString &anchor, bool useAI) {
            m_flow->analyzeCustomSession(mode, anchor, useAI);
        };
        host.onCancel = [this] { m_flow->cancelCustomSession(); };
        // Initial values are read once, when the screen is built, and do not follow later changes
        // in the flow.
        host.initialAnchor = flow.anchor();
        host.initialDuration = flow.customSessionInitialDuration();
        SavedSessionsStore &saved = m_deps.savedSessions;
        auto *view = new CustomSessionView(
            host, CustomSessionView::Dependencies{m_deps.installedApps, m_deps.groupings,
                                                  [&saved](const DiveMode &mode) { return saved.append(mode); }});
        view->setObjectName(QStringLiteral("customSession"));
        view->appear();
        return view;
    }
    case Screen::summary: {
        // With no pending summary the view gets a default SessionSummary; the milestone is read
        // again on each pendingMilestoneChanged, and because the view is the connection's context,
        // the connection ends when the view is deleted.
        auto *view = new DockSessionSummaryView(m_deps.engine.pendingSessionSummary().value_or(SessionSummary{}),
                                                m_deps.engine.pendingMilestone(), [this] { m_flow->dismissSummary(); });
        view->setObjectName(QStringLiteral("summary"));
        connect(&m_deps.engine, &DiveManager::pendingMilestoneChanged, view,
                [this, view] { view->setMilestone(m_deps.engine.pendingMilestone()); });
        return view;
    }
    case Screen::activeDive: {
        auto *view = new DockActiveDiveView(m_deps.engine, m_deps.inDive);
        view->setObjectName(QStringLiteral("activeDive"));
        return view;
    }
    case Screen::analyzing: {
        auto *view = new DockAnalyzingView(flow.anchor(), m_deps.defaults);
        view->setObjectName(QStringLiteral("analyzing"));
        return view;
    }
    case Screen::approval: {
        // The approval screen needs a selected mode; it is copied here, and the start lambda below
        // uses this copy.
        const DiveMode mode = *flow.selectedMode();
        // Each list is a getter and setter pair onto the flow, so the approval view edits the
        // flow's own lists and always reads their current state.
        DockApprovalModel::Lists lists{{[this] { return m_flow->allowedApps(); },
                                        [this](const QList<InstalledApp> &apps) { m_flow->setAllowedApps(apps); }},
                                       {[this] { return m_flow->blockedApps(); },
                                        [this](const QList<InstalledApp> &apps) { m_flow->setBlockedApps(apps); }},
                                       {[this] { return m_flow->blockedDomains(); },
                                        [this](const QStringList &domains) { m_flow->setBlockedDomains(domains); }}};
        WebsiteGroupingStore &groupings = m_deps.groupings;
        auto *view = new DockApprovalView(
            mode, flow.approvalTask(), std::move(lists), flow.aiReasoning(), [this] { m_flow->backFromApproval(); },
            // The dive starts with the mode the screen was made with.
            [this, mode] { m_flow->startDive(mode); }, [&groupings] { return groupings.loadCustomGroupings(); });
        view->setObjectName(QStringLiteral("approval"));
        // Changes made through the flow, including those the view's own setters cause, make the
        // view reload from its bindings.
        connect(m_flow.get(), &DockFlow::appsChanged, view, &DockApprovalView::reload);
        connect(m_flow.get(), &DockFlow::blockedDomainsChanged, view, &DockApprovalView::reload);
        return view;
    }
    case Screen::diveStart: {
        // Anchor, pomodoro config and anchor focus are bound to the flow in the same way; only
        // anchor and config changes trigger a refresh below.
        DockDiveStartView::Bindings bindings{
            {[this] { return m_flow->anchor(); }, [this](const QString &text) { m_flow->setAnchor(text); }},
            {[this] { return m_flow->pomodoroConfig(); },
             [this](const PomodoroConfig &config) { m_flow->setPomodoroConfig(config); }},
            {[this] { return m_flow->isAnchorFocused(); },
             [this](bool focused) { m_flow->setAnchorFocused(focused); }}};
        auto *view = new DockDiveStartView(
            *flow.selectedMode(), std::move(bindings), [this] { m_flow->cancelDiveStart(); },
            [this] { m_flow->startAnalysis(); });
        view->setObjectName(QStringLiteral("diveStart"));
        connect(m_flow.get(), &DockFlow::anchorChanged, view, &DockDiveStartView::refreshFromBindings);
        connect(m_flow.get(), &DockFlow::pomodoroConfigChanged, view, &DockDiveStartView::refreshFromBindings);
        return view;
    }
    case Screen::surface: {
        // Choosing a mode, a history entry, a custom session or a saved session each hands off to
        // the flow, which answers with screenChanged.
        DockSurfaceView::Callbacks callbacks{[this](const DiveMode &mode) { m_flow->selectMode(mode); },
                                             [this](const TaskHistoryEntry &entry) { m_flow->loadFromHistory(entry); },
                                             [this] { m_flow->openCustomSession(); },
                                             [this](const DiveMode &mode) { m_flow->loadSavedSession(mode); }};
        auto *view = new DockSurfaceView(m_deps.engine, *m_surfaceModel, std::move(callbacks));
        view->setObjectName(QStringLiteral("surface"));
        return view;
    }
    }
    // Reached only for a value outside the cases above; it gives a blank widget.
    return new QWidget;
}

int DockAppView::screenCap() const {
    // Before the widget is placed on a screen it falls back to the primary screen, and with no
    // screen at all the cap is 900. Otherwise it is the available height less 80, never below the
    // sign-in height: 1000 available gives 920.
    const QScreen *screen = this->screen() ? this->screen() : QApplication::primaryScreen();
    return screen ? std::max(DockFlow::signInHeight, screen->availableGeometry().height() - 80) : 900;
}

void DockAppView::applyFrame() {
    const DockFlow::Frame frame = m_flow->frame();
    m_header->setVisible(frame.showsHeader);
    m_divider->setVisible(frame.showsHeader);
    refreshSessionNotice();
    // A frame with a height pins both dimensions; otherwise only the width is fixed and the height
    // limits are cleared so that sizeHint decides.
    if (frame.height) {
        setFixedSize(frame.width, *frame.height);
    } else {
        setFixedWidth(frame.width);
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    updateGeometry();
}

QSize DockAppView::sizeHint() const {
    const DockFlow::Frame frame = m_flow->frame();
    // Fixed-height frames answer at once, without measuring the children.
    if (frame.height)
        return {frame.width, *frame.height};
    int height = 0;
    if (frame.showsHeader)
        height += m_header->sizeHint().height() + 1;
    if (!m_notice->isHidden())
        height += m_notice->sizeHint().height();
    if (m_screen) {
        // A screen with height-for-width is measured at the frame width, so wrapped text is
        // measured at its real width.
        const int screenHeight =
            m_screen->hasHeightForWidth() ? m_screen->heightForWidth(frame.width) : m_screen->sizeHint().height();
        height += screenHeight;
    }
    // For example a 50-pixel header plus 1, a 60-pixel notice and a 900-pixel screen make 1011,
    // which a cap of 920 cuts to 920.
    return {frame.width, std::min(height, screenCap())};
}

QSize DockAppView::minimumSizeHint() const {
    // Minimum equals the hint, so layouts cannot shrink the window below its content, up to the
    // screen cap.
    return sizeHint();
}

void DockAppView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), theme::materialFill(theme::Material::window, theme::appearanceOf(this), false));
}

} // namespace halvane
