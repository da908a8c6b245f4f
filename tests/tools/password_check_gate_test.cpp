#include "password_check_gate.h"

#include <QTest>

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <vector>

using namespace halvane;

namespace {

// Jobs that run until the test lets them finish.
struct Jobs {
    std::latch release{1};
    std::vector<QString> events;

    void submit(PasswordCheckGate &gate, PasswordCheckGate::Lane lane, const QString &name) {
        gate.submit(
            lane, [this] { release.wait(); }, [this, name] { events.push_back(name + " done"); },
            [this, name] { events.push_back(name + " refused"); });
    }
};

TEST(PasswordCheckGateTest, SuspectJobsKeepToAQuarterOfTheThreadsAndGiveWayWhenTheRoomIsFull) {
    Jobs jobs;
    PasswordCheckGate gate(4, 2);
    using Lane = PasswordCheckGate::Lane;
    jobs.submit(gate, Lane::Suspect, "s1");
    jobs.submit(gate, Lane::Suspect, "s2");
    EXPECT_EQ(gate.running(), 1);
    EXPECT_EQ(gate.waiting(), 1);
    // Ordinary jobs still find threads.
    jobs.submit(gate, Lane::Ordinary, "o1");
    jobs.submit(gate, Lane::Ordinary, "o2");
    jobs.submit(gate, Lane::Ordinary, "o3");
    EXPECT_EQ(gate.running(), 4);
    // The room holds s2 and o4; the next suspect one is refused, the next ordinary one takes s2's place.
    jobs.submit(gate, Lane::Ordinary, "o4");
    jobs.submit(gate, Lane::Suspect, "s3");
    jobs.submit(gate, Lane::Ordinary, "o5");
    EXPECT_EQ(jobs.events, (std::vector<QString>{"s3 refused", "s2 refused"}));
    jobs.submit(gate, Lane::Ordinary, "o6");
    EXPECT_EQ(jobs.events.back(), "o6 refused");
    EXPECT_EQ(gate.waiting(), 2);

    jobs.release.count_down();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.running() == 0 && gate.waiting() == 0; }, 10000));
    EXPECT_EQ(jobs.events.size(), 9u);
}

} // namespace
