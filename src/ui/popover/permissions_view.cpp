/*
 * Builds the first-run permission screen: a welcome header, one Accessibility row, the steps to
 * enable it, and a footer with Open Settings and Quit links. The row and the Open Settings link
 * reach the PermissionsManager through a guarded pointer, so a click after the manager is gone
 * does nothing. The constructor reads the permission once. After that, the manager's change signal
 * keeps the row's granted state in step.
 */
#include "ui/popover/permissions_view.h"

#include "blocking/permissions_manager.h"
#include "ui/common/divider.h"
#include "ui/common/elided_label.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"
#include "ui/popover/permission_row.h"
#include "ui/common/text_link.h"
#include "ui/common/wrapping_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvane {

namespace {

// Wraps a widget in a row with the standard side padding, so wrapped text keeps the same inset as
// the other sections; bottom adds space below.
QHBoxLayout *padded(QWidget *widget, int bottom = 0) {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, bottom);
    row->addWidget(widget);
    return row;
}

} // namespace

PermissionsView::PermissionsView(PermissionsManager &permissions, std::function<void()> onQuit, QWidget *parent)
    : QWidget(parent), m_permissions(permissions) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 20, 0, 12);
    column->setSpacing(16);

    column->addWidget(new SymbolView(QStringLiteral("water.waves"), theme::SystemColor::cyan,
                                     theme::pixelSize(theme::TextStyle::largeTitle), this),
                      0, Qt::AlignHCenter);
    auto *welcome = new ElidedLabel(QStringLiteral("Welcome to Halvane"), theme::TextStyle::headline, this);
    welcome->setTextStyle(theme::TextStyle::headline, QFont::DemiBold);
    column->addWidget(welcome, 0, Qt::AlignHCenter);
    auto *why =
        new WrappingLabel(QStringLiteral("To help you focus, Halvane needs permission to see which apps are running."),
                          theme::TextStyle::caption, this);
    why->setHierarchy(theme::Hierarchy::secondary);
    why->setAlignment(Qt::AlignHCenter);
    column->addLayout(padded(why));
    column->addWidget(new Divider(Qt::Horizontal, this));

    // The QPointer turns null once the manager is destroyed, and each closure checks it before
    // calling.
    QPointer<PermissionsManager> tracker(&permissions);
    // The row starts from the manager's current answer; later changes arrive through the signal
    // connected at the end.
    m_row = new PermissionRow(
        QStringLiteral("hand.raised.fill"), QStringLiteral("Accessibility"),
        QStringLiteral("Required to monitor and block distracting apps"), permissions.hasAccessibilityPermission(),
        [tracker] {
            if (tracker)
                tracker->requestAccessibilityPermission();
        },
        this);
    column->addLayout(padded(m_row));
    column->addWidget(new Divider(Qt::Horizontal, this));

    auto *steps = new QVBoxLayout;
    steps->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    steps->setSpacing(8);
    auto *how = new ElidedLabel(QStringLiteral("How to enable:"), theme::TextStyle::caption, this);
    how->setTextStyle(theme::TextStyle::caption, QFont::Medium);
    steps->addWidget(how, 0, Qt::AlignHCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(4);
    // On Linux the access is Halvane's own connection to the display: nothing is granted in a settings page.
    for (const char *line : {"1. Click 'Enable' above", "2. Halvane checks that it can reach your display",
                             "3. Still off? Start it in your desktop session"}) {
        auto *label = new ElidedLabel(QString::fromUtf8(line), theme::TextStyle::caption2, this);
        label->setHierarchy(theme::Hierarchy::secondary);
        lines->addWidget(label);
    }
    // The step lines share one box, and the box is centred as a block rather than each line on its
    // own.
    auto *linesBox = new QWidget(this);
    linesBox->setLayout(lines);
    lines->setContentsMargins(0, 0, 0, 0);
    steps->addWidget(linesBox, 0, Qt::AlignHCenter);
    column->addLayout(steps);
    column->addStretch(1);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    m_openSettings = TextLink::create(QStringLiteral("Open Settings"), theme::Hierarchy::secondary, this);
    connect(m_openSettings, &QAbstractButton::clicked, this, [tracker] {
        if (tracker)
            tracker->openAccessibilitySettings();
    });
    footer->addWidget(m_openSettings);
    // Hidden when the manager says it cannot open the settings; this is read only once, here.
    m_openSettings->setVisible(tracker && tracker->canOpenAccessibilitySettings());
    footer->addStretch(1);
    m_quit = TextLink::create(QStringLiteral("Quit"), theme::Hierarchy::secondary, this);
    // An empty onQuit leaves Quit doing nothing.
    connect(m_quit, &QAbstractButton::clicked, this, [onQuit = std::move(onQuit)] {
        if (onQuit)
            onQuit();
    });
    footer->addWidget(m_quit);
    column->addLayout(footer);

    // Each notice reads the permission again from the manager, and setGranted ignores a notice
    // that leaves it unchanged.
    connect(&permissions, &PermissionsManager::hasAccessibilityPermissionChanged, this,
            [this] { m_row->setGranted(m_permissions.hasAccessibilityPermission()); });
}

} // namespace halvane
