/*
 * Hosts the settings window: a tab bar above a stacked widget of six pages, in the order of
 * tabs(). The constructor builds one model per page from the context and keeps them in
 * unique_ptrs. It then builds the pages over those models and fixes the pages' size to the
 * screen's free area, and the view's width to match. setCurrentIndex is the one path that changes
 * the page; it also restyles the tab buttons and signals a real change. The destructor removes the
 * pages before the models they observe.
 */
#include "ui/settings/settings_view.h"

#include "session/dive_manager.h"
#include "ui/common/elided_label.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/screen_fit.h"
#include "ui/common/theme.h"
#include "ui/common/window_fit.h"
#include "ui/common/window_close_keys.h"
#include "ui/settings/about_view.h"
#include "ui/settings/account_settings_model.h"
#include "ui/settings/account_settings_view.h"
#include "ui/settings/always_allow_app_picker.h"
#include "ui/settings/always_allow_app_picker_model.h"
#include "ui/settings/audio_settings_model.h"
#include "ui/settings/audio_settings_view.h"
#include "ui/settings/blocking_settings_model.h"
#include "ui/settings/blocking_settings_view.h"
#include "ui/settings/general_settings_model.h"
#include "ui/settings/general_settings_view.h"
#include "ui/settings/hot_key_settings_model.h"
#include "ui/settings/hot_key_settings_view.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace halvane {

namespace {

// In unscaled units; buildTabBar passes it through theme::scaled.
constexpr int tabButtonWidth = 72;

// The bar of tabs, with a hairline under it.
class TabBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setPen(QPen(theme::withAlpha(theme::primary(this), 0.1), 1));
        // The line sits half a pixel above the bottom edge, so a 1-pixel pen fills the last pixel
        // row exactly instead of blending over two.
        painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
    }
};

} // namespace

const QList<SettingsView::Tab> &SettingsView::tabs() {
    // Built once. The order must match the order pages are added to m_pages, since button i
    // selects page i.
    static const QList<Tab> list{
        {QStringLiteral("General"), QStringLiteral("gear")},
        {QStringLiteral("Hotkeys"), QStringLiteral("keyboard")},
        {QStringLiteral("Audio"), QStringLiteral("speaker.wave.2")},
        {QStringLiteral("Blocking"), QStringLiteral("hand.raised")},
        {QStringLiteral("Account"), QStringLiteral("person.circle")},
        {QStringLiteral("About"), QStringLiteral("info.circle")},
    };
    return list;
}

SettingsView::SettingsView(const SettingsContext &context, QWidget *parent) : QWidget(parent) {
    // Closed with Escape and the desktop's close keys, as Terms and Privacy are. A shortcut being recorded takes
    // every key itself, Escape included.
    closeWindowOnCloseKeys(this);
    m_generalModel =
        std::make_unique<GeneralSettingsModel>(context.defaults, context.permissions, context.launchAtLogin);
    m_generalModel->setTray(context.tray);
    m_hotKeyModel =
        std::make_unique<HotKeySettingsModel>(context.hotKeys, context.permissions, context.quickStartShortcut);
    m_audioModel = std::make_unique<AudioSettingsModel>(context.defaults, context.engine);
    m_pickerModel =
        std::make_unique<AlwaysAllowAppPickerModel>(context.defaults, context.workspace, context.applicationDirs);
    // Names of installed applications for the chips: read when the tab is built and after each scan of the picker.
    auto names = std::make_shared<QHash<QString, QString>>(
        AlwaysAllowAppPickerModel::installedAppNames(context.workspace, context.applicationDirs));
    // The rescan lambda keeps only the workspace and a copy of the directories, not the context it
    // was given.
    Workspace &workspace = context.workspace;
    const QStringList dirs = context.applicationDirs;
    connect(m_pickerModel.get(), &AlwaysAllowAppPickerModel::installedAppsChanged, this,
            [names, &workspace, dirs] { *names = AlwaysAllowAppPickerModel::installedAppNames(workspace, dirs); });
    m_blockingModel = std::make_unique<BlockingSettingsModel>(
        context.defaults, context.history, [names](const QString &appId) -> std::optional<QString> {
            const auto it = names->constFind(appId);
            return it == names->cend() ? std::nullopt : std::optional<QString>(*it);
        });
    m_blockingModel->setBrowserExtension(context.browserExtension);
    m_blockingModel->setSetupStore(context.alwaysAllowed);
    m_accountModel = std::make_unique<AccountSettingsModel>(context.auth);
    // Uses the context's uploads when given, otherwise the engine's own.
    m_accountModel->setOutbox(context.uploads ? context.uploads : context.engine.uploads());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTabBar());
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages);

    // Pages are created without a parent; adding them to m_pages below reparents them.
    m_general = new GeneralSettingsView(*m_generalModel);
    m_hotKeys = new HotKeySettingsView(*m_hotKeyModel);
    m_audio = new AudioSettingsView(*m_audioModel);
    m_blocking = new BlockingSettingsView(*m_blockingModel, *m_pickerModel, [this](AlwaysAllowAppPickerModel &model) {
        // The sheet over the window; closing it stores nothing more (every "Add" is stored at once).
        auto *picker = new AlwaysAllowAppPicker(model, window());
        // The picker deletes itself when closed, so each request opens a fresh one parented to the
        // window.
        picker->setAttribute(Qt::WA_DeleteOnClose);
        picker->open();
    });
    m_account = new AccountSettingsView(*m_accountModel);
    m_about = new AboutView;
    for (QWidget *page :
         std::initializer_list<QWidget *>{m_general, m_hotKeys, m_audio, m_blocking, m_account, m_about})
        m_pages->addWidget(page);
    // Larger at a larger text size, within the free area of the window's screen (less the tab bar and the window's
    // frame); the pages scroll.
    connect(WindowFit::of(this), &WindowFit::areaChanged, this, &SettingsView::fitPages);
    // Sized once now, and again whenever the window's area changes.
    fitPages();
    // The stack is already on page 0 here, so no signal is emitted, but refreshTabBar still styles
    // the buttons.
    setCurrentIndex(0);
    // The tabs' fills are worked out from the theme.
    theme::followAppearance(this, [this] { refreshTabBar(); });
}

// Fits the pages into the screen's free area, less the window frame and the tab bar. The bar's
// height, read from layout item 0, is added to the top of the frame margins. For example, with a
// 40-pixel bar, the pages get at most the free height minus the frame and 40.
void SettingsView::fitPages() {
    const WindowFit *fit = WindowFit::of(this);
    const int bar = layout()->itemAt(0)->sizeHint().height();
    const QSize pages = ScreenFit::fitted(theme::scaled(contentSize), fit->availableArea(), fit->frame() + QMargins(0, bar, 0, 0));
    // Returns early when nothing changed, so an areaChanged with the same result causes no new
    // layout.
    if (m_pages->size() == pages && minimumWidth() == pages.width())
        return;
    m_pages->setFixedSize(pages);
    // Only the width is fixed; the height follows the fixed-height pages and the bar.
    setFixedWidth(pages.width());
}

SettingsView::~SettingsView() {
    // Pages observe the models: they go first.
    delete m_pages;
    m_pages = nullptr;
}

QWidget *SettingsView::buildTabBar() {
    auto *bar = new TabBar(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(theme::standardSpacing, 6, theme::standardSpacing, 6);
    row->setSpacing(2);
    row->addStretch(1);
    // Each button holds its index, so tabs().at(i), m_buttons.at(i) and page i stay aligned.
    for (int i = 0; i < tabs().size(); ++i) {
        const Tab &tab = tabs().at(i);
        auto *button = new PlainButton(bar, HoverFeedback::Transition::easeInOut);
        button->setPressedDimming(false);
        button->setFocusPolicy(Qt::TabFocus); // a click selects without leaving a focus ring
        button->setObjectName(QStringLiteral("settingsTab"));
        button->setFixedWidth(theme::scaled(tabButtonWidth));
        button->setToolTip(tab.title);
        button->setAccessibleName(tab.title);
        auto *item = new QVBoxLayout(button);
        item->setContentsMargins(4, 5, 4, 4);
        item->setSpacing(2);
        // Given no colour here; refreshTabBar sets the colour and hierarchy. It finds this view
        // and the title through the object names "symbol" and "title", so they must stay as they
        // are.
        auto *symbol = new SymbolView(tab.symbol, QColor(), 17, button);
        symbol->setObjectName(QStringLiteral("symbol"));
        item->addWidget(symbol, 0, Qt::AlignHCenter);
        auto *title = new ElidedLabel(tab.title, theme::TextStyle::caption, button);
        title->setObjectName(QStringLiteral("title"));
        title->setAlignment(Qt::AlignCenter);
        item->addWidget(title);
        row->addWidget(button);
        m_buttons.append(button);
        connect(button, &PlainButton::clicked, this, [this, i] { setCurrentIndex(i); });
    }
    row->addStretch(1);
    return bar;
}

int SettingsView::currentIndex() const {
    return m_pages->currentIndex();
}

void SettingsView::setCurrentIndex(int index) {
    // An index outside the pages is ignored, with no change and no signal.
    if (index < 0 || index >= m_pages->count())
        return;
    const bool changed = index != m_pages->currentIndex();
    m_pages->setCurrentIndex(index);
    refreshTabBar();
    if (changed)
        Q_EMIT currentIndexChanged(index);
}

// Restyles every button each time, so the previously selected one goes back to the plain look. The
// selected tab gets a 10 % fill, a cyan symbol and primary title text. The others get no fill and
// secondary text.
void SettingsView::refreshTabBar() {
    for (int i = 0; i < m_buttons.size(); ++i) {
        PlainButton *button = m_buttons.at(i);
        const bool selected = i == m_pages->currentIndex();
        const QColor fill = theme::withAlpha(theme::primary(this), selected ? 0.1 : 0);
        button->setCardLook({fill}, {theme::withAlpha(theme::primary(this), selected ? 0.1 : 0.05)}, 6, 0);
        auto *symbol = button->findChild<SymbolView *>(QStringLiteral("symbol"));
        symbol->setHierarchy(theme::Hierarchy::secondary);
        if (selected)
            symbol->setColor(theme::SystemColor::cyan);
        auto *title = button->findChild<ElidedLabel *>(QStringLiteral("title"));
        title->setHierarchy(selected ? theme::Hierarchy::primary : theme::Hierarchy::secondary);
        button->update();
    }
}

QWidget *SettingsView::page(int index) const {
    // Like QStackedWidget::widget, returns null for an index with no page.
    return m_pages->widget(index);
}

QWidget *SettingsView::pageArea() const {
    return m_pages;
}

} // namespace halvane
