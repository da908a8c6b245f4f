#include "platform/frame_player.h"

#include <chrono>

namespace halvane {

namespace {

// A frame's time may come a little before whoever shows it looks at the clock again.
constexpr qint64 earlyToleranceNs = 1'000'000;

} // namespace

int FramePlayer::pictureAt(qint64 ns, qint64 startNs, qint64 periodNs, int firstRepeating, int count) {
    if (count <= 0 || periodNs <= 0 || ns + earlyToleranceNs < startNs)
        return 0;
    const qint64 frame = (ns + earlyToleranceNs - startNs) / periodNs;
    if (frame < count)
        return static_cast<int>(frame);
    const qint64 cycle = count - firstRepeating;
    return cycle > 0 ? firstRepeating + static_cast<int>((frame - firstRepeating) % cycle) : count - 1;
}

qint64 FramePlayer::nextFrameAt(qint64 ns, qint64 startNs, qint64 periodNs) {
    if (periodNs <= 0)
        return ns;
    if (ns + earlyToleranceNs < startNs)
        return startNs;
    return startNs + ((ns + earlyToleranceNs - startNs) / periodNs + 1) * periodNs;
}

qint64 FramePlayer::monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace halvane
