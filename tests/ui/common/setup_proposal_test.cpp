/*
 * Tests how a setup proposal is built from an analysis, first when the analyser behind an analyse
 * function is gone, then for a writing goal over real desktop entries. The second test writes
 * entries into a temporary directory and reads them through an app inventory. It hands the
 * analyser's request body to the recommender, parses the answer into an analysis result and builds
 * the proposal from it. The proposal's allowed and blocked lists are then checked against its
 * reasoning text and against the proposal built with no result.
 */
#include "ui/common/setup_proposal.h"

#include "backend/app_inventory.h"
#include "backend/backend_fixture.h"
#include "support/fake_inventory_workspace.h"
#include "support/in_memory_login_items.h"
#include "task_recommender.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace halvane;

namespace {

TEST(SetupProposalAnalysis, AGoneAnalyserAnswersWithNoResultAtOnce) {
    test::BackendFixture backend;
    auto analyzer = std::make_unique<AITaskAnalyzer>(*backend.auth);
    const SetupProposal::Analyze analyze = SetupProposal::analyzerFunction(*analyzer);
    // The analyser is destroyed before the function is called, so the call must not reach it: the
    // answer comes once, before analyze returns, and carries no result.
    analyzer.reset();

    int answers = 0;
    // Starts true so the check fails both when the callback never runs and when it passes a value.
    bool hadResult = true;
    analyze(QStringLiteral("Write the report"), {}, [&](std::optional<SetupProposal::AnalysisResult> result) {
        ++answers;
        hadResult = result.has_value();
    });
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(hadResult);
}

// Keeps list order, so comparing these lists checks order as well as membership.
QStringList names(const QList<InstalledApp> &apps) {
    QStringList out;
    for (const InstalledApp &app : apps)
        out.append(app.name);
    return out;
}

// Steam's entry says it is a game. A writing task's review blocks it, as the analysis's reasoning line says, and
// so does the fallback without an answer.
TEST(SetupProposalKinds, AGameIsBlockedForAWritingTaskAsTheReasoningSays) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto entry = [&dir](const QString &fileId, const QByteArray &name, const QByteArray &categories) {
        QFile file(dir.filePath(fileId));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each entry is the least a desktop file needs here: type, command, name and a
        // semicolon-separated category list.
        file.write("[Desktop Entry]\nType=Application\nExec=x\nName=" + name + "\nCategories=" + categories + "\n");
    };
    entry(QStringLiteral("steam.desktop"), "Steam", "Network;FileTransfer;Game;");
    entry(QStringLiteral("org.libreoffice.LibreOffice.writer.desktop"), "LibreOffice Writer", "Office;WordProcessor;");
    entry(QStringLiteral("org.gnome.Calculator.desktop"), "Calculator", "GNOME;GTK;Utility;Calculator;");
    entry(QStringLiteral("org.gnome.Rhythmbox3.desktop"), "Rhythmbox", "GNOME;GTK;AudioVideo;Audio;Player;");
    test::FakeInventoryWorkspace workspace;
    test::InMemoryLoginItems loginItems;
    AppInventory inventory(workspace, loginItems, {dir.path()});
    const QList<InstalledApp> installed = inventory.getInstalledApps();
    // The expected order is by name, not the order the files were written in, so Steam lands at
    // index 3; its Game category reads as entertainment.
    ASSERT_EQ(names(installed), (QStringList{"Calculator", "LibreOffice Writer", "Rhythmbox", "Steam"}));
    EXPECT_EQ(installed[3].category, "entertainment");

    const QString goal = QStringLiteral("Write the quarterly report");
    QString error;
    // On failure the recommender leaves its reason in error, which the assertion prints.
    const auto answer = TaskRecommender::recommend(AITaskAnalyzer::requestBody(goal, installed), &error);
    ASSERT_TRUE(answer) << error.toStdString();
    const auto result = SetupProposal::AnalysisResult::fromJson(*answer);
    ASSERT_TRUE(result);
    const SetupProposal proposal = SetupProposal::fromAnalysis(result, installed, {}, goal);
    EXPECT_EQ(names(proposal.allowedApps), (QStringList{"Calculator", "LibreOffice Writer"}));
    EXPECT_EQ(names(proposal.blockedApps), (QStringList{"Rhythmbox", "Steam"}));

    // The reasoning names the kinds it allows; the lists agree with it.
    ASSERT_TRUE(proposal.aiReasoning);
    const QRegularExpressionMatch allowing =
        QRegularExpression(QStringLiteral("allowing (.*) apps")).match(*proposal.aiReasoning);
    ASSERT_TRUE(allowing.hasMatch()) << proposal.aiReasoning->toStdString();
    const QStringList allowedKinds = allowing.captured(1).split(QStringLiteral(", "));
    for (const InstalledApp &app : proposal.allowedApps)
        EXPECT_TRUE(allowedKinds.contains(app.category)) << app.name.toStdString();
    for (const InstalledApp &app : proposal.blockedApps)
        EXPECT_FALSE(allowedKinds.contains(app.category)) << app.name.toStdString();
    EXPECT_TRUE(proposal.aiReasoning->contains(QStringLiteral("gaming")));

    // With no analysis at all the proposal still blocks the game and the music player and allows
    // the same two apps.
    const SetupProposal fallback = SetupProposal::fromAnalysis(std::nullopt, installed, {}, goal);
    EXPECT_EQ(names(fallback.blockedApps), (QStringList{"Rhythmbox", "Steam"}));
    EXPECT_EQ(names(fallback.allowedApps), (QStringList{"Calculator", "LibreOffice Writer"}));
}

} // namespace
