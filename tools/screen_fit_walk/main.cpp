// The real application with a command pipe, so a script can check under Xvfb, at any text size, that every window
// of Halvane lies within the screen's free area and that the buttons that end a screen can be seen. Windows are named
// by their object name, else their title, else their class (spaces as "_"); controls by their object name, accessible
// name, button text, field placeholder or label text (spaces as "_"). Sizes are the app's own (device-independent).
// Reads one command per line on standard input:
//   windows        prints one line of "NAME:x,y,w×h" for every window on screen (frame included), or "none"
//   outside        prints the windows whose frame crosses the free area of their screen, as "NAME:frame/area", or
//                  "none"
//   seen TEXT      "yes" when a control named TEXT (or a label holding it) is on screen whole: inside every scroll
//                  view and parent around it, its window inside the screen's free area; "no WHY" otherwise
//   point TEXT     prints "x y", the middle of that control in the screen's own pixels (for xdotool), or "none"
//   tray           the middle of the tray icon, as `point`
//   signup EMAIL PASSWORD   makes an account on the configured backend (or signs in); prints "auth=yes|no"
//   checklist      opens the checklist window (during a dive)
//   surface        ends the running dive at once
//   quit
#include "app/app_delegate.h"
#include "app/halvane_app.h"
#include "app/single_instance.h"
#include "backend/auth_manager.h"
#include "platform/scheduler.h"
#include "session/dive_manager.h"
#include "ui/in_dive/task_list_window_controller.h"
#include "walk_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>

#include <memory>
#include <optional>

using namespace halvane;

namespace {

QString spaced(QString text) {
    return text.replace(QLatin1Char(' '), QLatin1Char('_'));
}

QString windowName(const QWidget *window) {
    if (!window->objectName().isEmpty())
        return window->objectName();
    if (!window->windowTitle().isEmpty())
        return spaced(window->windowTitle());
    return QString::fromLatin1(window->metaObject()->className());
}

QString rectText(const QRect &r) {
    return QStringLiteral("%1,%2,%3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The windows a user sees: shown, not the tray icon's own, not a tooltip.
QList<QWidget *> shownWindows() {
    QList<QWidget *> windows;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->inherits("QSystemTrayIconSys") || top->inherits("QTipLabel") ||
            top->windowOpacity() == 0.0)
            continue;
        windows.append(top);
    }
    return windows;
}

QRect areaOf(const QWidget *window) {
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Whether `widget` goes by `text`: exactly, or (`within`) as a label that holds it among other words.
bool names(const QWidget *widget, const QString &text, bool within) {
    if (within) {
        const auto *label = qobject_cast<const QLabel *>(widget);
        return label && spaced(label->text()).contains(text);
    }
    if (widget->objectName() == text || spaced(widget->accessibleName()) == text)
        return true;
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        if (spaced(button->text()) == text)
            return true;
    if (const auto *field = qobject_cast<const QLineEdit *>(widget))
        if (spaced(field->placeholderText()) == text)
            return true;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return spaced(label->text()) == text;
    return false;
}

// The shown controls named `text`; failing any, the labels holding it.
QList<QWidget *> named(const QString &text) {
    for (const bool within : {false, true}) {
        QList<QWidget *> found;
        for (QWidget *window : shownWindows()) {
            if (names(window, text, within))
                found.append(window);
            for (QWidget *child : window->findChildren<QWidget *>())
                if (child->isVisible() && names(child, text, within))
                    found.append(child);
        }
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// Why `widget` is not seen whole, or nothing when it is.
std::optional<QString> unseen(const QWidget *widget) {
    const QWidget *window = widget->window();
    const QRect frame = window->frameGeometry();
    if (!areaOf(window).contains(frame))
        return QStringLiteral("window %1 outside %2").arg(rectText(frame), rectText(areaOf(window)));
    QRect shown = QRect(widget->mapTo(window, QPoint()), widget->size());
    const QRect whole = shown;
    for (const QWidget *up = widget->parentWidget(); up && up != window; up = up->parentWidget())
        shown &= QRect(up->mapTo(window, QPoint()), up->size());
    shown &= window->rect();
    if (shown != whole)
        return QStringLiteral("shows %1 of %2 in %3").arg(rectText(shown), rectText(whole), windowName(window));
    return std::nullopt;
}

void answerScreenPoint(const QWidget *widget) {
    if (!widget)
        return walk::answerNone();
    const QPoint global = widget->mapToGlobal(widget->rect().center());
    const qreal ratio = widget->window()->windowHandle() ? widget->window()->windowHandle()->devicePixelRatio() : 1.0;
    walk::answer(QStringLiteral("%1 %2").arg(qRound(global.x() * ratio)).arg(qRound(global.y() * ratio)));
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    walk::prepareApplication();

    QtScheduler scheduler;
    std::unique_ptr<SingleInstance> instance;
    if (const std::optional<QString> folder = SingleInstance::defaultFolder()) {
        instance = std::make_unique<SingleInstance>(scheduler, *folder);
        if (instance->start({}) != SingleInstance::Start::First)
            instance.reset();
    }
    HalvaneApp halvane;
    if (instance)
        QObject::connect(instance.get(), &SingleInstance::quickStartRequested, &halvane.delegate(),
                         &AppDelegate::handleHotKeyActivated);
    halvane.start();

    walk::CommandPipe commands([&halvane](const QString &verb, const QString &rest) {
        const QString text = rest.trimmed();
        if (verb == QLatin1String("windows") || verb == QLatin1String("outside")) {
            QStringList lines;
            for (const QWidget *window : shownWindows()) {
                const QRect frame = window->frameGeometry();
                if (verb == QLatin1String("windows"))
                    lines << windowName(window) + QLatin1Char(':') + rectText(frame);
                else if (!areaOf(window).contains(frame))
                    lines << windowName(window) + QLatin1Char(':') + rectText(frame) + QLatin1Char('/') +
                                 rectText(areaOf(window));
            }
            walk::answer(lines.isEmpty() ? QStringLiteral("none") : lines.join(QLatin1Char(' ')));
        } else if (verb == QLatin1String("seen")) {
            const QList<QWidget *> found = named(text);
            if (found.isEmpty())
                return walk::answer(QStringLiteral("no (none shown)"));
            for (const QWidget *widget : found)
                if (const std::optional<QString> why = unseen(widget))
                    return walk::answer(QStringLiteral("no (") + *why + QLatin1Char(')'));
            walk::answer(QStringLiteral("yes"));
        } else if (verb == QLatin1String("point")) {
            const QList<QWidget *> found = named(text);
            answerScreenPoint(found.isEmpty() ? nullptr : found.constFirst());
        } else if (verb == QLatin1String("tray")) {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->inherits("QSystemTrayIconSys"))
                    return answerScreenPoint(top);
            walk::answerNone();
        } else if (verb == QLatin1String("signup")) {
            AuthManager &auth = halvane.auth();
            const QString email = text.section(QLatin1Char(' '), 0, 0);
            const QString password = text.section(QLatin1Char(' '), 1);
            auth.signUp(email, password, [&auth, email, password] {
                if (auth.isAuthenticated())
                    return walk::answer(QStringLiteral("auth=yes"));
                auth.signIn(email, password, [&auth] {
                    walk::answer(auth.isAuthenticated() ? QStringLiteral("auth=yes") : QStringLiteral("auth=no"));
                });
            });
        } else if (verb == QLatin1String("checklist")) {
            halvane.taskList().showWindow();
            walk::answer(QStringLiteral("ok"));
        } else if (verb == QLatin1String("surface")) {
            halvane.engine().surface(true);
            walk::answer(QStringLiteral("ok"));
        } else if (verb == QLatin1String("quit")) {
            QApplication::quit();
        }
    });
    const int status = app.exec();
    instance.reset();
    return status;
}
