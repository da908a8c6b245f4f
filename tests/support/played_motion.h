#pragma once

#include "platform/frame_player.h"
#include "ui/common/motion.h"
#include "ui/common/motion_loop.h"

namespace halvane::test {

// Motion as in the application (not immediate, symbol effects on), with the repeating frames handed to `player` when
// there is one; all as it was once this goes, however the test ended.
class PlayedMotion {
public:
    explicit PlayedMotion(FramePlayer *player = nullptr)
        : m_immediate(Motion::immediate()), m_effects(Motion::symbolEffectsEnabled()), m_player(player) {
        Motion::setImmediate(false);
        Motion::setSymbolEffectsEnabled(true);
        if (player)
            MotionLoop::setFramePlayer(player);
    }
    ~PlayedMotion() {
        if (m_player)
            MotionLoop::setFramePlayer(nullptr);
        Motion::setSymbolEffectsEnabled(m_effects);
        Motion::setImmediate(m_immediate);
    }
    PlayedMotion(const PlayedMotion &) = delete;
    PlayedMotion &operator=(const PlayedMotion &) = delete;

private:
    bool m_immediate;
    bool m_effects;
    FramePlayer *m_player;
};

} // namespace halvane::test
