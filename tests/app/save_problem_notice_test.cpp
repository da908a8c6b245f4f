#include "app/save_problem_notice.h"
#include "app/save_problem_window.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"
#include "ui/common/motion.h"
#include "ui/common/wrapping_label.h"

#include <QAbstractButton>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;
using State = SaveProblemNotice::State;
using Reason = UserDefaults::SaveProblem::Reason;

namespace {

UserDefaults::SaveProblem problem(Reason reason,
                                  const QString &systemError = QStringLiteral("No space left on device")) {
    return {reason, QDir::homePath() + QStringLiteral("/.config/halvane"), systemError};
}

TEST(SaveProblemNotice, TellsOnceWhySavingFailsAndSaysWhenItWorksAgain) {
    LogCapture log;
    InMemoryUserDefaults defaults;
    SaveProblemNotice notice(defaults);
    EXPECT_EQ(notice.state(), State::hidden);

    defaults.simulateSaveProblem(problem(Reason::diskFull));
    EXPECT_EQ(notice.state(), State::failing);
    EXPECT_EQ(notice.title(), QStringLiteral("Halvane can't save your changes"));
    EXPECT_EQ(notice.message(),
              QStringLiteral("The disk is full. Your settings, statistics and dives are kept only in memory for now: "
                             "quitting Halvane would lose the changes. Free up some space and Halvane saves "
                             "everything by itself."));
    EXPECT_EQ(notice.location(), QStringLiteral("~/.config/halvane"));
    EXPECT_EQ(log.lines(),
              QStringList{QStringLiteral("⚠️ Told the user that Halvane cannot save: The disk is full.")});

    // Still failing, for another reason: the open notice follows, and nothing more is told.
    defaults.simulateSaveProblem(problem(Reason::other, QStringLiteral("Input/output error")));
    EXPECT_EQ(notice.state(), State::failing);
    EXPECT_TRUE(notice.message().startsWith(
        QStringLiteral("The system refused to write Halvane's settings (Input/output error).")));
    EXPECT_EQ(log.lines().size(), 1);

    // Saving works again while it is open: it says so, without the folder.
    defaults.simulateSaveProblem(std::nullopt);
    EXPECT_EQ(notice.state(), State::recovered);
    EXPECT_EQ(notice.title(), QStringLiteral("Halvane is saving again"));
    EXPECT_EQ(notice.location(), QString());
    notice.dismiss();
    EXPECT_EQ(notice.state(), State::hidden);

    // A new failure is told again; once dismissed it stays away while the failure lasts and after it ends.
    defaults.simulateSaveProblem(problem(Reason::readOnly));
    EXPECT_EQ(notice.state(), State::failing);
    EXPECT_EQ(log.lines().size(), 2);
    notice.dismiss();
    defaults.simulateSaveProblem(problem(Reason::notPermitted));
    EXPECT_EQ(notice.state(), State::hidden);
    defaults.simulateSaveProblem(std::nullopt);
    EXPECT_EQ(notice.state(), State::hidden);
    EXPECT_EQ(log.lines().size(), 2);
}

TEST(SaveProblemNotice, EachReasonHasItsOwnWordsAndRemedy) {
    const struct {
        Reason reason;
        const char *start;
        const char *end;
    } cases[] = {
        {Reason::diskFull, "The disk is full.", "Free up some space and Halvane saves everything by itself."},
        {Reason::quotaExceeded, "Your disk quota is used up.",
         "Free up some space and Halvane saves everything by itself."},
        {Reason::readOnly, "The disk that holds Halvane's settings is read-only.",
         "Once the folder can be written to, Halvane saves everything by itself."},
        {Reason::notPermitted, "Halvane is not allowed to write to its settings folder.",
         "Once the folder can be written to, Halvane saves everything by itself."},
        {Reason::other, "The system refused to write Halvane's settings (No space left on device).",
         "Halvane keeps trying and saves everything as soon as it can."},
    };
    for (const auto &c : cases) {
        InMemoryUserDefaults defaults;
        SaveProblemNotice notice(defaults);
        defaults.simulateSaveProblem(problem(c.reason));
        EXPECT_TRUE(notice.message().startsWith(QString::fromUtf8(c.start))) << notice.message().toStdString();
        EXPECT_TRUE(notice.message().endsWith(QString::fromUtf8(c.end))) << notice.message().toStdString();
    }
}

TEST(SaveProblemWindow, ComesUpWithTheNoticeAndGoesWhenClosed) {
    Motion::ImmediateScope immediate;
    InMemoryUserDefaults defaults;
    SaveProblemNotice notice(defaults);
    SaveProblemWindow window(notice);
    EXPECT_FALSE(window.isVisible());

    defaults.simulateSaveProblem(problem(Reason::diskFull));
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.width(), SaveProblemWindow::windowWidth);
    QStringList texts;
    for (const WrappingLabel *label : window.findChildren<WrappingLabel *>()) {
        texts << label->text();
        // Every line of it fits.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    }
    EXPECT_EQ(texts, (QStringList{notice.title(), notice.message()}));

    auto *ok = window.findChild<QAbstractButton *>(QStringLiteral("saveProblemOk"));
    ASSERT_NE(ok, nullptr);
    ok->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(notice.state(), State::hidden);

    // Closed by the window manager counts as dismissed too.
    defaults.simulateSaveProblem(std::nullopt);
    defaults.simulateSaveProblem(problem(Reason::diskFull));
    ASSERT_TRUE(window.isVisible());
    window.close();
    EXPECT_EQ(notice.state(), State::hidden);
}

} // namespace
