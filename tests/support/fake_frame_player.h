#pragma once

#include "platform/frame_player.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace halvane::test {

// A frame player that keeps what it is asked to play.
class FakeFramePlayer final : public FramePlayer {
public:
    struct Played {
        Id id = 0;
        Sequence sequence;
        bool stopped = false;
    };

    // What it says pictures must look like; none: it cannot draw into any window.
    std::optional<QImage::Format> format = QImage::Format_ARGB32_Premultiplied;
    std::vector<Played> played;

    std::optional<QImage::Format> pictureFormat(quint32) override { return format; }
    Id play(const Sequence &sequence) override {
        played.push_back({static_cast<Id>(played.size() + 1), sequence, false});
        return played.back().id;
    }
    void stop(Id id) override {
        for (Played &p : played)
            if (p.id == id)
                p.stopped = true;
    }

    int playing() const {
        return static_cast<int>(
            std::count_if(played.begin(), played.end(), [](const Played &p) { return !p.stopped; }));
    }
};

} // namespace halvane::test
