/*
 * Hosts the popover's single current screen in a margin-free column and swaps it when the flow
 * reports a different screen kind. showScreen builds the next widget first, then detaches the old
 * one and schedules its deletion, and announces the swap with screenReplaced. build maps each flow
 * screen to its view, passing the flow, its engine and the parts of the Context that view needs.
 * The surface screen gets callbacks that forward every choice back to the flow or to the context.
 * A summary already on screen is refreshed in place when the engine's pending summary or milestone
 * changes.
 */
#include "ui/popover/tray_popover_view.h"

#include "blocking/permissions_manager.h"
#include "session/dive_manager.h"
#include "session/task_history_manager.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/theme.h"
#include "ui/popover/analyzing_view.h"
#include "ui/popover/dive_start_view.h"
#include "ui/popover/editable_approval_view.h"
#include "ui/popover/permissions_view.h"
#include "ui/popover/session_summary_view.h"
#include "ui/popover/surface_view.h"
#include "ui/common/wrapping_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvane {

namespace {

// Until the custom session form is hosted here: what it is, and the way back.
QWidget *customSessionNote(PopoverFlow &flow, QWidget *parent) {
    auto *note = new QWidget(parent);
    auto *column = new QVBoxLayout(note);
    column->setContentsMargins(theme::standardPadding, 12, theme::standardPadding, 12);
    column->setSpacing(12);
    auto *header = new QHBoxLayout;
    auto *back = new KitButton(QString(), ButtonStyle::plain, note);
    back->setSymbol(QStringLiteral("chevron.left"));
    back->setContentColor(theme::Hierarchy::secondary);
    // The lambda holds a reference to the flow, so the flow must outlive the note; back only drops
    // the custom flag and lets the flow pick the next screen.
    QObject::connect(back, &QAbstractButton::clicked, note, [&flow] { flow.setShowingCustomSession(false); });
    header->addWidget(back);
    header->addStretch(1);
    auto *title = new ElidedLabel(QStringLiteral("Custom"), theme::TextStyle::headline, note);
    title->setTextStyle(theme::TextStyle::headline, QFont::DemiBold);
    header->addWidget(title);
    header->addStretch(1);
    // Spacing as wide as the back button balances the two stretches, so the title sits in the true
    // centre.
    header->addSpacing(back->sizeHint().width());
    column->addLayout(header);
    auto *text = new WrappingLabel(QStringLiteral("Building your own dive is not available in this version yet."),
                                   theme::TextStyle::caption, note);
    text->setHierarchy(theme::Hierarchy::secondary);
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    return note;
}

} // namespace

TrayPopoverView::TrayPopoverView(PopoverFlow &flow, Context context, QWidget *parent)
    : QWidget(parent), m_flow(flow), m_context(std::move(context)), m_shown(flow.screen()) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    showScreen(flow.screen());
    connect(&flow, &PopoverFlow::screenChanged, this, &TrayPopoverView::showScreen);

    // A newer summary or its milestone while the summary shows: the same screen takes them.
    auto updateSummary = [this] {
        auto *summary = screenAs<SessionSummaryView>();
        const auto &pending = m_flow.engine().pendingSessionSummary();
        // Only when the summary screen is the one shown and a summary is pending; otherwise the
        // newer data waits for the next build.
        if (summary && pending)
            summary->setSummary(*pending, m_flow.engine().pendingMilestone());
    };
    connect(&flow.engine(), &DiveManager::pendingSessionSummaryChanged, this, updateSummary);
    connect(&flow.engine(), &DiveManager::pendingMilestoneChanged, this, updateSummary);
}

void TrayPopoverView::showScreen(PopoverFlow::Screen screen) {
    // Same kind already shown: the widget stays, and with it whatever the user typed into it.
    if (m_screen && screen == m_shown)
        return;
    QWidget *next = build(screen);
    if (m_screen) {
        m_layout->removeWidget(m_screen);
        m_screen->hide();
        // Hidden at once but deleted later: the change can come from inside a handler of the old
        // screen itself, as with the note's back button, and that handler must return first.
        m_screen->deleteLater();
    }
    m_screen = next;
    m_shown = screen;
    m_layout->addWidget(next);
    // Shown now, not on the layout's later turn, so no frame goes by without a screen.
    if (isVisible())
        next->show();
    // Sent only after a real replacement; the early return above sends nothing.
    Q_EMIT screenReplaced(screen);
}

QWidget *TrayPopoverView::build(PopoverFlow::Screen screen) {
    PopoverFlow &flow = m_flow;
    switch (screen) {
    case PopoverFlow::Screen::permissions:
        return new PermissionsView(flow.permissions(), m_context.quit, this);
    case PopoverFlow::Screen::customSession:
        // Without a factory in the context, the note takes the form's place.
        return m_context.customSession ? m_context.customSession(flow, this) : customSessionNote(flow, this);
    case PopoverFlow::Screen::summary: {
        const auto &summary = flow.engine().pendingSessionSummary();
        // With no pending summary an empty SessionSummary is shown; updateSummary fills it in if
        // one arrives while this screen is up.
        return new SessionSummaryView(
            summary.value_or(SessionSummary{}), flow.engine().pendingMilestone(), [&flow] { flow.dismissSummary(); },
            this);
    }
    case PopoverFlow::Screen::activeDive:
        return new ActiveDiveView(flow.engine(), m_context.diveActions, this);
    case PopoverFlow::Screen::analyzing:
        return new AnalyzingView(flow.anchor(), m_context.defaults, this);
    case PopoverFlow::Screen::approval:
        // Both views dereference selectedMode(), so the flow must have a mode selected whenever it
        // picks these screens.
        return new EditableApprovalView(*flow.selectedMode(), flow, this);
    case PopoverFlow::Screen::diveStart:
        return new DiveStartView(*flow.selectedMode(), flow, this);
    // The surface leaves the switch and is built below.
    case PopoverFlow::Screen::surface:
        break;
    }
    SurfaceView::Callbacks callbacks;
    // Every choice goes back to the flow; settings and quit go to the context's own callbacks.
    callbacks.onSelectMode = [&flow](const DiveMode &mode) { flow.selectMode(mode); };
    callbacks.onSelectHistory = [&flow](const TaskHistoryEntry &entry) { flow.loadHistoryEntry(entry); };
    callbacks.onSelectCustom = [&flow] { flow.setShowingCustomSession(true); };
    callbacks.onSelectSavedSession = [&flow](const DiveMode &mode) { flow.loadSavedSession(mode); };
    callbacks.onOpenSettings = m_context.openSettings;
    callbacks.onQuit = m_context.quit;
    // The saved sessions store comes from the context, the engine and history from the flow.
    return new SurfaceView(flow.engine(), flow.history(), m_context.savedSessions, callbacks, this);
}

} // namespace halvane
