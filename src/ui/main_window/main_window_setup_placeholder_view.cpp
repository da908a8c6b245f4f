#include "ui/main_window/main_window_setup_placeholder_view.h"

#include "blocking/permissions_manager.h"
#include "ui/common/card.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/wrapping_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvane {

namespace {

// The order here must match the flag order in refresh, because row i shows m_flags[i].
const QStringList &rowTitles() {
    static const QStringList titles{QStringLiteral("Accessibility"), QStringLiteral("Browser automation"),
                                    QStringLiteral("Setup completed")};
    return titles;
}

} // namespace

MainWindowSetupPlaceholderView::MainWindowSetupPlaceholderView(PermissionsManager &permissions, QWidget *parent)
    : QWidget(parent), m_permissions(permissions),
      m_finish(new KitButton(QStringLiteral("Finish Setup"), ButtonStyle::borderedProminent)) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 28, 24, 24);
    column->setSpacing(14);
    column->addWidget(new SymbolView(QStringLiteral("checkmark.shield"), theme::SystemColor::cyan, 40), 0,
                      Qt::AlignHCenter);
    auto *title = new ElidedLabel(QStringLiteral("Set Up Halvane"), theme::TextStyle::title2);
    title->setTextStyle(theme::TextStyle::title2, QFont::DemiBold);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *note = new WrappingLabel(QStringLiteral("Placeholder: the first-run setup will guide you through these "
                                                  "steps. Until then, finish them here in one step."),
                                   theme::TextStyle::caption);
    note->setObjectName(QStringLiteral("placeholderNote"));
    note->setNaturalWidthLimit(WrappingLabel::windowRowWidth);
    note->setHierarchy(theme::Hierarchy::secondary);
    note->setAlignment(Qt::AlignHCenter);
    column->addWidget(note);

    auto *card = new Card(QColor(), 12);
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(theme::standardPadding, 12, theme::standardPadding, 12);
    rows->setSpacing(10);
    // One mark per title is appended in order; refresh indexes m_marks and m_flags with the same
    // i, so both lists must stay the same length.
    for (const QString &text : rowTitles()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *mark = new SymbolView(QStringLiteral("circle"), QColor(), theme::pixelSize(theme::TextStyle::body));
        m_marks.append(mark);
        row->addWidget(mark);
        row->addWidget(new ElidedLabel(text, theme::TextStyle::body), 1);
        rows->addLayout(row);
    }
    column->addWidget(card);

    m_finish->setObjectName(QStringLiteral("finishSetupButton"));
    m_finish->setControlSize(ControlSize::large);
    m_finish->setTint(theme::SystemColor::cyan);
    m_finish->setFullWidth(true);
    connect(m_finish, &QAbstractButton::clicked, this, &MainWindowSetupPlaceholderView::finish);
    column->addWidget(m_finish);

    connect(&m_permissions, &PermissionsManager::hasAccessibilityPermissionChanged, this,
            &MainWindowSetupPlaceholderView::refresh);
    connect(&m_permissions, &PermissionsManager::hasAutomationPermissionChanged, this,
            &MainWindowSetupPlaceholderView::refresh);
    connect(&m_permissions, &PermissionsManager::hasCompletedAppSetupChanged, this, &MainWindowSetupPlaceholderView::refresh);
    // The first refresh draws the current state before any change signal arrives.
    refresh();
}

QList<bool> MainWindowSetupPlaceholderView::shownFlags() const {
    return m_flags;
}

void MainWindowSetupPlaceholderView::refresh() {
    // Same order as rowTitles: accessibility, automation, setup completed.
    m_flags = {m_permissions.hasAccessibilityPermission(), m_permissions.hasAutomationPermission(),
               m_permissions.hasCompletedAppSetup()};
    for (qsizetype i = 0; i < m_marks.size(); ++i) {
        m_marks[i]->setSymbol(m_flags[i] ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
        // A met flag gets an explicit green, and an unmet one the tertiary hierarchy colour.
        if (m_flags[i])
            m_marks[i]->setColor(theme::SystemColor::green);
        else
            m_marks[i]->setHierarchy(theme::Hierarchy::tertiary);
    }
}

void MainWindowSetupPlaceholderView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // A returning user who finished the setup before only lacks the per-launch automation check.
    if (m_permissions.hasCompletedAppSetup() && m_permissions.hasAccessibilityPermission())
        m_permissions.setHasAutomationPermission(true);
}

// Accessibility is only requested when missing, and its outcome is not awaited. Automation and
// setup-completed are set regardless, and their change signals drive refresh.
void MainWindowSetupPlaceholderView::finish() {
    if (!m_permissions.hasAccessibilityPermission())
        m_permissions.requestAccessibilityPermission();
    m_permissions.setHasAutomationPermission(true);
    m_permissions.markAppSetupCompleted();
}

} // namespace halvane
