#pragma once

#include <QByteArray>
#include <QVariant>
#include <QVariantAnimation>

#include <functional>

class QObject;
class QWidget;

namespace halvane {

class MotionLoop;

// A timing curve with its own length: a spring (response, damping fraction) settles in its own time, an ease lasts
// the seconds it is given.
class MotionCurve {
public:
    // A spring as the screens describe it: response in seconds, damping fraction in (0, 1] (1 = no overshoot).
    static MotionCurve spring(qreal response, qreal damping);
    // Ease in and out, cubic (0.42, 0) (0.58, 1).
    static MotionCurve easeInOut(qreal seconds);
    static MotionCurve easeOut(qreal seconds);
    static MotionCurve easeIn(qreal seconds);
    static MotionCurve linear(qreal seconds);

    qreal duration() const { return m_duration; }
    // The curve's value at a fraction of its duration: 0 at 0, 1 at 1; a spring may overshoot in between.
    qreal valueAt(qreal progress) const;

private:
    enum class Kind { spring, easeInOut, easeOut, easeIn, linear };
    MotionCurve(Kind kind, qreal duration) : m_kind(kind), m_duration(duration) {}

    Kind m_kind = Kind::linear;
    qreal m_duration = 0;
    qreal m_omega = 0;   // natural angular frequency of a spring
    qreal m_damping = 1; // damping fraction of a spring
};

// A QVariantAnimation that follows a MotionCurve. Screens rarely make one: Motion::animate does.
class CurveAnimation final : public QVariantAnimation {
    Q_OBJECT
public:
    explicit CurveAnimation(const MotionCurve &curve, QObject *parent = nullptr);
    const MotionCurve &curve() const { return m_curve; }

protected:
    QVariant interpolated(const QVariant &from, const QVariant &to, qreal progress) const override;

private:
    MotionCurve m_curve;
};

// Every animation of the kit and of the screens runs through here, so one switch makes them all immediate (tests,
// the gallery) and one switch stills the symbol effects.
class Motion {
public:
    // Immediate: every animation lands on its end value at once, delays included; indefinite effects stay still.
    static bool immediate();
    static void setImmediate(bool on);
    // Symbol effects (bounce, wiggle, breathe, rotate, replace) on or off; on in the application.
    static bool symbolEffectsEnabled();
    static void setSymbolEffectsEnabled(bool on);

    // For tests: immediate motion while it exists.
    class ImmediateScope {
    public:
        ImmediateScope() : m_previous(immediate()) { setImmediate(true); }
        ~ImmediateScope() { setImmediate(m_previous); }
        ImmediateScope(const ImmediateScope &) = delete;
        ImmediateScope &operator=(const ImmediateScope &) = delete;

    private:
        bool m_previous;
    };

    // Animates a Qt property of `target` from its current value to `to` after `delay` seconds, replacing an
    // animation of the same property that is still running. Immediate: sets it now and calls `done`. Returns the
    // animation (owned by `target`) or nullptr when it landed at once.
    static CurveAnimation *animate(QObject *target, const QByteArray &property, const QVariant &to,
                                   const MotionCurve &curve, qreal delay = 0, std::function<void()> done = {});
    // Animates a number, handing each value to `apply`; the animation is owned by `owner` and stops with it.
    static CurveAnimation *animateValue(QObject *owner, qreal from, qreal to, const MotionCurve &curve,
                                        std::function<void(qreal)> apply, qreal delay = 0,
                                        std::function<void()> done = {});
    // A delayed step on the main thread, dropped when `owner` goes away. Immediate: runs now.
    static void after(QObject *owner, qreal seconds, std::function<void()> work);

    // An animation without end for `owner` (see MotionLoop): `frame` gets the seconds since its start, at the frame
    // rate given, only while `owner` can be seen. Owned by `owner`; call start() on it.
    static MotionLoop *loop(QWidget *owner, qreal framesPerSecond, std::function<void(qreal seconds)> frame);
    // How many such loops run now over the whole application (none while no window that animates can be seen).
    static int runningLoops();

    // Before the QApplication exists: window pictures reach the X server through its socket, not shared memory. After
    // a shared-memory frame Qt waits for the server before it paints the same area again, a round trip that wakes two
    // threads for every frame of an animation; the few kilobytes such a frame changes cost less to send. Leaves a
    // choice made in the environment (QT_XCB_NO_MITSHM) alone.
    static void preferSocketFrames();
};

} // namespace halvane
