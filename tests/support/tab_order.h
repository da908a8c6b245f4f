#pragma once

#include <QAbstractScrollArea>
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace halvane::test {

// The widgets Tab visits in `window`, in order, once round from the first.
inline QList<QWidget *> tabStops(QWidget *window, int limit = 200) {
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        ADD_FAILURE() << "the window did not become active";
    QList<QWidget *> stops;
    for (int i = 0; i < limit; ++i) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QTest::keyClick(target, Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || stops.contains(now))
            break;
        stops.append(now);
    }
    return stops;
}

inline QString describe(const QWidget *widget) {
    const QString name = !widget->accessibleName().isEmpty() ? widget->accessibleName() : widget->objectName();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), name);
}

// Where `widget` lies in its window as laid out, whatever its scroll areas are scrolled to: a stop brought into view
// moves on screen, not in the reading order.
inline QRect laidOutRect(const QWidget *widget) {
    QPoint at;
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        const auto *area = parent ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
        const bool scrolledContent = area && parent == area->viewport();
        if (!scrolledContent)
            at += w->pos();
    }
    return QRect(at, widget->size());
}

// Every stop is something the user sees (shown, not empty, on screen once focused), and each comes after the one
// before in reading order: further down, or on the same line further right.
inline void expectVisibleStopsInReadingOrder(const QList<QWidget *> &stops) {
    QStringList all;
    for (const QWidget *stop : stops)
        all << describe(stop);
    SCOPED_TRACE("Tab stops: " + all.join(QStringLiteral(", ")).toStdString());
    QRect previous;
    for (QWidget *stop : stops) {
        stop->setFocus(Qt::TabFocusReason); // the scroll areas bring it into view
        QCoreApplication::processEvents();
        EXPECT_TRUE(stop->isVisible()) << describe(stop).toStdString();
        EXPECT_GE(stop->width(), 4) << describe(stop).toStdString();
        EXPECT_GE(stop->height(), 4) << describe(stop).toStdString();
        EXPECT_FALSE(stop->visibleRegion().isEmpty()) << describe(stop).toStdString() << " is not on screen";
        const QRect here = laidOutRect(stop);
        if (previous.isValid()) {
            const bool sameLine = here.top() < previous.bottom() && previous.top() < here.bottom();
            const bool after = sameLine ? here.left() >= previous.right() - 1 : here.top() >= previous.top();
            EXPECT_TRUE(after) << describe(stop).toStdString() << " at (" << here.x() << "," << here.y()
                               << ") comes before the previous stop at (" << previous.x() << "," << previous.y() << ")";
        }
        previous = here;
    }
}

} // namespace halvane::test
