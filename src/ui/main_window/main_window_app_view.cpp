/*
 * Hosts the main window's content: a header with its divider, an optional session notice card, and
 * one screen at a time beneath them. A MainWindowFlow decides the screen and the frame; its
 * screenChanged signal makes showScreen discard the old screen and build a new one in buildScreen,
 * whose views call back into the flow, and frameChanged makes applyFrame resize the view. Frame
 * sizes are scaled to the text size and capped to the available screen height. The header can be
 * pinned at an offset, and an event filter moves it back there whenever the layout repositions it.
 */
#include "ui/main_window/main_window_app_view.h"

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
#include "ui/main_window/main_window_analyzing_view.h"
#include "ui/main_window/main_window_approval_view.h"
#include "ui/main_window/main_window_dive_start_view.h"
#include "ui/main_window/main_window_header_view.h"
#include "ui/main_window/main_window_session_summary_view.h"
#include "ui/main_window/main_window_setup_placeholder_view.h"
#include "ui/main_window/main_window_surface_model.h"
#include "ui/main_window/main_window_surface_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace halvane {

MainWindowAppView::MainWindowAppView(Dependencies dependencies, QWidget *parent)
    : QWidget(parent), m_deps(std::move(dependencies)) {
    // With no injected analysis function the view creates its own AITaskAnalyzer and wraps it; the
    // analyzer is kept in m_analyzer for the lifetime of the view.
    if (!m_deps.analyze) {
        m_analyzer = std::make_unique<AITaskAnalyzer>(m_deps.auth);
        m_deps.analyze = MainWindowFlow::analyzerFunction(*m_analyzer);
    }
    // The flow is built after analyze is filled in, so it always receives an analysis function.
    m_flow = std::make_unique<MainWindowFlow>(MainWindowFlow::Dependencies{m_deps.engine, m_deps.permissions, m_deps.history,
                                                               m_deps.auth, m_deps.installedApps,
                                                               m_deps.isAlwaysAllowed, m_deps.analyze});
    m_surfaceModel = std::make_unique<MainWindowSurfaceModel>(m_deps.history, m_deps.savedSessions);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new MainWindowHeaderView(m_deps.openSettings, this);
    m_header->setObjectName(QStringLiteral("header"));
    m_divider = new Divider(Qt::Horizontal, this);
    column->addWidget(m_header);
    column->addWidget(m_divider);
    // The layout puts them back at the top whenever it runs: they are moved to the pinned place again.
    m_header->installEventFilter(this);
    m_divider->installEventFilter(this);
    // The notice sits between the divider and the screen, which showScreen appends later.
    m_notice = buildSessionNotice();
    column->addWidget(m_notice);
    connect(&m_deps.auth, &AuthManager::sessionForThisRunNoticeChanged, this, &MainWindowAppView::refreshSessionNotice);

    connect(m_flow.get(), &MainWindowFlow::screenChanged, this, &MainWindowAppView::showScreen);
    connect(m_flow.get(), &MainWindowFlow::frameChanged, this, &MainWindowAppView::applyFrame);
    // No signal fires for the flow's starting screen, so it is built directly here.
    showScreen(m_flow->screen());
    refreshSessionNotice();
}

QWidget *MainWindowAppView::buildSessionNotice() {
    auto *holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("sessionNotice"));
    auto *margins = new QVBoxLayout(holder);
    margins->setContentsMargins(theme::standardPadding, 10, theme::standardPadding, 0);
    // The fill is computed from the card each time, and the stroke is reset whenever the
    // appearance changes, so both follow light and dark.
    auto *card = new Card([](const QWidget *card) { return theme::withAlpha(theme::orange(card), 0.12); }, 10, holder);
    theme::followAppearance(card, [card] { card->setStroke(theme::withAlpha(theme::orange(card), 0.35)); });
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 6, 8);
    row->setSpacing(theme::standardSpacing);
    row->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), theme::SystemColor::orange,
                                  theme::pixelSize(theme::TextStyle::subheadline), card),
                   0, Qt::AlignTop);
    auto *text = new WrappingLabel(AuthManager::sessionForThisRunNotice, theme::TextStyle::subheadline, card);
    // The width is derived from the fixed window width rather than from the card's current size,
    // taking off the outer padding, the row's margins and spacing, and further fixed amounts.
    text->setPreferredWidth(MainWindowFlow::windowWidth - 2 * theme::standardPadding - 12 - 6 - 2 * theme::standardSpacing -
                            24 - 16);
    row->addWidget(text, 1);
    auto *dismiss = new KitButton(QString(), ButtonStyle::plain, card);
    dismiss->setObjectName(QStringLiteral("sessionNoticeDismiss"));
    dismiss->setSymbol(QStringLiteral("xmark"));
    dismiss->setContentColor(theme::Hierarchy::secondary);
    dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    row->addWidget(dismiss, 0, Qt::AlignTop);
    margins->addWidget(card);
    // Dismissing goes straight to the auth manager; its notice-changed signal then runs
    // refreshSessionNotice, which hides the card.
    connect(dismiss, &KitButton::clicked, &m_deps.auth, &AuthManager::acknowledgeSessionForThisRun);
    return holder;
}

void MainWindowAppView::refreshSessionNotice() {
    // Only with the header: not behind the sign-in gate nor over the session builder.
    m_notice->setVisible(m_deps.auth.showsSessionForThisRunNotice() && m_flow->frame().showsHeader &&
                         m_flow->screen() != MainWindowFlow::Screen::customSession);
    // The notice showing or hiding changes this view's height when no fixed frame height applies.
    updateGeometry();
}

MainWindowAppView::~MainWindowAppView() {
    // Screens hold references into the flow and the models: they go first.
    delete m_screen.data();
}

void MainWindowAppView::setQuitAction(std::function<void()> quit) {
    m_quitAction = std::move(quit);
    m_header->setQuitAction(m_quitAction);
    // The footer exists only once a sign-in screen has built it; it shows only when a quit action
    // is set.
    if (m_signInFooter)
        m_signInFooter->setVisible(static_cast<bool>(m_quitAction));
}

// Behind the sign-in gate there is no header: Settings and Quit sit at the bottom of the sign-in screen instead.
QWidget *MainWindowAppView::buildSignInFooter() {
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("signInFooter"));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The sign-in screen is night water whatever the desktop's appearance.
    theme::applyAppearance(footer, theme::Appearance::dark);
    PlainButton *settings = TextLink::create(QStringLiteral("Settings"), theme::Hierarchy::secondary, footer);
    settings->setObjectName(QStringLiteral("signInSettings"));
    connect(settings, &QAbstractButton::clicked, this, [this] {
        if (m_deps.openSettings)
            m_deps.openSettings();
    });
    row->addWidget(settings);
    row->addStretch(1);
    PlainButton *quit = TextLink::create(QStringLiteral("Quit"), theme::Hierarchy::secondary, footer);
    quit->setObjectName(QStringLiteral("signInQuit"));
    connect(quit, &QAbstractButton::clicked, this, [this] {
        if (m_quitAction)
            m_quitAction();
    });
    row->addWidget(quit);
    // Hidden until setQuitAction supplies a quit action, since the Quit link would do nothing
    // without one.
    footer->setVisible(static_cast<bool>(m_quitAction));
    m_signInFooter = footer;
    return footer;
}

bool MainWindowAppView::showsHeader() const {
    return !m_header->isHidden();
}

void MainWindowAppView::showScreen(MainWindowFlow::Screen screen) {
    if (m_screen) {
        // Focus leaving with the old screen would land on the next button and ring it.
        if (m_screen->isAncestorOf(QApplication::focusWidget()))
            setFocus(Qt::OtherFocusReason);
        m_screen->hide();
        // It may be the sender of the click that got us here.
        m_screen->deleteLater();
    }
    m_shown = screen;
    m_screen = buildScreen(screen);
    m_screen->setParent(this);
    // The new screen goes after the notice with stretch 1, taking the remaining height.
    static_cast<QVBoxLayout *>(layout())->addWidget(m_screen, 1);
    // The frame is applied before the screen shows, so it appears at its final size.
    applyFrame();
    m_screen->show();
    // Emitted after the new screen is visible, with the screen it was asked for.
    emit screenShown(screen);
}

QWidget *MainWindowAppView::buildScreen(MainWindowFlow::Screen screen) {
    using Screen = MainWindowFlow::Screen;
    MainWindowFlow &flow = *m_flow;
    switch (screen) {
    case Screen::signIn: {
        auto *view = new AuthView(m_deps.auth);
        view->setObjectName(QStringLiteral("signIn"));
        view->setFooter(buildSignInFooter());
        return view;
    }
    case Screen::permissions: {
        // An injected factory replaces the placeholder setup screen when given.
        QWidget *view =
            m_deps.makeSetupScreen ? m_deps.makeSetupScreen() : new MainWindowSetupPlaceholderView(m_deps.permissions);
        view->setObjectName(QStringLiteral("setup"));
        return view;
    }
    case Screen::customSession: {
        CustomSessionView::Host host;
        host.onAnalyze = [this](const DiveMode &mode, const QString &anchor, bool useAI) {
            m_flow->analyzeCustomSession(mode, anchor, useAI);
        };
        host.onCancel = [this] { m_flow->cancelCustomSession(); };
        // The builder opens with the flow's current anchor and duration.
        host.initialAnchor = flow.anchor();
        host.initialDuration = flow.customSessionInitialDuration();
        SavedSessionsStore &saved = m_deps.savedSessions;
        auto *view = new CustomSessionView(
            host, CustomSessionView::Dependencies{m_deps.installedApps, m_deps.groupings,
                                                  [&saved](const DiveMode &mode) { return saved.append(mode); },
                                                  m_deps.isAlwaysAllowed});
        view->setObjectName(QStringLiteral("customSession"));
        // The header stays above the builder: its form gives up that room, so the window keeps its height.
        view->setPreferredScrollHeight(CustomSessionView::defaultScrollHeight - m_header->sizeHint().height() - 1);
        view->appear();
        return view;
    }
    case Screen::summary: {
        // With no pending summary the screen shows an empty SessionSummary.
        auto *view = new MainWindowSessionSummaryView(m_deps.engine.pendingSessionSummary().value_or(SessionSummary{}),
                                                m_deps.engine.pendingMilestone(), [this] { m_flow->dismissSummary(); });
        view->setObjectName(QStringLiteral("summary"));
        // The view is the connection's context, so the connection ends when the screen is deleted.
        connect(&m_deps.engine, &DiveManager::pendingMilestoneChanged, view,
                [this, view] { view->setMilestone(m_deps.engine.pendingMilestone()); });
        return view;
    }
    case Screen::activeDive: {
        auto *view = new MainWindowActiveDiveView(m_deps.engine, m_deps.inDive);
        view->setObjectName(QStringLiteral("activeDive"));
        return view;
    }
    case Screen::analyzing: {
        auto *view = new MainWindowAnalyzingView(flow.anchor(), m_deps.defaults);
        view->setObjectName(QStringLiteral("analyzing"));
        return view;
    }
    case Screen::approval: {
        // Dereferenced without a check: the flow must have a selected mode before it shows
        // approval.
        const DiveMode mode = *flow.selectedMode();
        // Each list is read and written through the flow, so the approval screen always works on
        // the flow's live lists.
        MainWindowApprovalModel::Lists lists{{[this] { return m_flow->allowedApps(); },
                                        [this](const QList<InstalledApp> &apps) { m_flow->setAllowedApps(apps); }},
                                       {[this] { return m_flow->blockedApps(); },
                                        [this](const QList<InstalledApp> &apps) { m_flow->setBlockedApps(apps); }},
                                       {[this] { return m_flow->blockedDomains(); },
                                        [this](const QStringList &domains) { m_flow->setBlockedDomains(domains); }},
                                       [this](const QString &id) { return m_flow->isAlwaysAllowed(id); }};
        WebsiteGroupingStore &groupings = m_deps.groupings;
        auto *view = new MainWindowApprovalView(
            mode, flow.approvalTask(), std::move(lists), flow.aiReasoning(), [this] { m_flow->backFromApproval(); },
            // The dive starts with the mode the screen was made with.
            [this, mode] { m_flow->startDive(mode); }, [&groupings] { return groupings.loadCustomGroupings(); });
        view->setObjectName(QStringLiteral("approval"));
        view->setKeptAllowedNote(flow.keptAllowedNote());
        // appsChanged reloads the lists and, through the next connection, refreshes the
        // kept-allowed note.
        connect(m_flow.get(), &MainWindowFlow::appsChanged, view, &MainWindowApprovalView::reload);
        connect(m_flow.get(), &MainWindowFlow::appsChanged, view,
                [this, view] { view->setKeptAllowedNote(m_flow->keptAllowedNote()); });
        connect(m_flow.get(), &MainWindowFlow::blockedDomainsChanged, view, &MainWindowApprovalView::reload);
        return view;
    }
    case Screen::diveStart: {
        // Anchor, pomodoro config and anchor focus each pair a getter with a setter on the flow.
        MainWindowDiveStartView::Bindings bindings{
            {[this] { return m_flow->anchor(); }, [this](const QString &text) { m_flow->setAnchor(text); }},
            {[this] { return m_flow->pomodoroConfig(); },
             [this](const PomodoroConfig &config) { m_flow->setPomodoroConfig(config); }},
            {[this] { return m_flow->isAnchorFocused(); },
             [this](bool focused) { m_flow->setAnchorFocused(focused); }}};
        auto *view = new MainWindowDiveStartView(
            *flow.selectedMode(), std::move(bindings), [this] { m_flow->cancelDiveStart(); },
            [this] { m_flow->startAnalysis(); });
        view->setObjectName(QStringLiteral("diveStart"));
        // Changes made in the flow outside this screen are read back into its fields.
        connect(m_flow.get(), &MainWindowFlow::anchorChanged, view, &MainWindowDiveStartView::refreshFromBindings);
        connect(m_flow.get(), &MainWindowFlow::pomodoroConfigChanged, view, &MainWindowDiveStartView::refreshFromBindings);
        return view;
    }
    case Screen::surface: {
        MainWindowSurfaceView::Callbacks callbacks{[this](const DiveMode &mode) { m_flow->selectMode(mode); },
                                             [this](const TaskHistoryEntry &entry) { m_flow->loadFromHistory(entry); },
                                             [this] { m_flow->openCustomSession(); },
                                             [this](const DiveMode &mode) { m_flow->loadSavedSession(mode); }};
        auto *view = new MainWindowSurfaceView(m_deps.engine, *m_surfaceModel, std::move(callbacks));
        view->setObjectName(QStringLiteral("surface"));
        // Tab order starts at the header's Settings button.
        view->setTabLead(m_header->settingsButton());
        return view;
    }
    }
    // Reached only by a value the switch does not name; an empty widget keeps the layout valid.
    return new QWidget;
}

int MainWindowAppView::screenCap() const {
    const QScreen *screen = this->screen() ? this->screen() : QApplication::primaryScreen();
    // 80 below the available height, never under signInHeight, and 900 when no screen is known:
    // 1000 available gives 920.
    return screen ? std::max(MainWindowFlow::signInHeight, screen->availableGeometry().height() - 80) : 900;
}

MainWindowFlow::Frame MainWindowAppView::shownFrame() const {
    // The flow's frame as drawn, grown with the text size but kept within the screen.
    MainWindowFlow::Frame frame = m_flow->frame();
    const QScreen *screen = this->screen() ? this->screen() : QApplication::primaryScreen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize();
    // A missing height passes as 0, and an invalid available size passes as an empty size.
    const QSize shown =
        theme::scaledWithin(QSize(frame.width, frame.height.value_or(0)), available.isValid() ? available : QSize());
    frame.width = shown.width();
    if (frame.height)
        frame.height = std::min(shown.height(), screenCap());
    return frame;
}

void MainWindowAppView::applyFrame() {
    const MainWindowFlow::Frame frame = shownFrame();
    m_header->setVisible(frame.showsHeader);
    m_divider->setVisible(frame.showsHeader);
    refreshSessionNotice();
    // A frame with a height fixes both dimensions; without one only the width is fixed and the
    // height follows sizeHint.
    if (frame.height) {
        setFixedSize(frame.width, *frame.height);
    } else {
        setFixedWidth(frame.width);
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    updateGeometry();
}

QSize MainWindowAppView::sizeHint() const {
    const MainWindowFlow::Frame frame = shownFrame();
    if (frame.height)
        return {frame.width, *frame.height};
    // Without a fixed height the view sums the header plus 1 for the divider, the notice when
    // shown, and the screen's height at the frame width.
    int height = 0;
    if (frame.showsHeader)
        height += m_header->sizeHint().height() + 1;
    if (!m_notice->isHidden())
        height += m_notice->sizeHint().height();
    if (m_screen) {
        const int screenHeight =
            m_screen->hasHeightForWidth() ? m_screen->heightForWidth(frame.width) : m_screen->sizeHint().height();
        height += screenHeight;
    }
    // The sum is capped like a fixed height, so a tall screen stops at screenCap.
    return {frame.width, std::min(height, screenCap())};
}

QSize MainWindowAppView::minimumSizeHint() const {
    // Equal to the hint, so a layout cannot shrink the view below its frame.
    return sizeHint();
}

void MainWindowAppView::pinHeader(int offset) {
    // Negative offsets are treated as 0.
    m_headerOffset = std::max(0, offset);
    placeHeader();
}

int MainWindowAppView::pinnedHeight() const {
    // Zero while the header is hidden, so callers reserve no room for it.
    return m_header->isHidden() ? 0 : m_header->height() + m_divider->height();
}

void MainWindowAppView::placeHeader() {
    if (m_header->isHidden())
        return;
    const QRect header = m_header->geometry();
    // It moves only when off its place, so the Move event this causes finds it in place and stops
    // there.
    if (header.top() != m_headerOffset)
        m_header->move(header.left(), m_headerOffset);
    const QRect divider = m_divider->geometry();
    if (divider.top() != m_headerOffset + header.height())
        m_divider->move(divider.left(), m_headerOffset + header.height());
    // Raised so the header and divider paint above the screen they may now overlap.
    m_header->raise();
    m_divider->raise();
}

bool MainWindowAppView::eventFilter(QObject *watched, QEvent *event) {
    // Only with a positive offset: at 0 the layout's own position is already the pinned one.
    if ((watched == m_header || watched == m_divider) && event->type() == QEvent::Move && m_headerOffset > 0)
        placeHeader();
    return QWidget::eventFilter(watched, event);
}

void MainWindowAppView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The whole view is filled with the window material for its current appearance, under the
    // header and screens.
    painter.fillRect(rect(), theme::materialFill(theme::Material::window, theme::appearanceOf(this), false));
}

} // namespace halvane
