// The real application with a command pipe, so a script can follow which window holds the keyboard and what reached
// its fields while xdotool presses keys. Windows are named by their object name, else their title, else their class
// (spaces as "_"). Reads one command per line on standard input:
//   focus        prints "WIDGET WINDOW": the focused control (object name, accessible name or class) and its window,
//                or "none"
//   text         prints the text of the focused field (spaces as "_", "(empty)" when empty), or "none"
//   mark         remembers the focused field; prints its name, or "none"
//   marked       prints the text of the remembered field, as `text` does, or "none" once it is gone
//   active       prints the window the window manager names active: one of ours by name, "other" for another
//                program's, "none"
//   visible NAME prints "yes" while a window of that name is on screen, else "no"
//   tray         prints "x y", the middle of the tray icon, or "none"
//   quit
#include "app/app_delegate.h"
#include "app/halvane_app.h"
#include "app/single_instance.h"
#include "platform/linux/x11_window_state.h"
#include "platform/scheduler.h"
#include "walk_driver.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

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

QString controlName(const QWidget *widget) {
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    if (!widget->accessibleName().isEmpty())
        return spaced(widget->accessibleName());
    return QString::fromLatin1(widget->metaObject()->className());
}

// The text of a field, or none for a control that holds no text.
std::optional<QString> fieldText(const QWidget *widget) {
    QString text;
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        text = line->text();
    else if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        text = plain->toPlainText();
    else
        return std::nullopt;
    return text.isEmpty() ? QStringLiteral("(empty)") : spaced(text);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    walk::prepareApplication();

    // Answers `halvane --quick-start` as the program does.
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

    QPointer<QWidget> marked;
    walk::CommandPipe commands([&marked](const QString &verb, const QString &rest) {
        if (verb == QLatin1String("focus")) {
            const QWidget *focused = QApplication::focusWidget();
            walk::answer(focused ? controlName(focused) + QLatin1Char(' ') + windowName(focused->window())
                                 : QStringLiteral("none"));
        } else if (verb == QLatin1String("text")) {
            const std::optional<QString> text = fieldText(QApplication::focusWidget());
            walk::answer(text.value_or(QStringLiteral("none")));
        } else if (verb == QLatin1String("mark")) {
            QWidget *focused = QApplication::focusWidget();
            marked = fieldText(focused) ? focused : nullptr;
            walk::answer(marked ? controlName(marked) : QStringLiteral("none"));
        } else if (verb == QLatin1String("marked")) {
            walk::answer(marked ? fieldText(marked).value_or(QStringLiteral("none")) : QStringLiteral("none"));
        } else if (verb == QLatin1String("active")) {
            const quintptr active = X11WindowState::activeWindow();
            QString name = active ? QStringLiteral("other") : QStringLiteral("none");
            for (QWidget *top : QApplication::topLevelWidgets())
                if (active && top->internalWinId() == active)
                    name = windowName(top);
            walk::answer(name);
        } else if (verb == QLatin1String("visible")) {
            bool shown = false;
            for (QWidget *top : QApplication::topLevelWidgets())
                shown = shown || (top->isVisible() && windowName(top) == rest.trimmed());
            walk::answer(shown ? QStringLiteral("yes") : QStringLiteral("no"));
        } else if (verb == QLatin1String("tray")) {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->inherits("QSystemTrayIconSys"))
                    return walk::answerPoint(top, top->rect().center());
            walk::answerNone();
        } else if (verb == QLatin1String("quit")) {
            QApplication::quit();
        }
    });
    const int status = app.exec();
    instance.reset();
    return status;
}
