// Renders every registered screen state to a PNG: `halvane_gallery --out DIR [--only REGEX] [--list] [--switched]`.
// Fails (exit 1) when a shot builds nothing or an empty picture, or when a symbol name is unknown.

#include "gallery.h"
#include "gallery_environment.h"

#include "platform/log.h"
#include "ui/common/motion.h"
#include "ui/common/theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

using namespace halvane;

namespace {

// Writes the line with a newline to stdout and flushes at once, so progress shows in order even
// through a pipe and is not lost if the process later aborts with output still buffered.
void print(const QString &line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// A desktop to put windows on: a wallpaper of light and dark areas and a window behind, so that translucency and
// the corners of a rounded window show.
void paintDesktop(QPainter &painter, const QRect &area) {
    // The wallpaper runs diagonally from the area's top-left to its bottom-right through three
    // colour stops, so a window in the middle has a different colour under each of its corners.
    QLinearGradient wallpaper(area.topLeft(), area.bottomRight());
    wallpaper.setColorAt(0.0, QColor(78, 112, 150));
    wallpaper.setColorAt(0.55, QColor(150, 120, 160));
    wallpaper.setColorAt(1.0, QColor(232, 178, 130));
    painter.fillRect(area, wallpaper);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 250, 252));
    // A light block starts at the horizontal centre, a third of the way down, and is as large as
    // the whole area, so it runs off the right and bottom edges like a window partly behind the
    // shot. For a 340x190 area it starts at (170, 63).
    painter.drawRect(
        QRect(area.left() + area.width() / 2, area.top() + area.height() / 3, area.width(), area.height()));
    painter.setBrush(QColor(40, 44, 52));
    // A dark block starts 10 px left of the area and two thirds of the way down, so the
    // bottom-left corner sits on a dark surface and the top-right on a light one.
    painter.drawRect(QRect(area.left() - 10, area.top() + area.height() * 2 / 3, area.width() / 3, area.height()));
    // Six faint white bars (alpha 60 of 255), 6 px high at a 14 px pitch, inset 14 px into the
    // light block, break up its flat surface.
    painter.setBrush(QColor(255, 255, 255, 60));
    for (int i = 0; i < 6; ++i)
        painter.drawRect(QRect(area.left() + area.width() / 2 + 14, area.top() + area.height() / 3 + 14 + i * 14,
                               area.width() / 3, 6));
}

// True when every pixel equals the top-left one. A null image also counts as uniform, so a crop
// that yields nothing is reported as "nothing drawn" rather than passing.
bool uniform(const QImage &image) {
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

// How many pixels differ, and where.
std::pair<qsizetype, QRect> difference(const QImage &a, const QImage &b) {
    // Pictures of different sizes count every pixel of `a` as differing. The count is at least 1,
    // so a mismatch where `a` has no area is still reported, and the region is all of `a`.
    if (a.size() != b.size())
        return {std::max<qsizetype>(1, qsizetype(a.width()) * a.height()), a.rect()};
    qsizetype count = 0;
    QRect where;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++count;
                where |= QRect(x, y, 1, 1);
            }
        }
    }
    // Identical pictures give a count of 0 and a null rect.
    return {count, where};
}

// Pumps events for at least `milliseconds` of real time, each round capped at 10 ms, so timers and
// animations advance as they would on screen. The do-while runs one round even for zero.
void settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < milliseconds);
}

// Every appearance other than dark is named light, and these names make up the file names.
QString appearanceName(theme::Appearance appearance) {
    return appearance == theme::Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

} // namespace

// The offscreen platform says it cannot raise or shape windows; that is expected here.
void quietOffscreenNotes(QtMsgType type, const QMessageLogContext &, const QString &message) {
    // Only messages that start with this prefix are dropped. Everything else goes to stderr, and a
    // fatal message still ends the process.
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::fputs(qPrintable(message + QLatin1Char('\n')), stderr);
    if (type == QtFatalMsg)
        std::abort();
}

int main(int argc, char **argv) {
    // The handler is installed before QApplication exists, so the platform plugin's messages
    // during start-up are filtered too.
    qInstallMessageHandler(quietOffscreenNotes);
    // The platform has to be chosen before QApplication loads its plugin. The offscreen one lets
    // the tool run with no display, while a value the caller set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("halvane-gallery"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders every screen state to a PNG."));
    parser.addHelpOption();
    // Without --out, pictures go to build/screenshots relative to the working directory.
    parser.addOption({QStringLiteral("out"), QStringLiteral("Directory for the pictures."), QStringLiteral("dir"),
                      QStringLiteral("build/screenshots")});
    parser.addOption(
        {QStringLiteral("only"), QStringLiteral("Only shots whose name matches."), QStringLiteral("regex")});
    parser.addOption({QStringLiteral("list"), QStringLiteral("List the shots and exit.")});
    parser.addOption({QStringLiteral("show"),
                      QStringLiteral("Show the first shot whose name matches as a live window (animations run) for a "
                                     "walk-through with xdotool; quits after --seconds."),
                      QStringLiteral("regex")});
    parser.addOption({QStringLiteral("appearance"), QStringLiteral("light or dark, for --show."),
                      QStringLiteral("appearance"), QStringLiteral("light")});
    parser.addOption({QStringLiteral("switched"),
                      QStringLiteral("Also picture each shot made in the other appearance and then switched to this "
                                     "one (<name>-<appearance>-switched.png); fails where it differs from one made "
                                     "after the switch.")});
    parser.addOption({QStringLiteral("seconds"), QStringLiteral("How long --show keeps the window."),
                      QStringLiteral("seconds"), QStringLiteral("600")});
    // Handles --help and unknown options itself by exiting, so the code below sees only valid
    // options.
    parser.process(app);

    const QList<gallery::Shot> &shots = gallery::allShots();
    // --list prints every registered name in registry order and ignores --only.
    if (parser.isSet(QStringLiteral("list"))) {
        for (const gallery::Shot &shot : shots)
            print(shot.name);
        return 0;
    }
    // An empty --only pattern matches every name, so all shots run by default.
    const QRegularExpression only(parser.value(QStringLiteral("only")));
    const bool switched = parser.isSet(QStringLiteral("switched"));
    // Exit code 2 marks bad usage or setup, and 1 marks failed shots.
    if (!only.isValid()) {
        print(QStringLiteral("Bad --only pattern: %1").arg(only.errorString()));
        return 2;
    }
    const QDir out(parser.value(QStringLiteral("out")));
    // mkpath creates the missing parent directories and also succeeds when the directory already
    // exists.
    if (!QDir().mkpath(out.absolutePath())) {
        print(QStringLiteral("Cannot create %1").arg(out.absolutePath()));
        return 2;
    }

    // The desktop's font as the platform gives it, before the kit replaces it; large-text shots change its size.
    const QFont desktopFont = QGuiApplication::font();
    // Rebuilds the application font from the desktop font captured above. A positive size
    // overrides the platform's size and zero or less keeps it. The body style derived from it then
    // becomes the app font. Every shot calls this, so one shot's large text does not carry over to
    // the next.
    const auto useDesktopFont = [&desktopFont](qreal points) {
        QFont font = desktopFont;
        if (points > 0)
            font.setPointSizeF(points);
        theme::followDesktopFont(font);
        QApplication::setFont(theme::font(theme::TextStyle::body));
    };
    // Runs after `desktopFont` is captured, because the application look replaces the platform
    // font.
    theme::installApplicationLook();
    Motion::setSymbolEffectsEnabled(true);

    // --show builds one shot as a real, visible window with live animations instead of writing
    // pictures.
    if (parser.isSet(QStringLiteral("show"))) {
        const QRegularExpression wanted(parser.value(QStringLiteral("show")));
        // The first match in registry order is used, even if several names match.
        const auto shot = std::find_if(shots.cbegin(), shots.cend(),
                                       [&wanted](const gallery::Shot &s) { return wanted.match(s.name).hasMatch(); });
        if (shot == shots.cend()) {
            print(QStringLiteral("No shot matches %1").arg(wanted.pattern()));
            return 2;
        }
        // Any value other than exactly "dark" gives light.
        const theme::Appearance appearance = parser.value(QStringLiteral("appearance")) == QLatin1String("dark")
                                                 ? theme::Appearance::dark
                                                 : theme::Appearance::light;
        theme::setApplicationAppearance(appearance);
        // Appearance and font are set before the shot is built, so its widgets pick them up when
        // they are created.
        useDesktopFont(shot->options.fontPoints);
        gallery::Environment environment(appearance);
        // A shot with no builder, or one that builds nothing, ends --show with exit code 1.
        QWidget *widget = shot->build ? shot->build(environment) : nullptr;
        if (!widget)
            return 1;
        // The sizing follows the picture path below: a fixed size wins over a width, and a width
        // takes its height from heightForWidth or the size hint. Unlike that path, there is no
        // minimum-height clamp and no off-screen attribute.
        if (shot->options.size.isValid())
            widget->resize(shot->options.size);
        else if (shot->options.width > 0)
            widget->resize(shot->options.width, widget->hasHeightForWidth()
                                                    ? widget->heightForWidth(shot->options.width)
                                                    : widget->sizeHint().height());
        widget->setWindowTitle(shot->name);
        // A fixed position lets a scripted walk-through aim the pointer at known coordinates.
        widget->move(100, 100);
        widget->show();
        print(QStringLiteral("Showing %1").arg(shot->name));
        // A --seconds value that is not a number gives 0, and the window then closes as soon as
        // the event loop starts.
        QTimer::singleShot(parser.value(QStringLiteral("seconds")).toInt() * 1000, &app, &QApplication::quit);
        const int code = QApplication::exec();
        // The widget is deleted before `environment`, which was declared earlier, goes out of
        // scope, so the widget never outlives the engine it uses.
        delete widget;
        return code;
    }

    // Lines logged outside a shot's engine (the symbol table logs once per process) are read here.
    QStringList looseLines;
    // The sink collects each line and echoes it. It refers to `looseLines` by reference and is
    // cleared at the end before that list goes away.
    Log::setSink([&looseLines](const QString &line) {
        looseLines.append(line);
        print(line);
    });

    // Failures are collected rather than stopping the run, so one run reports every failing shot.
    QStringList failures;
    int pictures = 0;
    // Two shots of one name would overwrite each other's pictures.
    QSet<QString> names;
    // Names are checked across all registered shots, whatever --only selects.
    for (const gallery::Shot &shot : shots) {
        if (names.contains(shot.name))
            failures.append(shot.name + QStringLiteral(": registered twice"));
        names.insert(shot.name);
    }
    // A shot made in `appearance`, shown and at rest, with the environment it lives in.
    struct Made {
        // Held by unique_ptr so that release() can delete the widget first and the environment
        // after it.
        std::unique_ptr<gallery::Environment> environment;
        QWidget *widget = nullptr;
    };
    // The order matters. Appearance and font come first, then animations are made immediate unless
    // the shot asks for settling time, so it is pictured at rest. Loose lines are cleared so only
    // this shot's lines are checked, and only then is a fresh environment made and the shot built
    // in it.
    const auto make = [&](const gallery::Shot &shot, theme::Appearance appearance) {
        theme::setApplicationAppearance(appearance);
        useDesktopFont(shot.options.fontPoints);
        Motion::setImmediate(shot.options.settleMs <= 0);
        looseLines.clear();
        Made made{std::make_unique<gallery::Environment>(appearance), nullptr};
        made.widget = shot.build ? shot.build(*made.environment) : nullptr;
        if (!made.widget)
            return made;
        QWidget *widget = made.widget;
        // show() then polishes and lays the widget out as a window without mapping it on any
        // screen.
        widget->setAttribute(Qt::WA_DontShowOnScreen);
        if (shot.options.size.isValid()) {
            widget->resize(shot.options.size);
        } else if (shot.options.width > 0) {
            const int w = shot.options.width;
            const int h = widget->hasHeightForWidth() ? widget->heightForWidth(w) : widget->sizeHint().height();
            // The height never drops below the minimum size hint. At width 300, a heightForWidth
            // of 180 with a minimum of 200 gives 300x200.
            widget->resize(w, std::max(h, widget->minimumSizeHint().height()));
        } else {
            // With no size or width given, the widget takes its own size hint.
            widget->adjustSize();
        }
        widget->show();
        // Lets layouts, pending polish and zero-delay timers queued during the build, such as
        // deferred focus, run before the picture is taken.
        QApplication::processEvents();
        // Shots with settling time run in real time and are pictured mid-motion.
        if (shot.options.settleMs > 0)
            settle(shot.options.settleMs);
        QApplication::processEvents();
        return made;
    };
    // The picture is the widget plus `margin` on each side: a 260x110 window with a margin of 40
    // gives a 340x190 image.
    const auto picture = [](const gallery::Shot &shot, QWidget *widget, theme::Appearance appearance) {
        const int margin = shot.options.margin;
        const QSize size = widget->size();
        QImage image(size + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&image);
            // The background is the painted desktop or the palette window colour of the appearance
            // passed in, not necessarily the application's current one.
            if (shot.options.desktop)
                paintDesktop(painter, image.rect());
            else
                painter.fillRect(image.rect(), theme::palette(appearance).color(QPalette::Window));
            painter.end();
        }
        // An empty widget leaves just the background. The caller reports that case as "empty
        // size".
        if (size.isEmpty())
            return image;
        // A translucent window is rendered into a transparent layer without its window background,
        // so only what it paints covers the background, and then drawn at the margin offset.
        if (widget->testAttribute(Qt::WA_TranslucentBackground)) {
            // A translucent window draws its own shape and leaves the rest see-through: laid over the desktop as a
            // compositor shows it, with the rounded corners it has on screen.
            QImage layer(size, QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
            widget->render(&layer, QPoint(), QRegion(), QWidget::DrawChildren);
            QPainter painter(&image);
            painter.drawImage(QPoint(margin, margin), layer);
        } else {
            // An opaque widget renders its own window background straight into the picture, offset
            // by the margin.
            widget->render(&image, QPoint(margin, margin), QRegion(),
                           QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
        return image;
    };
    // The widget goes before the environment that owns what it observes. The final event pass runs
    // deferred deletions before the next shot is built.
    const auto release = [](Made &made) {
        delete std::exchange(made.widget, nullptr);
        made.environment.reset();
        QApplication::processEvents();
    };

    for (const gallery::Shot &shot : shots) {
        // Shots that do not match --only are skipped silently.
        if (!only.match(shot.name).hasMatch())
            continue;
        // A shot is made once for each appearance it enables. A shot with neither enabled produces
        // no picture and no failure.
        QList<theme::Appearance> appearances;
        if (shot.options.light)
            appearances.append(theme::Appearance::light);
        if (shot.options.dark)
            appearances.append(theme::Appearance::dark);
        for (theme::Appearance appearance : appearances) {
            // Gives names like "kit_buttons-dark", with .png added when saving.
            const QString name = shot.name + QLatin1Char('-') + appearanceName(appearance);
            Made made = make(shot, appearance);
            // Nothing was built, so there is nothing to release; `made` and its environment are
            // freed when the loop moves on.
            if (!made.widget) {
                failures.append(name + QStringLiteral(": built nothing"));
                continue;
            }
            const QImage image = picture(shot, made.widget, appearance);
            // Only the widget's area is checked, without the margin, so a widget that paints
            // nothing is caught even when it sits over the varied desktop.
            if (made.widget->size().isEmpty())
                failures.append(name + QStringLiteral(": empty size"));
            else if (uniform(image.copy(QRect(QPoint(shot.options.margin, shot.options.margin), made.widget->size()))))
                failures.append(name + QStringLiteral(": nothing drawn"));
            // The picture is saved even when it was flagged, so failing states can be looked at.
            const QString file = out.filePath(name + QStringLiteral(".png"));
            if (!image.save(file))
                failures.append(name + QStringLiteral(": cannot write ") + file);
            else
                ++pictures;
            // Both the shot's own engine log and lines logged outside it count, so an unknown
            // symbol name fails the shot wherever it was logged.
            for (const QString &line : made.environment->logLines() + looseLines) {
                if (line.contains(QStringLiteral("Unknown symbol")))
                    failures.append(name + QStringLiteral(": ") + line);
            }
            // Released before the switched variant is built, so only one shot's widgets and engine
            // exist at a time.
            release(made);

            // The same state made in the other appearance while the desktop switches to this one: an open window
            // must look as one opened after the switch. Shots whose animations run are pictured mid-motion, so
            // they are left out.
            if (!switched || shot.options.settleMs > 0)
                continue;
            // For a dark picture the shot is first built in light, and the reverse.
            const theme::Appearance other =
                appearance == theme::Appearance::dark ? theme::Appearance::light : theme::Appearance::dark;
            // If building fails in the other appearance, the switched check is skipped without a
            // failure.
            Made before = make(shot, other);
            if (!before.widget)
                continue;
            // The application switches to the target appearance while the window is open, and the
            // event pass lets the widgets react before the picture is taken.
            theme::setApplicationAppearance(appearance);
            QApplication::processEvents();
            const QImage after = picture(shot, before.widget, appearance);
            const QString switchedName = name + QStringLiteral("-switched");
            if (after.save(out.filePath(switchedName + QStringLiteral(".png"))))
                ++pictures;
            // Compared pixel by pixel with the picture built directly in the target appearance.
            // Any differing pixel fails, and the report gives the count and the bounding box.
            const auto [differing, where] = difference(image, after);
            if (differing > 0)
                failures.append(QStringLiteral("%1: %2 pixels in (%3, %4) %5x%6 differ from one made in %7")
                                    .arg(switchedName)
                                    .arg(differing)
                                    .arg(where.x())
                                    .arg(where.y())
                                    .arg(where.width())
                                    .arg(where.height())
                                    .arg(appearanceName(appearance)));
            release(before);
        }
    }
    // The sink is cleared before `looseLines`, which it refers to, goes out of scope. Immediate
    // motion is turned off again.
    Log::setSink({});
    Motion::setImmediate(false);
    print(QStringLiteral("%1 pictures in %2").arg(pictures).arg(out.absolutePath()));
    for (const QString &failure : failures)
        print(QStringLiteral("FAILED %1").arg(failure));
    // Exit 0 only when nothing failed, duplicate names included.
    return failures.isEmpty() ? 0 : 1;
}
