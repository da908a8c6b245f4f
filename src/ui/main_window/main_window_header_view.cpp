/*
 * Builds the header row: a two-line title block on the left, a stretch, then a quit button and the
 * settings gear on the right, over an opaque fill of the window material. The gear calls the
 * function given at construction, read once and kept in its click handler. The quit button starts
 * hidden; setQuitAction both stores what its click calls and shows or hides it, so it can be set
 * or cleared at any time after construction.
 */
#include "ui/main_window/main_window_header_view.h"

#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/tab_chain.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace halvane {

MainWindowHeaderView::MainWindowHeaderView(std::function<void()> openSettings, QWidget *parent)
    : QWidget(parent), m_gear(new KitButton(QString(), ButtonStyle::plain, this)),
      m_quit(new KitButton(QString(), ButtonStyle::plain, this)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 10, 20, 10);
    row->setSpacing(0);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *name = new ElidedLabel(QStringLiteral("Halvane"), theme::TextStyle::title2);
    name->setTextStyle(theme::TextStyle::title2, QFont::DemiBold);
    auto *tagline = new ElidedLabel(QStringLiteral("Pure focus. Pure calm."), theme::TextStyle::caption);
    tagline->setHierarchy(theme::Hierarchy::secondary);
    titles->addWidget(name);
    titles->addWidget(tagline);
    row->addLayout(titles);
    row->addStretch(1);

    m_gear->setObjectName(QStringLiteral("settingsButton"));
    m_gear->setAccessibleName(QStringLiteral("Settings"));
    m_gear->setToolTip(QStringLiteral("Settings"));
    m_gear->setSymbol(QStringLiteral("gear"));
    m_gear->setControlSize(ControlSize::large);
    m_gear->setContentColor(theme::Hierarchy::secondary);
    row->addWidget(m_gear, 0, Qt::AlignVCenter);
    // The callback moves into the handler; an empty one makes the gear do nothing rather than
    // throw.
    connect(m_gear, &QAbstractButton::clicked, this, [openSettings = std::move(openSettings)] {
        if (openSettings)
            openSettings();
    });

    m_quit->setObjectName(QStringLiteral("quitButton"));
    m_quit->setAccessibleName(QStringLiteral("Quit Halvane"));
    m_quit->setToolTip(QStringLiteral("Quit Halvane"));
    m_quit->setSymbol(QStringLiteral("power"));
    m_quit->setControlSize(ControlSize::large);
    m_quit->setContentColor(theme::Hierarchy::secondary);
    m_quit->hide();
    // Inserting at the gear's index puts the quit button left of it; the spacing then goes at the
    // gear's new index, giving quit, 6 px, gear, and the tab order follows that left-to-right
    // order.
    row->insertWidget(row->indexOf(m_gear), m_quit, 0, Qt::AlignVCenter);
    chainTabOrder({m_quit, m_gear});
    row->insertSpacing(row->indexOf(m_gear), 6);
    // m_quitAction is read at click time, so a later setQuitAction takes effect without
    // reconnecting; an empty one does nothing.
    connect(m_quit, &QAbstractButton::clicked, this, [this] {
        if (m_quitAction)
            m_quitAction();
    });
}

void MainWindowHeaderView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The whole rect is filled on every paint, so content scrolling underneath never shows
    // through.
    painter.fillRect(rect(), theme::materialFill(theme::Material::window, theme::appearanceOf(this), false));
}

void MainWindowHeaderView::setQuitAction(std::function<void()> quit) {
    m_quitAction = std::move(quit);
    // Visibility tracks whether a function is set: passing an empty one hides the button again.
    m_quit->setVisible(static_cast<bool>(m_quitAction));
}

} // namespace halvane
