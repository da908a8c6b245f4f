#include "ui/common/slim_scroll_bar.h"
#include "ui/common/wrapping_label.h"

#include <QFontMetrics>
#include <QScrollArea>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

TEST(WrappingLabel, WrapsAtWordsKeepsLineBreaksAndCutsTheLastAllowedLine) {
    WrappingLabel label(QStringLiteral("alpha beta gamma delta epsilon zeta eta theta"), theme::TextStyle::body);
    const QFontMetrics metrics(theme::font(theme::TextStyle::body));
    const int width = metrics.horizontalAdvance(QStringLiteral("alpha beta gamma")) + 4;

    const QStringList all = label.linesFor(width);
    ASSERT_GE(all.size(), 3);
    EXPECT_EQ(all.first().trimmed(), QStringLiteral("alpha beta gamma"));
    EXPECT_FALSE(all.last().endsWith(QChar(0x2026)));
    EXPECT_EQ(label.heightForWidth(width), metrics.lineSpacing() * all.size());

    label.setMaximumLines(2);
    const QStringList cut = label.linesFor(width);
    ASSERT_EQ(cut.size(), 2);
    EXPECT_TRUE(cut.last().endsWith(QChar(0x2026))) << cut.last().toStdString();
    EXPECT_LE(metrics.horizontalAdvance(cut.last()), width);

    label.setText(QStringLiteral("one\ntwo"));
    EXPECT_EQ(label.linesFor(500), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_TRUE(label.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(WrappingLabel, IdealWidthIsTheTextsOwnUpToTheLimitOrThePreferredWidth) {
    const QString longText = QString(QStringLiteral("word ")).repeated(200);
    WrappingLabel label(longText, theme::TextStyle::body);
    EXPECT_EQ(label.sizeHint().width(), WrappingLabel::popoverRowWidth);
    label.setNaturalWidthLimit(WrappingLabel::windowRowWidth);
    EXPECT_EQ(label.sizeHint().width(), WrappingLabel::windowRowWidth);
    label.setPreferredWidth(200);
    EXPECT_EQ(label.sizeHint(), QSize(200, label.heightForWidth(200)));

    WrappingLabel shortLabel(QStringLiteral("Hi"), theme::TextStyle::body);
    EXPECT_LT(shortLabel.sizeHint().width(), 60);
}

TEST(SlimScrollBar, TakesItsLooksThicknessAndBecomesTheAreasBar) {
    QScrollArea area;
    SlimScrollBar *bar = SlimScrollBar::install(&area, SlimScrollBar::popoverLook);
    EXPECT_EQ(area.verticalScrollBar(), bar);
    EXPECT_EQ(bar->width(), SlimScrollBar::popoverLook.thickness);
    EXPECT_EQ(bar->sizeHint().width(), 8);
    EXPECT_EQ(SlimScrollBar().sizeHint().width(), SlimScrollBar::formLook.thickness);
    EXPECT_FALSE(bar->isActive());
}

} // namespace
