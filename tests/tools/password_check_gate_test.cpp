#include "password_check_gate.h"

#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

using namespace halvane;

namespace {

using Lane = PasswordCheckGate::Lane;

// Jobs that run until the test lets them finish, each on its own or all at once.
struct Jobs {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<QString> released;
    bool all = false;
    std::vector<QString> started; // under the mutex
    std::vector<QString> events;

    void submit(PasswordCheckGate &gate, Lane lane, const QString &name, int rank = 0) {
        gate.submit(
            lane, rank,
            [this, name] {
                std::unique_lock lock(mutex);
                started.push_back(name);
                changed.wait(lock, [&] { return all || released.count(name) > 0; });
            },
            [this, name] { events.push_back(name + " done"); }, [this, name] { events.push_back(name + " refused"); });
    }
    void release(const QString &name) {
        std::lock_guard lock(mutex);
        released.insert(name);
        changed.notify_all();
    }
    void releaseAll() {
        std::lock_guard lock(mutex);
        all = true;
        changed.notify_all();
    }
    std::vector<QString> startedSoFar() {
        std::lock_guard lock(mutex);
        return started;
    }
};

// Lets every job finish before the gate waits for its threads, however the test ends.
struct ReleaseAtEnd {
    Jobs &jobs;
    ~ReleaseAtEnd() { jobs.releaseAll(); }
};

TEST(PasswordCheckGateTest, SuspectJobsKeepToAQuarterOfTheThreadsAndGiveWayWhenTheRoomIsFull) {
    Jobs jobs;
    PasswordCheckGate gate(4, 2);
    ReleaseAtEnd end{jobs};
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

    jobs.releaseAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.running() == 0 && gate.waiting() == 0; }, 10000));
    EXPECT_EQ(jobs.events.size(), 9u);
}

// The suspect job waited longer, yet the freed thread goes to the ordinary sign-in.
TEST(PasswordCheckGateTest, AFreedThreadTakesAWaitingOrdinaryJobBeforeAWaitingSuspectOne) {
    Jobs jobs;
    PasswordCheckGate gate(1, 4);
    ReleaseAtEnd end{jobs};
    jobs.submit(gate, Lane::Ordinary, "first");
    jobs.submit(gate, Lane::Suspect, "suspect");
    jobs.submit(gate, Lane::Ordinary, "ordinary");
    ASSERT_TRUE(QTest::qWaitFor([&] { return jobs.startedSoFar().size() == 1; }, 10000));
    EXPECT_EQ(gate.waiting(), 2);

    jobs.release("first");
    ASSERT_TRUE(QTest::qWaitFor([&] { return jobs.startedSoFar().size() == 2; }, 10000));
    EXPECT_EQ(jobs.startedSoFar(), (std::vector<QString>{"first", "ordinary"}));
    jobs.release("ordinary");
    ASSERT_TRUE(QTest::qWaitFor([&] { return jobs.startedSoFar().size() == 3; }, 10000));
    EXPECT_EQ(jobs.startedSoFar().back(), "suspect");
}

// An account with fewer failures goes first, and when the room is full it takes the place of one with more; one
// with as many as the waiting ones is refused.
TEST(PasswordCheckGateTest, AmongOrdinaryJobsAFewerFailuresRankGoesFirstAndTakesAWorseOnesPlace) {
    Jobs jobs;
    PasswordCheckGate gate(1, 2);
    ReleaseAtEnd end{jobs};
    jobs.submit(gate, Lane::Ordinary, "running", 0);
    jobs.submit(gate, Lane::Ordinary, "two failures", 2);
    jobs.submit(gate, Lane::Ordinary, "one failure", 1);
    jobs.submit(gate, Lane::Ordinary, "none", 0);
    EXPECT_EQ(jobs.events, (std::vector<QString>{"two failures refused"}));
    jobs.submit(gate, Lane::Ordinary, "another with one", 1);
    EXPECT_EQ(jobs.events.back(), "another with one refused");

    jobs.releaseAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.running() == 0 && gate.waiting() == 0; }, 10000));
    EXPECT_EQ(jobs.startedSoFar(), (std::vector<QString>{"running", "none", "one failure"}));
}

// A job whose outcome is known goes without its work once the lane has a recent time, and takes no thread.
TEST(PasswordCheckGateTest, ATimedOnlyJobRunsItsWorkOnlyUntilTheLaneHasATime) {
    PasswordCheckGate gate(1, 0);
    int worked = 0;
    int answered = 0;
    const auto submit = [&] {
        gate.submitTimedOnly(
            Lane::Ordinary, 0, [&worked] { ++worked; }, [&answered] { ++answered; }, [] {});
    };
    submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered == 1; }, 10000));
    EXPECT_EQ(worked, 1);
    submit();
    EXPECT_EQ(gate.running(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered == 2; }, 10000));
    EXPECT_EQ(worked, 1);
}

// A kept rank takes the place of a worse job that is not kept, and where nobody gives way it waits beyond the room
// rather than being refused, nor is it refused later for a better newcomer; a job that is not kept still finds the
// room full. Kept jobs go in order of arrival, whatever their rank, so that newcomers with fewer failures cannot hold
// an earlier one back for as long as they keep coming.
TEST(PasswordCheckGateTest, KeptRanksWaitBeyondAFullRoomInOrderOfArrival) {
    Jobs jobs;
    PasswordCheckGate gate(1, 2, 3);
    ReleaseAtEnd end{jobs};
    jobs.submit(gate, Lane::Ordinary, "running", 0);
    jobs.submit(gate, Lane::Ordinary, "early sign-up", 3);
    jobs.submit(gate, Lane::Ordinary, "first of one", 1);
    jobs.submit(gate, Lane::Ordinary, "second of one", 1);
    jobs.submit(gate, Lane::Ordinary, "late sign-up", 3);
    jobs.submit(gate, Lane::Ordinary, "third of one", 1);
    jobs.submit(gate, Lane::Ordinary, "none", 0);
    EXPECT_EQ(jobs.events, (std::vector<QString>{"early sign-up refused", "late sign-up refused"}));
    EXPECT_EQ(gate.waiting(), 4);

    jobs.releaseAll();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.running() == 0 && gate.waiting() == 0; }, 10000));
    EXPECT_EQ(jobs.startedSoFar(),
              (std::vector<QString>{"running", "first of one", "second of one", "third of one", "none"}));
}

// A job whose outcome is known without its work (an address without an account) is refused exactly when a job of
// its lane and rank would be, so a full gate never tells which addresses have accounts.
TEST(PasswordCheckGateTest, ATimedOnlyJobIsRefusedWhenAJobOfItsLaneAndRankWouldBe) {
    struct Case {
        Lane lane;
        int rank;
        bool refused;
    };
    const Case cases[] = {
        {Lane::Suspect, 0, true},
        {Lane::Ordinary, 3, true},  // as many failures as the waiting one: not kept
        {Lane::Ordinary, 2, false}, // fewer: would take its place
    };
    for (const Case &c : cases) {
        Jobs jobs;
        PasswordCheckGate gate(1, 1, 1);
        ReleaseAtEnd end{jobs};
        // Both lanes get a recent time, so the timed-only job below goes without its work.
        for (const Lane lane : {Lane::Ordinary, Lane::Suspect}) {
            bool answered = false;
            gate.submit(
                lane, 0, [] {}, [&answered] { answered = true; }, [] {});
            ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000));
        }
        jobs.submit(gate, Lane::Ordinary, "running", 0);
        jobs.submit(gate, Lane::Ordinary, "waiting", 3);
        int worked = 0;
        QString outcome;
        gate.submitTimedOnly(
            c.lane, c.rank, [&worked] { ++worked; }, [&outcome] { outcome = "done"; },
            [&outcome] { outcome = "refused"; });
        if (c.refused) {
            EXPECT_EQ(outcome, "refused") << c.rank;
            EXPECT_TRUE(jobs.events.empty()) << c.rank;
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !outcome.isEmpty(); }, 10000)) << c.rank;
            EXPECT_EQ(outcome, "done") << c.rank;
        }
        EXPECT_EQ(worked, 0) << c.rank;
    }
}

} // namespace
