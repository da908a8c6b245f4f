#pragma once

#include "platform/frame_player.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace halvane::test {

// A frame player that keeps what it is asked to play.
class FakeFramePlayer final : public FramePlayer {
public:
    struct Played {
        Id id = 0;
        Sequence sequence; // its pictures as they are now, copied from those handed over
        bool stopped = false;
        int changes = 0;     // calls of changeRows
        int changedRows = 0; // how many rows the last call changed
    };

    // What it says pictures must look like; none: it cannot draw into any window.
    std::optional<QImage::Format> format = QImage::Format_ARGB32_Premultiplied;
    std::vector<Played> played;

    std::optional<QImage::Format> pictureFormat(quint32) override { return format; }
    Id play(const Sequence &sequence) override {
        Played p{static_cast<Id>(played.size() + 1), sequence, false, 0, 0};
        // As a display server keeps them: later changes to the caller's pixels reach it only through changeRows.
        for (QImage &picture : p.sequence.pictures)
            picture = picture.copy();
        played.push_back(std::move(p));
        return played.back().id;
    }
    bool changeRows(Id id, const std::vector<QImage> &pictures, int top, int rows) override {
        for (Played &p : played) {
            if (p.id != id || p.stopped || pictures.size() != p.sequence.pictures.size())
                continue;
            for (size_t i = 0; i < pictures.size(); ++i) {
                QImage &kept = p.sequence.pictures[i];
                if (pictures[i].size() != kept.size() || pictures[i].format() != kept.format() || top < 0 ||
                    top + rows > kept.height())
                    return false;
                for (int row = top; row < top + rows; ++row)
                    std::memcpy(kept.scanLine(row), pictures[i].constScanLine(row),
                                static_cast<size_t>(kept.bytesPerLine()));
            }
            ++p.changes;
            p.changedRows = rows;
            return true;
        }
        return false;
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
