/*
 * Builds the popover's main screen: a header, a sideways-scrolling row of recent-task chips, cards
 * for dive modes, custom and saved sessions, and a footer of Settings, Clear History and Quit
 * links. Chips come from TaskHistoryManager and are rebuilt on historyChanged. Mode cards come
 * from DiveManager and are rebuilt on diveModesChanged, or when loadSavedSessions() finds changed
 * saved sessions on a non-spontaneous show. buildRecent() and every path through buildModes() end
 * in orderTabs(), so keyboard order follows the screen. Clicks go to the Callbacks given to the
 * constructor, each checked for emptiness first.
 */
#include "ui/popover/surface_view.h"

#include "session/dive_manager.h"
#include "session/saved_sessions_store.h"
#include "session/task_history_manager.h"
#include "ui/common/divider.h"
#include "ui/common/elided_label.h"
#include "ui/common/kit_button.h"
#include "ui/common/plain_button.h"
#include "ui/common/slim_scroll_bar.h"
#include "ui/common/symbol_view.h"
#include "ui/common/tab_chain.h"
#include "ui/common/text_link.h"
#include "ui/common/theme.h"
#include "ui/popover/mode_picker_cards.h"
#include "ui/popover/mode_picker_rules.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace halvane {

namespace {

// Returns an unparented layout that the caller must add somewhere; the glyph and label are
// parented to `parent`.
QHBoxLayout *sectionLabel(const QString &icon, const QString &text, QWidget *parent) {
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    auto *glyph = new SymbolView(icon, QColor(), theme::pixelSize(theme::TextStyle::caption), parent);
    glyph->setHierarchy(theme::Hierarchy::secondary);
    row->addWidget(glyph);
    auto *label = new ElidedLabel(text, theme::TextStyle::caption, parent);
    label->setHierarchy(theme::Hierarchy::secondary);
    row->addWidget(label);
    row->addStretch(1);
    return row;
}

// Widgets are deleted. A nested layout is emptied first and then deleted as its own item.
void clearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        else if (QLayout *child = item->layout())
            clearLayout(child);
        delete item;
    }
}

} // namespace

SurfaceView::SurfaceView(DiveManager &engine, TaskHistoryManager &history, SavedSessionsStore &savedStore,
                         Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_engine(engine), m_history(history), m_savedStore(savedStore),
      m_callbacks(std::move(callbacks)) {
    const int pad = theme::standardPadding;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 12);
    column->setSpacing(12);

    // 1. Header.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(pad, 0, pad, 0);
    header->setSpacing(theme::standardSpacing);
    header->addWidget(new SymbolView(QStringLiteral("water.waves"), theme::SystemColor::cyan,
                                     theme::pixelSize(theme::TextStyle::title2), this));
    auto *title = new ElidedLabel(QStringLiteral("Halvane"), theme::TextStyle::headline, this);
    title->setTextStyle(theme::TextStyle::headline, QFont::DemiBold);
    header->addWidget(title);
    header->addStretch(1);
    column->addLayout(header);

    // 2. Recent tasks.
    m_recent = new QWidget(this);
    auto *recent = new QVBoxLayout(m_recent);
    recent->setContentsMargins(0, 0, 0, 0);
    recent->setSpacing(6);
    QHBoxLayout *recentLabel =
        sectionLabel(QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Recent"), m_recent);
    recentLabel->setContentsMargins(pad, 0, pad, 0);
    recent->addLayout(recentLabel);
    m_recentScroll = new QScrollArea(m_recent);
    m_recentScroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes no focus; the chips themselves become tab stops through orderTabs().
    m_recentScroll->setFocusPolicy(Qt::NoFocus);
    // Chips that run past the edge show that the row scrolls.
    SlimScrollBar::installHorizontal(m_recentScroll, SlimScrollBar::popoverLook);
    m_recentScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_recentScroll->setWidgetResizable(true);
    m_recentScroll->setAutoFillBackground(false);
    m_recentScroll->viewport()->setAutoFillBackground(false);
    // Filtered so that eventFilter() can turn vertical wheel turns into sideways scrolling.
    m_recentScroll->viewport()->installEventFilter(this);
    m_chips = new QWidget(m_recentScroll);
    m_chips->setAutoFillBackground(false);
    m_recentScroll->setWidget(m_chips);
    recent->addWidget(m_recentScroll);
    column->addWidget(m_recent);

    column->addWidget(new Divider(Qt::Horizontal, this));

    // 4. Modes, custom, saved sessions.
    m_modes = new QWidget(this);
    m_modesLayout = new QVBoxLayout(m_modes);
    m_modesLayout->setContentsMargins(pad, 0, pad, 0);
    m_modesLayout->setSpacing(8);
    column->addWidget(m_modes);

    column->addWidget(new Divider(Qt::Horizontal, this));

    // 6. Footer.
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(pad, 0, pad, 0);
    footer->setSpacing(12);
    m_settings = TextLink::create(QStringLiteral("Settings"), theme::Hierarchy::secondary, this);
    connect(static_cast<PlainButton *>(m_settings), &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onOpenSettings)
            m_callbacks.onOpenSettings();
    });
    footer->addWidget(m_settings);
    m_clear = TextLink::create(
        QStringLiteral("Clear History"), [](const QWidget *link) { return theme::withAlpha(theme::red(link), 0.8); },
        this);
    connect(static_cast<PlainButton *>(m_clear), &QAbstractButton::clicked, this, &SurfaceView::clearHistory);
    footer->addWidget(m_clear);
    footer->addStretch(1);
    m_quit = TextLink::create(QStringLiteral("Quit"), theme::Hierarchy::secondary, this);
    connect(static_cast<PlainButton *>(m_quit), &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onQuit)
            m_callbacks.onQuit();
    });
    footer->addWidget(m_quit);
    column->addLayout(footer);

    // The chips are built first. loadSavedSessions() then builds the mode cards, because
    // m_customCard is still null at this point.
    buildRecent();
    loadSavedSessions();
    connect(&history, &TaskHistoryManager::historyChanged, this, &SurfaceView::buildRecent);
    connect(&engine, &DiveManager::diveModesChanged, this, &SurfaceView::buildModes);
}

void SurfaceView::buildRecent() {
    // The old layout and direct child widgets go first, since m_chips can hold only one layout and
    // the new one is set below.
    delete m_chips->layout();
    qDeleteAll(m_chips->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    // recentEntries() decides which chips appear, while the row's visibility below depends on
    // whether the full history is empty.
    const QList<TaskHistoryEntry> entries = ModePickerRules::recentEntries(m_history.history());
    auto *row = new QHBoxLayout(m_chips);
    row->setContentsMargins(theme::standardPadding, 1, theme::standardPadding, 1);
    row->setSpacing(8);
    for (const TaskHistoryEntry &entry : entries) {
        PlainButton *chip = ModePickerCards::recentTask(
            entry,
            [this, entry] {
                if (m_callbacks.onSelectHistory)
                    m_callbacks.onSelectHistory(entry);
            },
            [this, entry] {
                // Later: the chip that asked is deleted with the rebuild.
                QMetaObject::invokeMethod(
                    this, [this, entry] { deleteHistoryEntry(entry); }, Qt::QueuedConnection);
            },
            m_chips);
        row->addWidget(chip);
    }
    row->addStretch(1);
    // Fixed to the chips' height plus the slim bar's thickness, so the bar fits below the chips
    // with no vertical scrolling.
    m_recentScroll->setFixedHeight(m_chips->sizeHint().height() + SlimScrollBar::popoverLook.thickness);
    const bool any = !m_history.history().isEmpty();
    m_recent->setVisible(any);
    m_clear->setVisible(any);
    orderTabs();
}

void SurfaceView::buildModes() {
    // This deletes every card, the rule and the saved section. The pointer lists are cleared
    // because they would otherwise hold deleted cards.
    clearLayout(m_modesLayout);
    m_modeCards.clear();
    m_savedCards.clear();
    for (const DiveMode &mode : m_engine.diveModes()) {
        PlainButton *card = ModePickerCards::diveMode(
            mode,
            [this, mode] {
                if (m_callbacks.onSelectMode)
                    m_callbacks.onSelectMode(mode);
            },
            m_modes);
        m_modeCards.append(card);
        m_modesLayout->addWidget(card);
    }
    m_customCard = ModePickerCards::custom(
        [this] {
            if (m_callbacks.onSelectCustom)
                m_callbacks.onSelectCustom();
        },
        m_modes);
    m_modesLayout->addWidget(m_customCard);
    // With no saved sessions, neither the rule nor the saved section is added.
    if (m_savedSessions.isEmpty()) {
        orderTabs();
        return;
    }
    auto *rule = new QWidget(m_modes);
    auto *ruleLayout = new QVBoxLayout(rule);
    ruleLayout->setContentsMargins(0, 4, 0, 4);
    ruleLayout->addWidget(new Divider(Qt::Horizontal, rule));
    m_modesLayout->addWidget(rule);
    auto *saved = new QVBoxLayout;
    saved->setSpacing(6);
    saved->addLayout(sectionLabel(QStringLiteral("bookmark.fill"), QStringLiteral("Saved Sessions"), m_modes));
    for (const DiveMode &session : m_savedSessions) {
        PlainButton *card = ModePickerCards::savedSession(
            session,
            [this, session] {
                if (m_callbacks.onSelectSavedSession)
                    m_callbacks.onSelectSavedSession(session);
            },
            m_modes);
        m_savedCards.append(card);
        saved->addWidget(card);
    }
    m_modesLayout->addLayout(saved);
    orderTabs();
}

void SurfaceView::orderTabs() {
    // As the screen reads: recent tasks, modes, custom, saved sessions, then the footer's links.
    QList<QWidget *> stops;
    // The chips are read back from m_chips, since they are not kept in a list.
    for (PlainButton *chip : recentChips())
        stops << chip;
    for (PlainButton *card : m_modeCards)
        stops << card;
    stops << m_customCard;
    for (PlainButton *card : m_savedCards)
        stops << card;
    stops << m_settings << m_clear << m_quit;
    chainTabOrder(stops);
}

void SurfaceView::loadSavedSessions() {
    // Nothing stored, or nothing readable: the list stays as it is.
    std::optional<QList<DiveMode>> stored = m_savedStore.load();
    auto asJson = [](const QList<DiveMode> &modes) {
        QList<QJsonObject> list;
        for (const DiveMode &mode : modes)
            list.append(mode.toJson());
        return list;
    };
    // Saved sessions are compared by their JSON forms, so a reload with equal content causes no
    // rebuild. A load that returns nothing leaves the list unchanged.
    const bool changed = stored && asJson(*stored) != asJson(m_savedSessions);
    if (changed)
        m_savedSessions = *stored;
    // The cards are built once, and again only when what they show changed.
    if (changed || !m_customCard)
        buildModes();
}

void SurfaceView::deleteHistoryEntry(const TaskHistoryEntry &entry) {
    // The chips change only through the historyChanged connection, not here.
    m_history.removeEntry(entry.id);
}

void SurfaceView::clearHistory() {
    m_history.clearHistory();
}

QList<PlainButton *> SurfaceView::recentChips() const {
    return m_chips->findChildren<PlainButton *>(QString(), Qt::FindDirectChildrenOnly);
}

QList<PlainButton *> SurfaceView::modeCards() const {
    return m_modeCards;
}

QList<PlainButton *> SurfaceView::savedSessionCards() const {
    return m_savedCards;
}

void SurfaceView::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Only shows that come from the program, not from the window system, reload the saved
    // sessions.
    if (!event->spontaneous())
        loadSavedSessions();
}

bool SurfaceView::eventFilter(QObject *watched, QEvent *event) {
    // The recent row scrolls sideways with an ordinary wheel.
    if (watched == m_recentScroll->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // A horizontal delta is used when present; otherwise the vertical one is.
        const int delta = wheel->angleDelta().x() != 0 ? wheel->angleDelta().x() : wheel->angleDelta().y();
        QScrollBar *bar = m_recentScroll->horizontalScrollBar();
        // The wheel event is consumed only when the row overflows; otherwise it falls through to
        // normal handling.
        if (bar->maximum() > 0) {
            // Half the delta is subtracted, so one notch of 120 scrolls the row 60 back toward its
            // start.
            bar->setValue(bar->value() - delta / 2);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace halvane
