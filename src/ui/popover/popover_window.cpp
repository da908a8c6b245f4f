#include "ui/popover/popover_window.h"

#include "platform/linux/x11_window_state.h"
#include "ui/common/slim_scroll_bar.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace halvane {

namespace {

// Sees every top-level window of the program that is shown or raised.
class WindowsComingForward final : public QObject {
public:
    WindowsComingForward(std::function<void(QWidget *)> seen, QObject *parent)
        : QObject(parent), m_seen(std::move(seen)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if ((event->type() == QEvent::Show || event->type() == QEvent::ZOrderChange) && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow())
                m_seen(widget);
        }
        return false;
    }

private:
    std::function<void(QWidget *)> m_seen;
};

} // namespace

PopoverWindow::PopoverWindow(QWidget *content, QWidget *parent)
    : FloatingWindow(theme::Material::popover, cornerRadius, Kind::popup, parent), m_content(content) {
    setObjectName(QStringLiteral("halvanePopover"));
    setWindowTitle(QStringLiteral("Halvane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // No Tab stop of its own: Tab goes straight to the cards and links inside.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The window sizes the content itself, at its height for the width, so nothing stretches it.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The window paints the material; the scroll area and the screens lie on it transparently.
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    SlimScrollBar::install(m_scroll, SlimScrollBar::popoverLook);
    m_scroll->setWidget(content);
    layout->addWidget(m_scroll);
    // Any change of the content's layout (a new screen, a section opening) refits the window.
    content->installEventFilter(this);
    setFixedWidth(windowWidth());
    // Another window shown or raised (whatever opens it: the hotkey, the main window, `halvane --quick-start`) would
    // get no key while the popover holds the keyboard, and be drawn under it: the popover closes first.
    m_windowWatch = new WindowsComingForward(
        [this](QWidget *window) {
            if (window != this && isVisible() && takesKeyboard(window))
                hide();
        },
        this);
}

int PopoverWindow::windowWidth() const {
    return std::min(theme::scaled(popoverWidth), std::max(popoverWidth, availableArea().width()));
}

QRect PopoverWindow::availableArea() const {
    if (m_screenArea.isValid())
        return m_screenArea;
    QScreen *screen = nullptr;
    if (m_anchor.isValid())
        screen = QGuiApplication::screenAt(m_anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

int PopoverWindow::contentHeight(int width) const {
    // Fonts and styles settle when a widget is polished; measure after that.
    m_content->ensurePolished();
    if (m_content->hasHeightForWidth())
        return m_content->heightForWidth(width);
    return m_content->sizeHint().height();
}

void PopoverWindow::fitToContent() {
    const QRect area = availableArea();
    // Below the icon when the tray is at the top, above it when the tray is at the bottom.
    const bool above = m_anchor.isValid() && m_anchor.center().y() > area.center().y();
    int room = area.height();
    if (m_anchor.isValid())
        room = above ? m_anchor.top() - area.top() : area.bottom() - m_anchor.bottom();
    room = std::max(room, 120);
    const int wanted = contentHeight();
    const int height = std::min(wanted, room);
    // A scroll bar only when the screen is taller than the room, and then the content is as wide as what is left.
    const bool scrolls = wanted > room;
    m_scroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int width = windowWidth();
    setFixedWidth(width);
    const int contentWidth = width - (scrolls ? m_scroll->verticalScrollBar()->sizeHint().width() : 0);
    m_content->resize(contentWidth, scrolls ? contentHeight(contentWidth) : wanted);
    setFixedHeight(std::max(height, 1));

    int x = area.right() - width + 1;
    int y = area.top();
    if (m_anchor.isValid()) {
        x = m_anchor.right() - width + 1;
        y = above ? m_anchor.top() - height : m_anchor.bottom() + 1;
    }
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() - width + 1));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() - height + 1));
    move(x, y);
}

void PopoverWindow::prepare() {
    fitToContent();
    winId();
    // One picture of the content off screen loads the fonts and symbols the first open would otherwise wait for.
    QPixmap warm(size());
    warm.fill(Qt::transparent);
    render(&warm);
}

void PopoverWindow::showUnder(const QRect &anchor) {
    m_anchor = anchor;
    fitToContent();
    m_scroll->verticalScrollBar()->setValue(0);
    if (!isVisible()) {
        m_keyboard.opened(X11WindowState::activeWindow(), winId());
        qApp->installEventFilter(m_windowWatch);
    }
    show();
    raise();
    activateWindow();
}

void PopoverWindow::toggleUnder(const QRect &anchor) {
    if (isVisible()) {
        hide();
        return;
    }
    // A click on the icon while the popup is open first closes the popup (a click outside it); the same click then
    // reaches the icon and must not open it again.
    if (m_sinceHidden.isValid() && m_sinceHidden.elapsed() < reopenGuardMs)
        return;
    showUnder(anchor);
}

void PopoverWindow::hideEvent(QHideEvent *event) {
    qApp->removeEventFilter(m_windowWatch);
    m_keyboard.closed(PopoverKeyboard::Close::other);
    m_sinceHidden.start();
    FloatingWindow::hideEvent(event);
}

bool PopoverWindow::takesKeyboard(const QWidget *window) const {
    bool owned = false;
    for (const QWidget *w = window; w && !owned; w = w->parentWidget())
        owned = w == this;
    return PopoverKeyboard::closesPopover(
        {window->windowFlags(), window->testAttribute(Qt::WA_ShowWithoutActivating), owned});
}

bool PopoverWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_content && event->type() == QEvent::LayoutRequest && isVisible())
        fitToContent();
    return FloatingWindow::eventFilter(watched, event);
}

void PopoverWindow::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        const quintptr previous = m_keyboard.closed(PopoverKeyboard::Close::escape);
        hide();
        // Back to the window the user was in, not whichever window the window manager picks now.
        if (previous)
            X11WindowState::activate(previous);
        return;
    }
    FloatingWindow::keyPressEvent(event);
}

} // namespace halvane
