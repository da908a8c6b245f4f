#include "ui/common/setup_proposal.h"

#include "backend/backend_fixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace halvane;

namespace {

TEST(SetupProposalAnalysis, AGoneAnalyserAnswersWithNoResultAtOnce) {
    test::BackendFixture backend;
    auto analyzer = std::make_unique<AITaskAnalyzer>(*backend.auth);
    const SetupProposal::Analyze analyze = SetupProposal::analyzerFunction(*analyzer);
    analyzer.reset();

    int answers = 0;
    bool hadResult = true;
    analyze(QStringLiteral("Write the report"), {}, [&](std::optional<SetupProposal::AnalysisResult> result) {
        ++answers;
        hadResult = result.has_value();
    });
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(hadResult);
}

} // namespace
