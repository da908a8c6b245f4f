#include "sign_in_triage.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

using Lane = PasswordCheckGate::Lane;

const QString ann = QStringLiteral("ann@example.org");
const QString bob = QStringLiteral("bob@example.org");

// What came before on the connection and the account decides the lane; the failures are the rank.
TEST(SignInTriageTest, ATypoRetriedIsOrdinaryAndGoingThroughAccountsIsSuspect) {
    struct Case {
        const char *what;
        std::vector<QString> markedFor; // failed or refused sign-ins on the connection, in order
        QString email;
        int failures;
        Lane lane;
    };
    const Case cases[] = {
        {"a new connection", {}, ann, 0, Lane::Ordinary},
        {"a typo retried on the same connection", {ann}, ann, 1, Lane::Ordinary},
        {"two typos retried on the same connection", {ann, ann}, ann, 2, Lane::Ordinary},
        {"another account on a connection that failed", {ann}, bob, 0, Lane::Suspect},
        {"back to the first account after another", {ann, bob}, ann, 1, Lane::Suspect},
        {"an account with more than a few failures", {}, ann, SignInTriage::fewFailures, Lane::Suspect},
    };
    for (const Case &c : cases) {
        SignInTriage triage;
        for (const QString &email : c.markedFor)
            triage.markConnection(7, email);
        const SignInTriage::Place place = triage.signIn(7, c.email, c.failures);
        EXPECT_EQ(place.lane, c.lane) << c.what;
        EXPECT_EQ(place.rank, c.failures) << c.what;
        // Another connection knows nothing of this one's marks.
        EXPECT_EQ(SignInTriage().signIn(8, c.email, c.failures).lane,
                  c.failures < SignInTriage::fewFailures ? Lane::Ordinary : Lane::Suspect)
            << c.what;
    }
}

TEST(SignInTriageTest, ASecondCheckOfAnAccountAtOnceIsSuspectUntilTheFirstIsSettled) {
    SignInTriage triage;
    EXPECT_EQ(triage.signIn(1, ann, 0).lane, Lane::Ordinary);
    EXPECT_EQ(triage.signIn(2, ann, 0).lane, Lane::Suspect);
    EXPECT_EQ(triage.signIn(3, bob, 0).lane, Lane::Ordinary);
    triage.settle(ann);
    EXPECT_EQ(triage.signIn(4, ann, 0).lane, Lane::Suspect); // the second is still in flight
    triage.settle(ann);
    triage.settle(ann);
    EXPECT_EQ(triage.signIn(5, ann, 0).lane, Lane::Ordinary);
}

// A flood of new accounts must not keep owners with a typo or two out: sign-ups rank after them, and beyond the ranks
// the gate never refuses.
TEST(SignInTriageTest, SignUpsRankAfterEveryOwnerWithATypo) {
    const SignInTriage::Place signUp = SignInTriage::signUp();
    EXPECT_EQ(signUp.lane, Lane::Ordinary);
    for (int failures = 0; failures < SignInTriage::fewFailures; ++failures) {
        const SignInTriage::Place owner = SignInTriage().signIn(1, ann, failures);
        EXPECT_EQ(owner.lane, Lane::Ordinary) << failures;
        EXPECT_LT(owner.rank, signUp.rank) << failures;
        EXPECT_LT(owner.rank, SignInTriage::keptBelowRank) << failures;
    }
    EXPECT_GE(signUp.rank, SignInTriage::keptBelowRank);
}

} // namespace
