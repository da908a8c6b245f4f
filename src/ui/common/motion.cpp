/*
 * Implements timing curves and the single entry point for animations. MotionCurve maps progress to
 * an eased value, and CurveAnimation feeds that into QVariantAnimation's interpolation. Motion's
 * static functions build animations parented to their target or owner and delete them once
 * finished. They land straight on the end value when the program-wide immediate switch is on or
 * nothing would take time. Endless loops are handed to MotionLoop.
 */
#include "ui/common/motion.h"

#include "platform/log.h"
#include "ui/common/motion_loop.h"

#include <QEasingCurve>
#include <QPointF>
#include <QPointer>
#include <QTimer>

#include <cmath>
#include <numbers>

namespace halvane {

namespace {

bool g_immediate = false;
bool g_symbolEffects = true;

// One cubic segment from (0, 0) to (1, 1) with the two control points given.
QEasingCurve bezier(qreal x1, qreal y1, qreal x2, qreal y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

// Three fixed curves, built once each: animations without end ask for a value every frame.
const QEasingCurve &easeInOutCurve() {
    static const QEasingCurve curve = bezier(0.42, 0, 0.58, 1);
    return curve;
}
const QEasingCurve &easeOutCurve() {
    static const QEasingCurve curve = bezier(0, 0, 0.58, 1);
    return curve;
}
const QEasingCurve &easeInCurve() {
    static const QEasingCurve curve = bezier(0.42, 0, 1, 1);
    return curve;
}

// A dynamic property on each CurveAnimation naming the property it drives, so a later animate() of
// the same property can find it.
const char *const propertyTag = "halvaneAnimatedProperty";

} // namespace

// Curves

MotionCurve MotionCurve::spring(qreal response, qreal damping) {
    // Response is the period of the undamped swing, floored at 10 ms; damping stays in [0.05, 1]
    // so the settle time is finite.
    response = std::max<qreal>(response, 0.01);
    damping = std::clamp<qreal>(damping, 0.05, 1.0);
    const qreal omega = 2.0 * std::numbers::pi / response;
    // Settled within a thousandth of the distance.
    const qreal settle = std::log(1000.0) / (damping * omega);
    // For example, response 0.5 s and damping 0.8 give ω ≈ 12.57 and settle ≈ 6.91 / 10.05 ≈ 0.69
    // s, inside the [0.05, 3] clamp.
    MotionCurve curve(Kind::spring, std::clamp<qreal>(settle, 0.05, 3.0));
    curve.m_omega = omega;
    curve.m_damping = damping;
    return curve;
}

MotionCurve MotionCurve::easeInOut(qreal seconds) {
    return {Kind::easeInOut, std::max<qreal>(seconds, 0)};
}
MotionCurve MotionCurve::easeOut(qreal seconds) {
    return {Kind::easeOut, std::max<qreal>(seconds, 0)};
}
MotionCurve MotionCurve::easeIn(qreal seconds) {
    return {Kind::easeIn, std::max<qreal>(seconds, 0)};
}
MotionCurve MotionCurve::linear(qreal seconds) {
    return {Kind::linear, std::max<qreal>(seconds, 0)};
}

qreal MotionCurve::valueAt(qreal progress) const {
    // Both ends are pinned, so a spring cut off at its settle time, still up to a thousandth away,
    // lands exactly on 1.
    if (progress <= 0)
        return 0;
    if (progress >= 1)
        return 1;
    switch (m_kind) {
    case Kind::linear:
        return progress;
    case Kind::easeInOut:
        return easeInOutCurve().valueForProgress(progress);
    case Kind::easeOut:
        return easeOutCurve().valueForProgress(progress);
    case Kind::easeIn:
        return easeInCurve().valueForProgress(progress);
    case Kind::spring: {
        // The spring formulas run in seconds, so progress is scaled back by the duration.
        const qreal t = progress * m_duration;
        const qreal z = m_damping;
        const qreal w = m_omega;
        // Critically damped response with no overshoot.
        if (z >= 1.0)
            return 1.0 - std::exp(-w * t) * (1.0 + w * t);
        // Underdamped response, swinging at the damped frequency, which may pass 1 before
        // settling.
        const qreal wd = w * std::sqrt(1.0 - z * z);
        return 1.0 - std::exp(-z * w * t) * (std::cos(wd * t) + (z * w / wd) * std::sin(wd * t));
    }
    }
    return progress;
}

CurveAnimation::CurveAnimation(const MotionCurve &curve, QObject *parent) : QVariantAnimation(parent), m_curve(curve) {
    // In milliseconds and at least 1: 0.3 s gives 300, and 0.0004 s gives 1.
    setDuration(std::max(1, qRound(curve.duration() * 1000.0)));
}

QVariant CurveAnimation::interpolated(const QVariant &from, const QVariant &to, qreal progress) const {
    // Only the progress is reshaped; Qt's interpolation for the value's type is kept.
    return QVariantAnimation::interpolated(from, to, m_curve.valueAt(progress));
}

// The switch

bool Motion::immediate() {
    return g_immediate;
}
void Motion::setImmediate(bool on) {
    g_immediate = on;
}
bool Motion::symbolEffectsEnabled() {
    return g_symbolEffects;
}
void Motion::setSymbolEffectsEnabled(bool on) {
    g_symbolEffects = on;
}

CurveAnimation *Motion::animate(QObject *target, const QByteArray &property, const QVariant &to,
                                const MotionCurve &curve, qreal delay, std::function<void()> done) {
    if (!target)
        return nullptr;
    if (target->metaObject()->indexOfProperty(property.constData()) < 0) {
        // A misspelt name would only make a dynamic property and animate nothing.
        Log::line(QStringLiteral("⚠️ Cannot animate \"%1\" of %2: no such property")
                      .arg(QString::fromLatin1(property), QString::fromLatin1(target->metaObject()->className())));
        return nullptr;
    }
    // Each matching animation is untagged as well as stopped, so a delayed start still pending for
    // it finds the tag gone and does nothing.
    for (CurveAnimation *running : target->findChildren<CurveAnimation *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (running->property(propertyTag).toByteArray() == property) {
            running->stop();
            running->deleteLater();
            running->setProperty(propertyTag, QByteArray());
        }
    }
    if (immediate() || (curve.duration() <= 0 && delay <= 0)) {
        target->setProperty(property.constData(), to);
        if (done)
            done();
        return nullptr;
    }
    auto *animation = new CurveAnimation(curve, target);
    animation->setProperty(propertyTag, property);
    animation->setEndValue(to);
    QObject::connect(animation, &QVariantAnimation::valueChanged, target,
                     [target, property](const QVariant &value) { target->setProperty(property.constData(), value); });
    // The animation deletes itself after done, so the returned pointer must not be kept past its
    // end.
    QObject::connect(animation, &QAbstractAnimation::finished, animation, [animation, done = std::move(done)] {
        if (done)
            done();
        animation->deleteLater();
    });
    QPointer<CurveAnimation> guard(animation);
    auto start = [guard, target, property] {
        if (!guard || guard->property(propertyTag).toByteArray() != property)
            return; // replaced while waiting
        // Starts from wherever the property is when the delay ends.
        guard->setStartValue(target->property(property.constData()));
        guard->start();
    };
    // The timer uses the animation as its context, so it is dropped if the animation is deleted
    // first.
    if (delay > 0)
        QTimer::singleShot(qRound(delay * 1000.0), animation, start);
    else
        start();
    return animation;
}

CurveAnimation *Motion::animateValue(QObject *owner, qreal from, qreal to, const MotionCurve &curve,
                                     std::function<void(qreal)> apply, qreal delay, std::function<void()> done) {
    if (!owner)
        return nullptr;
    if (immediate() || (curve.duration() <= 0 && delay <= 0)) {
        if (apply)
            apply(to);
        if (done)
            done();
        return nullptr;
    }
    auto *animation = new CurveAnimation(curve, owner);
    // Unlike animate(), the start value is fixed now rather than read when the delay ends.
    animation->setStartValue(from);
    animation->setEndValue(to);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner, [apply](const QVariant &value) {
        if (apply)
            apply(value.toReal());
    });
    QObject::connect(animation, &QAbstractAnimation::finished, animation, [animation, done = std::move(done)] {
        if (done)
            done();
        animation->deleteLater();
    });
    if (delay > 0)
        QTimer::singleShot(qRound(delay * 1000.0), animation, [animation] { animation->start(); });
    else
        animation->start();
    return animation;
}

void Motion::after(QObject *owner, qreal seconds, std::function<void()> work) {
    if (!owner || !work)
        return;
    // Runs synchronously inside the caller, even for a positive delay.
    if (immediate()) {
        work();
        return;
    }
    // Negative seconds clamp to 0, which still defers the work to the event loop.
    QTimer::singleShot(std::max(0, qRound(seconds * 1000.0)), owner, std::move(work));
}

MotionLoop *Motion::loop(QWidget *owner, qreal framesPerSecond, std::function<void(qreal)> frame) {
    return owner ? new MotionLoop(owner, framesPerSecond, std::move(frame)) : nullptr;
}

int Motion::runningLoops() {
    return MotionLoop::runningCount();
}

void Motion::preferSocketFrames() {
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

} // namespace halvane
