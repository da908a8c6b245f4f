// The quick start view's review screen and its appearing, apart from building, painting and refreshing the form.
#include "ui/quick_start/quick_start_view.h"

#include "ui/common/motion.h"
#include "ui/common/theme.h"
#include "ui/main_window/main_window_approval_model.h"
#include "ui/main_window/main_window_approval_view.h"
#include "ui/quick_start/goal_field.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvane {

// Approval

MainWindowApprovalView *QuickStartView::approvalView() const {
    return m_approval;
}

void QuickStartView::showApproval(bool show) {
    if (m_approval) {
        m_approval->hide();
        m_approval->deleteLater();
        m_approval = nullptr;
    }
    const std::optional<DiveMode> &mode = m_flow->pendingMode();
    if (show && mode) {
        QuickStartFlow *flow = m_flow;
        MainWindowApprovalModel::Lists lists{
            {[flow] { return flow->aiAllowedApps(); },
             [flow](const QList<InstalledApp> &v) { flow->setAiAllowedApps(v); }},
            {[flow] { return flow->aiBlockedApps(); },
             [flow](const QList<InstalledApp> &v) { flow->setAiBlockedApps(v); }},
            {[flow] { return flow->aiBlockedDomains(); },
             [flow](const QStringList &v) { flow->setAiBlockedDomains(v); }},
            [flow](const QString &id) { return flow->isAlwaysAllowed(id); },
        };
        auto groupings = flow->services().loadCustomGroupings;
        MainWindowApprovalModel::GroupingLoader loader = [groupings]() -> std::optional<QList<WebsiteGrouping>> {
            return groupings ? groupings() : std::nullopt;
        };
        m_approval = new MainWindowApprovalView(
            *mode, QuickStartFlow::taskText(m_flow->goal()), lists, m_flow->aiReasoning(),
            [flow] { flow->returnToForm(); }, [flow] { flow->startPendingDive(); }, loader, this);
        m_approval->setObjectName(QStringLiteral("approval"));
        m_approval->installEventFilter(this);
        // The panel's backdrop shows through: scroll areas fill their content by default.
        for (QScrollArea *scroll : m_approval->findChildren<QScrollArea *>())
            if (scroll->widget())
                scroll->widget()->setAutoFillBackground(false);
        m_root->addWidget(m_approval);
        // Focus leaving with the form would land on the approval's first button as if by Tab, ringed and
        // pressed by the next Return: the view keeps it instead.
        if (m_form->isAncestorOf(QApplication::focusWidget()))
            setFocus(Qt::OtherFocusReason);
        m_form->hide();
        m_approval->show();
    } else {
        m_form->show();
        if (m_flow->isGoalFocused())
            m_goal->setFocus(Qt::OtherFocusReason);
    }
    refresh();
}

// Appearing

void QuickStartView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    // The mode and the saved sessions decide the height: read now. The application list is read after the first
    // paint (a few hundred desktop entries take longer than showing the panel).
    m_flow->handleAppear(false);
    m_appsPending = true;
    update();
    scheduleGoalFocus();
}

void QuickStartView::appear() {
    if (m_appeared)
        return;
    m_appeared = true;
    m_flow->handleAppear();
    scheduleGoalFocus();
}

void QuickStartView::scheduleGoalFocus() {
    QPointer<QuickStartFlow> flow(m_flow);
    Motion::after(this, 0.1, [flow] {
        if (flow)
            flow->setGoalFocused(true);
    });
}

} // namespace halvane
