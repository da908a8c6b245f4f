// Hotkey press → quick start panel painted, in the real application with 300 installed desktop entries. The hotkey
// service recognises the press, the delegate builds a fresh panel (which reads the installed applications and the
// saved sessions) and shows it; the clock stops when the panel's content has been painted. Prints each figure.
// Needs a display (Xvfb) or QT_QPA_PLATFORM=offscreen. Usage: halvane_quick_start_bench [presses, default 30]
#include "app/app_delegate.h"
#include "app/halvane_app.h"
#include "hotkey/global_hot_key_manager.h"
#include "platform/log.h"
#include "ui/common/theme.h"
#include "ui/quick_start/quick_start_panel.h"
#include "ui/quick_start/quick_start_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace halvane;

namespace {

constexpr int entryCount = 300;

void writeEntries(const QString &dir) {
    QDir().mkpath(dir);
    const char *categories[] = {
        "Development;IDE;", "Network;Chat;", "AudioVideo;Player;", "Office;WordProcessor;", "Graphics;", "Game;",
        "Utility;"};
    for (int i = 0; i < entryCount; ++i) {
        QFile file(QStringLiteral("%1/org.example.App%2.desktop").arg(dir).arg(i, 3, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            continue;
        file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Example App %1\nGenericName=Tool\n"
                                  "Comment=An application for the benchmark\nExec=/usr/bin/example-%1 %U\n"
                                  "Icon=example-%1\nCategories=%2\nTerminal=false\n\n[Desktop Action New]\n"
                                  "Name=New Window\nExec=/usr/bin/example-%1 --new\n")
                       .arg(i)
                       .arg(QLatin1String(categories[i % 7]))
                       .toUtf8());
    }
}

// Sees the panel's paint: the first paint of its content and the end of the last widget painted in that pass.
class PaintWatch final : public QObject {
public:
    QElapsedTimer *clock = nullptr;
    double viewPaintStart = -1;
    double lastPaintEnd = -1;

    void reset() { viewPaintStart = lastPaintEnd = -1; }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (!qobject_cast<QuickStartPanel *>(widget->window()))
            return false;
        if (viewPaintStart < 0 && qobject_cast<QuickStartView *>(widget))
            viewPaintStart = now();
        static_cast<QObject *>(widget)->event(event); // paint it here, to read the clock after it
        if (viewPaintStart >= 0)
            lastPaintEnd = now();
        return true;
    }

private:
    double now() const { return static_cast<double>(clock->nsecsElapsed()) / 1e6; }
};

} // namespace

int main(int argc, char **argv) {
    const int presses = argc > 1 ? std::max(3, atoi(argv[1])) : 30;
    QTemporaryDir home, config, data, system;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    // Only the benchmark's entries: the machine's own would change the count.
    qputenv("XDG_DATA_DIRS", system.path().toUtf8());
    writeEntries(data.path() + QStringLiteral("/applications"));

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    theme::installApplicationLook();
    Log::setSink([](const QString &) {});
    HalvaneApp halvane;
    halvane.start();
    // The application's own start (main window, tray) settles first.
    QElapsedTimer startup;
    startup.start();
    while (startup.elapsed() < 1000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    GlobalHotKeyManager *keys = halvane.hotKeys();
    quint64 flags = keys->modifier1().modifierFlag();
    if (keys->modifier2())
        flags |= keys->modifier2()->modifierFlag();

    QList<double> figures;
    QList<double> listedMs;
    QList<double> paintStarts;
    int appsShown = 0;
    QElapsedTimer clock;
    PaintWatch watch;
    watch.clock = &clock;
    for (int i = 0; i < presses; ++i) {
        watch.reset();
        app.installEventFilter(&watch);
        clock.start();
        keys->handleKeyEvent(keys->hotKey().keyCode(), flags);
        QElapsedTimer limit;
        limit.start();
        double shownMs = -1;
        while (shownMs < 0 && limit.elapsed() < 5000) {
            // One pass at a time: the pass that painted the panel also put it on the screen.
            QApplication::processEvents(QEventLoop::AllEvents);
            if (watch.viewPaintStart >= 0)
                shownMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        }
        app.removeEventFilter(&watch);
        if (shownMs < 0) {
            std::printf("press %d: the panel never painted\n", i + 1);
            return 1;
        }
        figures << shownMs;
        paintStarts << watch.viewPaintStart;
        // The list is read right after the first paint; it must be there before the next press.
        if (auto *panel = qobject_cast<QuickStartPanel *>(halvane.delegate().quickStartWindow())) {
            QElapsedTimer wait;
            wait.start();
            while (panel->view()->flow().availableApps().isEmpty() && wait.elapsed() < 2000)
                QApplication::processEvents(QEventLoop::AllEvents, 5);
            appsShown = static_cast<int>(panel->view()->flow().availableApps().size());
            listedMs << static_cast<double>(clock.nsecsElapsed()) / 1e6;
        }
        // The hotkey again closes it.
        keys->handleKeyEvent(keys->hotKey().keyCode(), flags);
        QElapsedTimer settle;
        settle.start();
        while (halvane.delegate().quickStartWindow() && settle.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        // A person presses the hotkey again only later: the closed panel is gone and the desktop idle by then.
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QList<double> sorted = figures;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted.at(sorted.size() / 2);
    const double p90 = sorted.at(std::min<qsizetype>(sorted.size() - 1, sorted.size() * 9 / 10));
    std::printf("quick start panel, hotkey press to painted, %d installed entries (%d applications listed), %d presses "
                "on %s\n",
                entryCount, appsShown, presses, qPrintable(QGuiApplication::platformName()));
    std::printf("  first  %.1f ms\n  median %.1f ms\n  p90    %.1f ms\n  max    %.1f ms\n", figures.constFirst(),
                median, p90, sorted.constLast());
    std::printf("  goal   < 50 ms: %s\n", sorted.constLast() < 50 ? "met (every press)" : "NOT met");
    std::sort(paintStarts.begin(), paintStarts.end());
    std::printf("  (painting began after: median %.1f ms, max %.1f ms)\n", paintStarts.at(paintStarts.size() / 2),
                paintStarts.constLast());
    std::sort(listedMs.begin(), listedMs.end());
    if (!listedMs.isEmpty())
        std::printf("  (the application list ready after the press: median %.1f ms, max %.1f ms)\n",
                    listedMs.at(listedMs.size() / 2), listedMs.constLast());
    return 0;
}
