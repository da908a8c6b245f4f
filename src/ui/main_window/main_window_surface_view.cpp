/*
 * Builds the home screen as one vertically scrolling column: a recent-sessions block with a Clear
 * button over a sideways-scrolling card strip, then the dive mode cards, the saved-sessions block
 * and the custom session card. Each card list lives in its own layout. A rebuild method empties
 * and refills that layout whenever the model's history signal, the model's saved-session signal or
 * the engine's mode signal fires. Card clicks leave through the Callbacks, while clearing,
 * removing and deleting go to the model, whose change signal then drives the matching rebuild.
 * After every rebuild, and on each show, the Tab chain is rebuilt from the widgets present.
 */
#include "ui/main_window/main_window_surface_view.h"

#include "session/dive_manager.h"
#include "session/task_history_manager.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/plain_button.h"
#include "ui/common/tab_chain.h"
#include "ui/main_window/main_window_custom_mode_card.h"
#include "ui/main_window/main_window_dive_mode_card.h"
#include "ui/main_window/main_window_recent_task_card.h"
#include "ui/main_window/main_window_saved_session_card.h"
#include "ui/main_window/main_window_scroll_area.h"
#include "ui/main_window/main_window_surface_model.h"
#include "ui/main_window/main_window_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvane {

namespace {

// Takes items from the front until takeAt returns null, so the layout ends empty, stretch items
// included. Widgets are hidden at once but deleted only through deleteLater, once control is back
// in the event loop.
void clearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // A card may be the sender of the click that brought us here.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

// One look for every section title: subheadline symbol and text at the secondary level, medium
// weight.
QWidget *sectionHeader(const QString &symbol, const QString &text) {
    return window_parts::iconLabel(symbol, text, theme::TextStyle::subheadline, theme::Hierarchy::secondary, QFont::Medium);
}

} // namespace

// The three card layouts, the Clear button and m_custom must all exist before the signals are
// connected and the first rebuilds run, since every rebuild ends in orderTabs, which reads all of
// them.
MainWindowSurfaceView::MainWindowSurfaceView(DiveManager &engine, MainWindowSurfaceModel &model, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_engine(engine), m_model(model), m_callbacks(std::move(callbacks)) {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new MainWindowScrollArea(Qt::Vertical, this);
    scroll->setObjectName(QStringLiteral("surfaceScroll"));
    outer->addWidget(scroll);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, theme::standardPadding, 0, theme::standardPadding);
    column->setSpacing(20);
    scroll->setContent(content);

    // Recent sessions
    m_recentBlock = new QWidget(content);
    m_recentBlock->setObjectName(QStringLiteral("recentBlock"));
    auto *recent = new QVBoxLayout(m_recentBlock);
    recent->setContentsMargins(0, 0, 0, 0);
    recent->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    header->addWidget(sectionHeader(QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Recent Sessions")));
    header->addStretch(1);
    m_clear = new KitButton(QStringLiteral("Clear"), ButtonStyle::plain);
    m_clear->setObjectName(QStringLiteral("clearHistoryButton"));
    m_clear->setControlSize(ControlSize::small);
    m_clear->setFont(theme::font(theme::TextStyle::caption));
    // followAppearance runs the lambda again when the appearance changes, so the tint is re-read
    // from the current red at 80% opacity.
    theme::followAppearance(m_clear, [this] { m_clear->setTint(theme::withAlpha(theme::red(m_clear), 0.8)); });
    // Only the model is told; its historyChanged signal then empties the strip through
    // rebuildRecent.
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_model.clearHistory(); });
    header->addWidget(m_clear);
    recent->addLayout(header);
    // A horizontal scroll area, so a long history scrolls sideways instead of widening the window.
    auto *strip = new MainWindowScrollArea(Qt::Horizontal, m_recentBlock);
    strip->setObjectName(QStringLiteral("recentStrip"));
    auto *cards = new QWidget;
    m_recentRow = new QHBoxLayout(cards);
    m_recentRow->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    m_recentRow->setSpacing(10);
    strip->setContent(cards);
    recent->addWidget(strip);
    column->addWidget(m_recentBlock);

    // Choose your dive
    auto *dive = new QVBoxLayout;
    dive->setSpacing(12);
    auto *title = new ElidedLabel(QStringLiteral("Choose Your Dive"), theme::TextStyle::headline);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    titleRow->addWidget(title);
    dive->addLayout(titleRow);
    m_modes = new QVBoxLayout;
    m_modes->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    m_modes->setSpacing(12);
    dive->addLayout(m_modes);

    m_savedBlock = new QWidget(content);
    m_savedBlock->setObjectName(QStringLiteral("savedBlock"));
    auto *saved = new QVBoxLayout(m_savedBlock);
    saved->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    saved->setSpacing(8);
    saved->addWidget(sectionHeader(QStringLiteral("bookmark.fill"), QStringLiteral("Saved Sessions")));
    m_saved = new QVBoxLayout;
    m_saved->setSpacing(8);
    saved->addLayout(m_saved);
    dive->addWidget(m_savedBlock);

    auto *custom = new MainWindowCustomModeCard([this] {
        if (m_callbacks.onSelectCustom)
            m_callbacks.onSelectCustom();
    });
    auto *customRow = new QHBoxLayout;
    customRow->setContentsMargins(theme::standardPadding, 0, theme::standardPadding, 0);
    customRow->addWidget(custom);
    // Kept only as the last stop of the Tab chain.
    m_custom = custom->button();
    dive->addLayout(customRow);
    column->addLayout(dive);
    column->addStretch(1);

    connect(&m_model, &MainWindowSurfaceModel::historyChanged, this, &MainWindowSurfaceView::rebuildRecent);
    connect(&m_model, &MainWindowSurfaceModel::savedSessionsChanged, this, &MainWindowSurfaceView::rebuildSaved);
    connect(&m_engine, &DiveManager::diveModesChanged, this, &MainWindowSurfaceView::rebuildModes);
    // Fills all three lists from what the model and engine hold at construction.
    rebuildRecent();
    rebuildModes();
    rebuildSaved();
}

void MainWindowSurfaceView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Now in its window, beside the header.
    orderTabs();
    m_model.loadSavedSessions();
}

void MainWindowSurfaceView::rebuildRecent() {
    clearLayout(m_recentRow);
    const QList<TaskHistoryEntry> entries = m_model.recentEntries();
    // Each card's callbacks capture copies of the entry and its id, so they stay valid after the
    // list they came from is replaced.
    for (const TaskHistoryEntry &entry : entries) {
        const QUuid id = entry.id;
        m_recentRow->addWidget(new MainWindowRecentTaskCard(
            entry,
            [this, entry] {
                if (m_callbacks.onSelectHistory)
                    m_callbacks.onSelectHistory(entry);
            },
            [this, id] {
                // The card goes with the entry: remove it after its own click has been handled.
                QMetaObject::invokeMethod(
                    this, [this, id] { m_model.removeHistoryEntry(id); }, Qt::QueuedConnection);
            }));
    }
    // Keeps the cards packed to the left; the next clearLayout removes it again.
    m_recentRow->addStretch(1);
    // The header and Clear button hide with the strip when there is no history.
    m_recentBlock->setVisible(!entries.isEmpty());
    orderTabs();
}

void MainWindowSurfaceView::rebuildModes() {
    clearLayout(m_modes);
    // The mode is captured by value, so a card keeps its own copy even after the engine's list
    // changes.
    for (const DiveMode &mode : m_engine.diveModes()) {
        m_modes->addWidget(new MainWindowDiveModeCard(mode, [this, mode] {
            if (m_callbacks.onSelectMode)
                m_callbacks.onSelectMode(mode);
        }));
    }
    orderTabs();
}

void MainWindowSurfaceView::rebuildSaved() {
    clearLayout(m_saved);
    for (const DiveMode &session : m_model.savedSessions()) {
        const QUuid id = session.id;
        // Deletion goes straight to the model, unlike the queued removal of a recent entry.
        m_saved->addWidget(new MainWindowSavedSessionCard(
            session,
            [this, session] {
                if (m_callbacks.onSelectSavedSession)
                    m_callbacks.onSelectSavedSession(session);
            },
            [this, id] { m_model.deleteSavedSession(id); }));
    }
    m_savedBlock->setVisible(!m_model.savedSessions().isEmpty());
    orderTabs();
}

// Held in a QPointer, so once the lead widget is destroyed the first stop becomes null instead of
// a dangling pointer.
void MainWindowSurfaceView::setTabLead(QWidget *lead) {
    m_tabLead = lead;
    orderTabs();
}

// The chain is rebuilt from the layouts as they stand. Example: two recent cards, three modes and
// one saved session give the lead, Clear, two recent buttons, three mode buttons, the saved card's
// button and trash button, and Custom: ten stops.
void MainWindowSurfaceView::orderTabs() {
    // As the screen reads: Clear beside the recent title, the recent cards, the modes, saved sessions, Custom.
    QList<QWidget *> stops{m_tabLead.data(), m_clear};
    const auto addCards = [&stops](QLayout *layout) {
        for (int i = 0; layout && i < layout->count(); ++i) {
            // Stretch items have no widget, so all three casts fail and they add no stop.
            QWidget *widget = layout->itemAt(i)->widget();
            if (auto *recent = qobject_cast<MainWindowRecentTaskCard *>(widget))
                stops << recent->button();
            else if (auto *mode = qobject_cast<MainWindowDiveModeCard *>(widget))
                stops << mode->button();
            else if (auto *saved = qobject_cast<MainWindowSavedSessionCard *>(widget))
                stops << saved->button() << saved->trashButton();
        }
    };
    addCards(m_recentRow);
    addCards(m_modes);
    addCards(m_saved);
    stops << m_custom;
    chainTabOrder(stops);
}

} // namespace halvane
