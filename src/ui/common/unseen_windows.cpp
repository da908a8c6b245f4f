#include "ui/common/unseen_windows.h"

#include "platform/memory_release.h"
#include "ui/common/floating_window.h"
#include "ui/common/symbol_image.h"

#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QPixmapCache>
#include <QWidget>

namespace halvane {

UnseenWindows::UnseenWindows(MemoryRelease &release, QObject *parent) : QObject(parent), m_release(release) {
    qApp->installEventFilter(this);
}

UnseenWindows::~UnseenWindows() {
    if (qApp)
        qApp->removeEventFilter(this);
}

bool UnseenWindows::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Hide && type != QEvent::WindowStateChange)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (!widget->isWindow())
        return false;
    if (type == QEvent::Hide || widget->isMinimized())
        m_release.request();
    else if (widget->backingStore() && widget->backingStore()->size() != widget->size())
        // Restored after its frame went: painted whole now, even where the platform sends no expose for it.
        widget->update();
    return false;
}

int UnseenWindows::dropUnseen() {
    int dropped = 0;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && !window->isMinimized())
            continue;
        if (auto *floating = qobject_cast<FloatingWindow *>(window))
            floating->dropPicture();
        QBackingStore *store = window->testAttribute(Qt::WA_WState_Created) ? window->backingStore() : nullptr;
        // The smallest store there is: painting compares the store's size with the window's and makes it anew,
        // repainting everything, as when the window was first shown.
        if (store && store->size().width() * store->size().height() > 1) {
            store->resize(QSize(1, 1));
            ++dropped;
        }
    }
    return dropped;
}

void UnseenWindows::release() {
    dropUnseen();
    // Drawn again by the windows in sight as they next paint; what the others had drawn goes.
    SymbolImage::dropCachedGlyphs();
    QPixmapCache::clear();
    MemoryRelease::trimHeap();
}

} // namespace halvane
