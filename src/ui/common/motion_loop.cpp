#include "ui/common/motion_loop.h"

#include "platform/frame_player.h"
#include "platform/linux/x11_frame_player.h"
#include "ui/common/motion.h"
#include "ui/common/window_covering.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QList>
#include <QPaintEvent>
#include <QPainter>
#include <QPlatformSurfaceEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace halvane {

namespace {

FramePlayer *g_framePlayer = nullptr;
// Pictures being drawn for a player: the paints this sends through the window are no change to anyone's pictures.
bool g_drawingPictures = false;
// The clock's frames being painted: the paints this sends are the frames' own.
bool g_paintingFrames = false;
// Frames without anything else painting over a loop's area before its pictures are drawn again: an effect that
// animates over it (a bounce, a new symbol) is over first.
constexpr int quietFramesBeforeReplay = 3;

FramePlayer *framePlayer() {
    return g_framePlayer ? g_framePlayer : X11FramePlayer::shared();
}

} // namespace

// The one clock of every loop. Time is cut into 60 slots a second; a loop at 30 frames a second takes every second
// slot, one at 15 every fourth, so loops at related rates share their wake-ups. Between frames the clock sleeps in a
// single-shot timer set to the next slot that any running loop needs; with no loop running it does not wake at all.
class MotionClock final : public QObject {
public:
    static constexpr int slotsPerSecond = 60;

    static MotionClock &instance() {
        static auto *clock = new MotionClock;
        return *clock;
    }

    // On the monotonic clock, so that slots fall on its whole seconds (where the program's once-a-second work lands)
    // and the frame player's thread reads the same time.
    static qint64 nowMs() { return FramePlayer::monotonicNs() / 1'000'000; }

    void enlist(MotionLoop *loop) {
        if (!m_active.contains(loop))
            m_active.append(loop);
    }
    void dismiss(MotionLoop *loop) {
        m_active.removeAll(loop);
        stopRunning(loop);
    }
    void startRunning(MotionLoop *loop) {
        loop->m_nextSlot = slotAfter(slotAt(nowMs()), loop->m_stride);
        if (!m_running.contains(loop))
            m_running.append(loop);
        schedule();
    }
    void stopRunning(MotionLoop *loop) {
        if (m_running.removeAll(loop) > 0)
            schedule();
    }
    int runningCount() const { return static_cast<int>(m_running.size()); }

    // Whether another running loop of `window` may change any of `area` (the window's coordinates) with its frames.
    bool overlaps(const MotionLoop *loop, const QWidget *window, const QRect &area) const {
        return std::any_of(m_running.begin(), m_running.end(), [&](const MotionLoop *other) {
            return other != loop && other->m_owner->window() == window && other->frameArea().intersects(area);
        });
    }
    // Loops whose frames meet another's cannot be played from pictures: each picture would hold the other as it
    // happened to be. As loops of `window` start and stop, those that can be played are, and the others not.
    void replayWhereAlone(const QWidget *window) {
        const QList<MotionLoop *> loops = m_running;
        for (MotionLoop *loop : loops) {
            if (!loop->m_replay || loop->m_owner->window() != window)
                continue;
            if (overlaps(loop, window, loop->frameArea()))
                loop->stopReplay();
            else if (!loop->isReplaying())
                loop->replaySoon();
        }
    }

    // Whether frames are being delivered now: their repaints are gathered until all of them have run.
    bool isFiring() const { return m_firing; }
    void gather(QWidget *window) {
        if (!m_dirty.contains(window))
            m_dirty.append(window);
    }

private:
    MotionClock() {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { fire(); });
        // A window that comes out from under others starts its loops again; one that gets covered stops them.
        connect(&WindowCovering::instance(), &WindowCovering::changed, this, [this] {
            const QList<MotionLoop *> loops = m_active;
            for (MotionLoop *loop : loops)
                if (m_active.contains(loop))
                    loop->reconsider();
        });
    }

public:
    static qint64 slotAt(qint64 ms) { return ms * slotsPerSecond / 1000; }
    static qint64 slotAfter(qint64 slot, int stride) { return (slot / stride + 1) * stride; }
    static double msOf(qint64 slot) { return static_cast<double>(slot) * 1000.0 / slotsPerSecond; }

    // Wakes for the next slot any running loop needs; loops the frame player plays need none.
    void schedule() {
        qint64 next = -1;
        for (const MotionLoop *loop : std::as_const(m_running))
            if (!loop->isReplaying())
                next = next < 0 ? loop->m_nextSlot : std::min(next, loop->m_nextSlot);
        if (next < 0) {
            m_timer.stop();
            return;
        }
        const auto wait = static_cast<int>(std::ceil(msOf(next) - static_cast<double>(nowMs())));
        m_timer.start(std::max(0, wait));
    }

public:
    // Every running loop's frame at once when `all`, else those whose slot has come.
    void fire(bool all = false) {
        // A timer that fires a little early still serves its slot.
        const qint64 slot = slotAt(nowMs() + 2);
        const QList<MotionLoop *> due = m_running;
        m_firing = true;
        for (MotionLoop *loop : due) {
            if (!m_running.contains(loop) || loop->isReplaying() || (!all && loop->m_nextSlot > slot))
                continue; // stopped by an earlier frame, played by the server, or not its slot
            loop->m_nextSlot = slotAfter(slot, loop->m_stride);
            const double seconds = std::max(0.0, (msOf(slot) - static_cast<double>(loop->m_startedMs)) / 1000.0);
            loop->m_frame(seconds);
            loop->frameDelivered();
        }
        m_firing = false;
        // Painted and sent to the display within this wake-up: the window's own pass over what its widgets marked,
        // delivered now rather than left to the queue. (A repaint of the window's region would paint nothing where
        // an opaque child covers it: Qt leaves such areas to the child.)
        const QList<QPointer<QWidget>> dirty = std::exchange(m_dirty, {});
        g_paintingFrames = true;
        for (const QPointer<QWidget> &window : dirty)
            if (window)
                QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
        g_paintingFrames = false;
        schedule();
    }

private:
    QTimer m_timer;
    QList<MotionLoop *> m_active;
    QList<MotionLoop *> m_running;
    bool m_firing = false;
    QList<QPointer<QWidget>> m_dirty;
};

// A layer of a frame drawn alone on clear pixels, kept only where it drew: the few pixels of a small shape.
struct LoneLayer {
    QImage pixels;
    QPoint at; // in device pixels of the area
};

namespace {

LoneLayer drawnAlone(const std::function<void(QPainter &)> &draw, QSize size, qreal ratio) {
    QImage alone(size, QImage::Format_ARGB32_Premultiplied);
    alone.setDevicePixelRatio(ratio);
    alone.fill(Qt::transparent);
    {
        QPainter painter(&alone);
        draw(painter);
    }
    QRect drawn;
    for (int y = 0; y < alone.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(alone.constScanLine(y));
        for (int x = 0; x < alone.width(); ++x)
            if (row[x] != 0)
                drawn |= QRect(x, y, 1, 1);
    }
    if (drawn.isEmpty())
        return {};
    QImage pixels = alone.copy(drawn);
    pixels.setDevicePixelRatio(1);
    return {pixels, drawn.topLeft()};
}

} // namespace

// What the frame player plays for a loop whose frames come round again, and the pictures drawn for it.
struct MotionLoop::Replay {
    QRect area;
    int firstRepeating = 0;
    int cycle = 1;
    std::function<void(int)> showFrame;
    int layerCount = 0;
    std::function<void(QPainter &, int, int)> drawLayer;
    // Each frame's layers drawn alone on clear pixels (only where they drew any), kept while `ratio` stays: the area
    // is the Replay's for its life.
    std::vector<std::vector<LoneLayer>> layers;
    // The pictures, as the window showed them at that place and scale; drawn in layers, views of the rows of `all`.
    std::vector<QImage> pictures;
    std::shared_ptr<QImage> all;
    QRect inWindow;
    qreal ratio = 0;
    // What the player asked of pictures for that window; a window it cannot draw into is asked about once.
    std::optional<QImage::Format> format;
    quint32 askedWindow = 0;
    FramePlayer *player = nullptr; // the one playing them
    FramePlayer::Id playing = 0;
    qint64 startNs = 0;
    qint64 periodNs = 0;
    bool startPosted = false;
    // Since something else painted over the area: frames until the pictures are drawn again.
    bool awaitingQuiet = false;
    int quietFrames = 0;
    // The next paint over the area is a change that stays.
    bool changeOnce = false;
    // Rows of the area (the owner's coordinates) such a change painted, to be drawn again in the pictures.
    QRect changedRows;
    bool rowsPosted = false;

    int count() const { return firstRepeating + cycle; }
};

MotionLoop::MotionLoop(QWidget *owner, qreal framesPerSecond, std::function<void(qreal)> frame)
    : QObject(owner), m_owner(owner),
      m_stride(std::max(
          1, static_cast<int>(std::lround(MotionClock::slotsPerSecond / std::max<qreal>(framesPerSecond, 0.5))))),
      m_frame(std::move(frame)) {
    owner->installEventFilter(this);
}

MotionLoop::~MotionLoop() {
    stopReplay();
    MotionClock::instance().dismiss(this);
    if (m_running && m_window)
        MotionClock::instance().replayWhereAlone(m_window);
}

void MotionLoop::update(const QRect &area) {
    m_owner->update(area.isEmpty() ? m_owner->rect() : area & m_owner->rect());
    if (MotionClock::instance().isFiring() && m_owner->isVisible())
        MotionClock::instance().gather(m_owner->window());
}

qreal MotionLoop::framesPerSecond() const {
    return static_cast<qreal>(MotionClock::slotsPerSecond) / m_stride;
}

void MotionLoop::start() {
    MotionClock &clock = MotionClock::instance();
    stopReplay(); // played from the new start
    m_active = true;
    m_startedMs = clock.nowMs();
    clock.enlist(this);
    reconsider();
}

void MotionLoop::stop() {
    const bool wasRunning = std::exchange(m_running, false);
    m_active = false;
    stopReplay();
    MotionClock::instance().dismiss(this);
    if (wasRunning)
        MotionClock::instance().replayWhereAlone(m_owner->window());
}

void MotionLoop::reconsider() {
    watchWindow();
    const bool run = m_active && m_frame && !Motion::immediate() && onScreen(m_owner);
    if (run == m_running)
        return;
    m_running = run;
    MotionClock &clock = MotionClock::instance();
    if (run) {
        clock.startRunning(this);
    } else {
        stopReplay();
        clock.stopRunning(this);
    }
    clock.replayWhereAlone(m_owner->window());
}

QRect MotionLoop::frameArea() const {
    // A loop without repeating frames may repaint any of its widget.
    const QRect area = m_replay ? m_replay->area : m_owner->rect();
    return {m_owner->mapTo(m_owner->window(), area.topLeft()), area.size()};
}

void MotionLoop::setRepeatingFrames(const QRect &area, int firstRepeating, int cycle,
                                    std::function<void(int)> showFrame) {
    setRepeatingFrames(area, firstRepeating, cycle, std::move(showFrame), 0, {});
}

void MotionLoop::setRepeatingFrames(const QRect &area, int firstRepeating, int cycle,
                                    std::function<void(int)> showFrame, int layers,
                                    std::function<void(QPainter &, int, int)> drawLayer) {
    stopReplay();
    m_replay = std::make_unique<Replay>();
    m_replay->area = area;
    m_replay->firstRepeating = std::max(0, firstRepeating);
    m_replay->cycle = std::max(1, cycle);
    m_replay->showFrame = std::move(showFrame);
    m_replay->layerCount = drawLayer ? std::max(0, layers) : 0;
    m_replay->drawLayer = std::move(drawLayer);
    if (m_running)
        MotionClock::instance().replayWhereAlone(m_owner->window());
}

void MotionLoop::replaySoon() {
    // After the repaints already asked for (a window just shown, uncovered or changed paints itself first: those go
    // at low priority too), in this same wake-up.
    if (std::exchange(m_replay->startPosted, true))
        return;
    QCoreApplication::postEvent(this, new QEvent(replayEvent()), Qt::LowEventPriority);
}

QEvent::Type MotionLoop::replayEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type MotionLoop::rowsEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool MotionLoop::event(QEvent *event) {
    if (event->type() == rowsEvent()) {
        m_replay->rowsPosted = false;
        if (isReplaying() && !redrawChangedRows()) {
            // Drawn again whole, at once.
            picturesChanged();
            m_replay->awaitingQuiet = false;
            replaySoon();
        }
        return true;
    }
    if (event->type() != replayEvent())
        return QObject::event(event);
    m_replay->startPosted = false;
    startReplay();
    return true;
}

bool MotionLoop::redrawChangedRows() {
    Replay &replay = *m_replay;
    const QRect changed = std::exchange(replay.changedRows, QRect()) & replay.area;
    QWidget *window = m_owner->window();
    const QRect inWindow(m_owner->mapTo(window, replay.area.topLeft()), replay.area.size());
    const qreal ratio = replay.ratio;
    if (changed.isEmpty() || !replay.all || replay.pictures.empty() || inWindow != replay.inWindow ||
        window->devicePixelRatioF() != ratio || !replay.format)
        return false;
    // The rows as the window shows them now without the frames, each frame's layers laid over them again: the very
    // pixels the whole pictures would get, drawn for the rows alone.
    const auto top = static_cast<int>((changed.top() - replay.area.top()) * ratio);
    const auto rows = static_cast<int>(changed.height() * ratio);
    QImage under(QSize(inWindow.width(), changed.height()) * ratio, *replay.format);
    under.setDevicePixelRatio(ratio);
    under.fill(Qt::transparent);
    g_drawingPictures = true;
    replay.showFrame(-1);
    window->render(&under, QPoint(),
                   QRegion(inWindow.left(), inWindow.top() + changed.top() - replay.area.top(), inWindow.width(),
                           changed.height()),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    replay.showFrame(frameNow());
    g_drawingPictures = false;
    QImage &all = *replay.all;
    const int height = replay.pictures.front().height();
    const auto rowBytes = static_cast<size_t>(under.bytesPerLine());
    if (under.bytesPerLine() != all.bytesPerLine() || top < 0 || top + rows > height)
        return false;
    // Each layer's part inside the rows lands on them as the whole layer would.
    const QRect band(0, top, all.width(), rows);
    uchar *bits = all.bits();
    const auto bytes = static_cast<qsizetype>(rowBytes) * rows;
    QPainter painter(&all);
    for (int frame = 0; frame < static_cast<int>(replay.pictures.size()); ++frame) {
        std::memcpy(bits + (static_cast<qsizetype>(frame) * height + top) * all.bytesPerLine(), under.constBits(),
                    static_cast<size_t>(bytes));
        if (static_cast<size_t>(frame) >= replay.layers.size())
            continue;
        for (const LoneLayer &layer : replay.layers[static_cast<size_t>(frame)]) {
            const QRect part = band & QRect(layer.at, layer.pixels.size());
            if (!part.isEmpty())
                painter.drawImage(part.topLeft() + QPoint(0, frame * height), layer.pixels, part.translated(-layer.at));
        }
    }
    painter.end();
    return replay.player->changeRows(replay.playing, replay.pictures, top, rows);
}

bool MotionLoop::isReplaying() const {
    return m_replay && m_replay->playing != 0;
}

int MotionLoop::frameNow() const {
    if (!m_replay)
        return 0;
    return FramePlayer::pictureAt(FramePlayer::monotonicNs(), m_replay->startNs, m_replay->periodNs,
                                  m_replay->firstRepeating, m_replay->count());
}

void MotionLoop::startReplay() {
    FramePlayer *player = framePlayer();
    QWidget *window = m_owner->window();
    QWindow *handle = window->windowHandle();
    if (!player || !m_replay || m_replay->playing || m_replay->area.isEmpty() || !m_running ||
        window->testAttribute(Qt::WA_DontShowOnScreen) || !handle || !handle->handle() ||
        MotionClock::instance().overlaps(this, window, frameArea()))
        return;
    // Frames fall on the clock's slots: frame n at the n-th of this loop's slots from the one nearest its start.
    const qreal ratio = window->devicePixelRatioF();
    if (ratio != std::round(ratio))
        return;
    const auto id = static_cast<quint32>(handle->winId());
    if (id != m_replay->askedWindow) {
        m_replay->askedWindow = id;
        m_replay->format = player->pictureFormat(id);
        m_replay->pictures.clear();
    }
    if (!m_replay->format)
        return;
    const qint64 firstSlot = (MotionClock::slotAt(m_startedMs) + m_stride / 2) / m_stride * m_stride;
    m_replay->startNs = std::llround(MotionClock::msOf(firstSlot) * 1e6);
    m_replay->periodNs = std::llround(1e9 * m_stride / MotionClock::slotsPerSecond);
    const QRect inWindow(m_owner->mapTo(window, m_replay->area.topLeft()), m_replay->area.size());
    if (m_replay->pictures.empty() || inWindow != m_replay->inWindow || ratio != m_replay->ratio) {
        // Each frame drawn as the window draws itself, over what lies under it and under what lies over it.
        if (ratio != m_replay->ratio)
            m_replay->layers.clear();
        m_replay->inWindow = inWindow;
        m_replay->ratio = ratio;
        m_replay->pictures.clear();
        m_replay->all.reset();
        g_drawingPictures = true;
        const auto windowAt = [&](int frame) {
            m_replay->showFrame(frame);
            QImage picture(inWindow.size() * ratio, *m_replay->format);
            picture.setDevicePixelRatio(ratio);
            picture.fill(Qt::transparent);
            window->render(&picture, QPoint(), QRegion(inWindow),
                           QWidget::DrawWindowBackground | QWidget::DrawChildren);
            return picture;
        };
        if (m_replay->layerCount > 0) {
            // The window once without the frames, and each frame's layers laid over a copy: each drawn alone once for
            // the loop's life, so that a change under them costs one drawing of the window.
            const QImage under = windowAt(-1);
            m_replay->layers.resize(static_cast<size_t>(m_replay->count()));
            // All the pictures in one image, one under the other, painted by one painter: a painter begun on each
            // picture cost more than its layers. Each picture is a view of its rows, which keep the image alive.
            const int count = m_replay->count();
            const int rows = under.height();
            auto all = std::make_shared<QImage>(under.width(), rows * count, under.format());
            m_replay->all = all;
            // Rows of one width and format are as long in both: each picture's are one block.
            uchar *bits = all->bits();
            for (int frame = 0; frame < count; ++frame)
                std::memcpy(bits + frame * under.sizeInBytes(), under.constBits(),
                            static_cast<size_t>(under.sizeInBytes()));
            QPainter painter(all.get());
            for (int frame = 0; frame < count; ++frame) {
                std::vector<LoneLayer> &layers = m_replay->layers[static_cast<size_t>(frame)];
                if (layers.empty())
                    for (int layer = 0; layer < m_replay->layerCount; ++layer)
                        layers.push_back(drawnAlone(
                            [&](QPainter &alone) {
                                alone.translate(-m_replay->area.topLeft());
                                m_replay->drawLayer(alone, frame, layer);
                            },
                            under.size(), ratio));
                for (const LoneLayer &layer : layers)
                    if (!layer.pixels.isNull())
                        painter.drawImage(layer.at + QPoint(0, frame * rows), layer.pixels);
            }
            painter.end();
            const QImage &pixels = *all;
            for (int frame = 0; frame < count; ++frame) {
                QImage picture(
                    pixels.constScanLine(frame * rows), pixels.width(), rows, pixels.bytesPerLine(), pixels.format(),
                    [](void *kept) { delete static_cast<std::shared_ptr<QImage> *>(kept); },
                    new std::shared_ptr<QImage>(all));
                picture.setDevicePixelRatio(ratio);
                m_replay->pictures.push_back(std::move(picture));
            }
        } else {
            for (int frame = 0; frame < m_replay->count(); ++frame)
                m_replay->pictures.push_back(windowAt(frame));
        }
        g_drawingPictures = false;
    }
    m_replay->showFrame(frameNow());
    m_replay->player = player;
    m_replay->playing = player->play({id, inWindow.topLeft() * ratio, m_replay->pictures, m_replay->firstRepeating,
                                      m_replay->startNs, m_replay->periodNs});
    MotionClock::instance().schedule();
}

void MotionLoop::stopReplay() {
    if (!m_replay || !m_replay->playing)
        return;
    m_replay->player->stop(std::exchange(m_replay->playing, 0));
    if (m_running)
        MotionClock::instance().startRunning(this); // frames from the program again, from the next slot
}

void MotionLoop::picturesChanged() {
    // The pictures no longer show what the window would: the program paints the frames until nothing else has
    // painted over them for a few, then they are drawn again.
    stopReplay();
    m_replay->pictures.clear();
    m_replay->all.reset();
    m_replay->awaitingQuiet = true;
    m_replay->quietFrames = 0;
}

void MotionLoop::changeUnderOnce() {
    if (m_replay)
        m_replay->changeOnce = true;
}

void MotionLoop::frameDelivered() {
    if (m_replay && m_replay->awaitingQuiet && ++m_replay->quietFrames >= quietFramesBeforeReplay) {
        m_replay->awaitingQuiet = false;
        replaySoon();
    }
}

void MotionLoop::watchWindow() {
    QWidget *window = m_owner->window();
    if (window != m_window) {
        if (m_window && m_window != m_owner)
            m_window->removeEventFilter(this);
        m_window = window;
        if (window != m_owner)
            window->installEventFilter(this);
    }
    QWindow *handle = window->windowHandle();
    if (handle != m_handle) {
        if (m_handle)
            m_handle->removeEventFilter(this);
        m_handle = handle;
        if (handle)
            handle->installEventFilter(this);
    }
    if (handle && handle->handle() && !window->testAttribute(Qt::WA_DontShowOnScreen))
        WindowCovering::instance().follow(handle->winId());
}

bool MotionLoop::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Paint:
        // Something else paints where the player shows the frames: the paint shows the frame of this moment, and
        // the pictures are drawn again from what the window looks like now.
        if (watched != m_owner || !m_replay || g_drawingPictures || g_paintingFrames ||
            !static_cast<QPaintEvent *>(event)->region().intersects(m_replay->area))
            break;
        if (const bool once = std::exchange(m_replay->changeOnce, false); isReplaying()) {
            m_replay->showFrame(frameNow());
            if (once && m_replay->all) {
                // The frames play on; the rows this paint changes are drawn again in their pictures once it is done,
                // in this same wake-up.
                const QRect painted = static_cast<QPaintEvent *>(event)->region().boundingRect() & m_replay->area;
                m_replay->changedRows |=
                    QRect(m_replay->area.left(), painted.top(), m_replay->area.width(), painted.height());
                if (!std::exchange(m_replay->rowsPosted, true))
                    QCoreApplication::postEvent(this, new QEvent(rowsEvent()), Qt::LowEventPriority);
                break;
            }
            picturesChanged();
            if (once) {
                m_replay->awaitingQuiet = false;
                replaySoon();
            }
        } else if (m_replay->awaitingQuiet) {
            m_replay->quietFrames = 0;
        }
        break;
    case QEvent::Hide:
        // Whether an unmapped window is covered is unknown; the server tells again when it maps it.
        if (watched == m_window && m_handle && m_handle->handle())
            WindowCovering::instance().setCovered(m_handle->winId(), false);
        if (m_active)
            reconsider();
        break;
    case QEvent::Show:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
    case QEvent::ParentChange:
        if (m_active)
            reconsider();
        break;
    case QEvent::PlatformSurface:
        if (watched == m_handle && static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType() ==
                                       QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed) {
            stopReplay(); // before the window it draws into goes
            WindowCovering::instance().forget(m_handle->winId());
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool MotionLoop::onScreen(const QWidget *widget) {
    if (!widget || !widget->isVisible())
        return false;
    const QWidget *window = widget->window();
    if (window->testAttribute(Qt::WA_DontShowOnScreen))
        return true;
    if (window->isMinimized())
        return false;
    const QWindow *handle = window->windowHandle();
    if (!handle || !handle->isExposed())
        return false;
    return !(handle->handle() && WindowCovering::instance().isCovered(handle->winId()));
}

int MotionLoop::runningCount() {
    return MotionClock::instance().runningCount();
}

void MotionLoop::setFramePlayer(FramePlayer *player) {
    g_framePlayer = player;
}

void MotionLoop::deliverFrames() {
    MotionClock::instance().fire(true);
}

} // namespace halvane
