#include "platform/memory_release.h"
#include "support/manual_clock.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include <malloc.h>

using namespace halvane;
using namespace halvane::test;

namespace {

// Requests at the given seconds; the release runs two seconds after the last request of a burst.
struct Case {
    const char *name;
    std::vector<double> requests;
    double until;
    int releases;
};

void PrintTo(const Case &c, std::ostream *out) {
    *out << c.name;
}

class MemoryReleaseTiming : public testing::TestWithParam<Case> {};

TEST_P(MemoryReleaseTiming, OneReleaseTwoSecondsAfterTheLastRequestOfABurst) {
    const Case &c = GetParam();
    ManualClock clock;
    ManualScheduler scheduler(clock);
    std::vector<double> ranAt;
    const QDateTime start = clock.now();
    MemoryRelease release(scheduler, [&] { ranAt.push_back(start.msecsTo(clock.now()) / 1000.0); });
    double now = 0;
    for (double at : c.requests) {
        scheduler.advance(at - now);
        now = at;
        release.request();
    }
    scheduler.advance(c.until - now);
    EXPECT_EQ(static_cast<int>(ranAt.size()), c.releases);
    EXPECT_EQ(release.releases(), c.releases);
    if (!ranAt.empty()) {
        EXPECT_DOUBLE_EQ(ranAt.back(), c.requests.back() + MemoryRelease::defaultDelay);
    }
}

INSTANTIATE_TEST_SUITE_P(Bursts, MemoryReleaseTiming,
                         testing::Values(Case{"one", {0}, 1.9, 0}, Case{"oneDue", {0}, 2.0, 1},
                                         Case{"burst", {0, 0.5, 1.5, 3.0}, 4.9, 0},
                                         Case{"burstDue", {0, 0.5, 1.5, 3.0}, 5.0, 1},
                                         Case{"twoApart", {0, 10}, 20, 2}),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(MemoryRelease, NothingRunsOnceItIsGone) {
    ManualClock clock;
    ManualScheduler scheduler(clock);
    int released = 0;
    {
        MemoryRelease release(scheduler, [&] { ++released; });
        release.request();
        EXPECT_TRUE(release.isPending());
    }
    scheduler.advance(10);
    EXPECT_EQ(released, 0);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

long anonymousResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').first().toLong();
    return -1;
}

// Freed pieces between others still in use stay in the process until a trim hands their pages back.
TEST(MemoryRelease, TheTrimHandsFreedHeapBackToTheSystem) {
    constexpr int pieces = 8192;
    constexpr size_t pieceSize = 4096; // below the size glibc maps on its own, so these come from the heap
    constexpr int keptEvery = 16;      // every 16th stays: the freed space lies in holes, none at the heap's end
    constexpr long freedKb = pieces / keptEvery * (keptEvery - 1) * static_cast<long>(pieceSize) / 1024;
    const long before = anonymousResidentKb();
    std::vector<char *> blocks;
    for (int i = 0; i < pieces; ++i) {
        auto *block = static_cast<char *>(std::malloc(pieceSize));
        std::fill(block, block + pieceSize, char(i));
        blocks.push_back(block);
    }
    for (int i = 0; i < pieces; ++i)
        if (i % keptEvery != keptEvery - 1)
            std::free(std::exchange(blocks[i], nullptr));
    const long freedButHeld = anonymousResidentKb();
    EXPECT_GT(freedButHeld - before, freedKb);
    MemoryRelease::trimHeap();
    EXPECT_GT(freedButHeld - anonymousResidentKb(), freedKb * 3 / 4);
    for (char *block : blocks)
        std::free(block);
}

int heapCount() {
    char *text = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    malloc_info(0, out);
    std::fclose(out);
    const int count = QByteArray(text, static_cast<qsizetype>(size)).count("<heap nr=");
    std::free(text);
    return count;
}

TEST(MemoryRelease, WithArenasLimitedANewThreadAllocatesFromAHeapThatExists) {
    MemoryRelease::limitArenas();
    const int before = heapCount();
    std::thread worker([] {
        std::vector<void *> held;
        for (int i = 0; i < 64; ++i)
            held.push_back(std::malloc(1024));
        for (void *p : held)
            std::free(p);
    });
    worker.join();
    EXPECT_EQ(heapCount(), before);
}

} // namespace
