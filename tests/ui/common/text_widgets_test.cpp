#include "support/repaints.h"
#include "ui/common/elided_label.h"
#include "ui/common/linear_progress_bar.h"
#include "ui/common/slim_scroll_bar.h"
#include "ui/common/ticking_label.h"
#include "ui/common/wrapping_label.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QScrollArea>
#include <QVBoxLayout>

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

// A label ticking every second (a time, a count) lays nothing out while its text keeps its width in whole pixels, and
// draws the very pixels a label made with that text draws: whole, cut, struck, faded and right to left.
TEST(ElidedLabel, ATickingTextDrawsWhatANewLabelDrawsAndLaysNothingOut) {
    struct Case {
        const char *what;
        QString from, to;
        int width;
        std::function<void(ElidedLabel &)> style;
        bool laysOut;
    };
    const auto none = [](ElidedLabel &) {};
    const std::vector<Case> cases{
        {"whole", QStringLiteral("0:46"), QStringLiteral("0:47"), 80, none, false},
        {"cut", QStringLiteral("Write the quarterly report, 46"), QStringLiteral("Write the quarterly report, 47"), 60,
         none, false},
        {"struck", QStringLiteral("12"), QStringLiteral("13"), 80, [](ElidedLabel &l) { l.setStrikeOut(true); }, false},
        {"faded", QStringLiteral("0:46"), QStringLiteral("0:47"), 80, [](ElidedLabel &l) { l.setTextOpacity(0.4); },
         false},
        {"right to left", QStringLiteral("שעה 46"), QStringLiteral("שעה 47"), 80,
         [](ElidedLabel &l) {
             l.setLayoutDirection(Qt::RightToLeft);
             l.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
         },
         false},
        {"wider", QStringLiteral("9:59"), QStringLiteral("10:00"), 80, none, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *label = new ElidedLabel(c.from, theme::TextStyle::subheadline);
        c.style(*label);
        label->setFixedWidth(c.width);
        row->addWidget(label);
        window.show();
        QCoreApplication::processEvents();
        test::Repaints windowWatch;
        test::Repaints labelWatch;
        window.installEventFilter(&windowWatch);
        label->installEventFilter(&labelWatch);
        label->setText(c.to);
        QCoreApplication::processEvents();
        EXPECT_EQ(windowWatch.layouts > 0, c.laysOut);
        EXPECT_EQ(labelWatch.area, QRegion(label->rect()));

        ElidedLabel fresh(c.to, theme::TextStyle::subheadline);
        c.style(fresh);
        fresh.resize(label->size());
        EXPECT_EQ(label->grab().toImage(), fresh.grab().toImage());
        EXPECT_EQ(label->shownText(), fresh.shownText());
    }
}

// The bar repaints the strip its end swept, once that moved a quarter of a pixel: laid over what was there, the pixels
// are those of a new bar at the value drawn, all the way along.
TEST(LinearProgressBar, ATickRepaintsOnlyTheStripItsEndSwept) {
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    auto *bar = new LinearProgressBar;
    bar->setFixedSize(268, 4);
    bar->setTint(theme::cyan());
    row->addWidget(bar);
    window.show();
    QCoreApplication::processEvents();
    QPixmap screen = window.grab();
    test::Repaints watch;
    bar->installEventFilter(&watch);
    int repaints = 0;
    // Steps of a tenth of a pixel: a repaint every third step or so.
    for (int step = 1; step <= 3000; step += 1) {
        watch.area = QRegion();
        const bool drawn = bar->shownValue() > 0; // the first done part is drawn whole
        bar->setValue(step / 2680.0);
        QCoreApplication::processEvents();
        if (watch.area.isEmpty())
            continue;
        ++repaints;
        if (drawn) {
            EXPECT_LE(watch.area.boundingRect().width(), 8) << step;
        }
        window.render(&screen, watch.area.boundingRect().topLeft(), watch.area);
        LinearProgressBar fresh;
        fresh.setFixedSize(bar->size());
        fresh.setTint(theme::cyan());
        fresh.setValue(bar->shownValue());
        ASSERT_EQ(screen.toImage(), fresh.grab().toImage()) << "step " << step;
        EXPECT_LT(std::abs(bar->shownValue() - bar->value()) * 268, 0.25);
    }
    EXPECT_GT(repaints, 800);
    EXPECT_LT(repaints, 1300);
}

// A time counting down in a fixed-width font: each tick repaints only the characters that changed, and the window is
// laid out again only when the time's length changes. On screen (each repaint laid over the last) it looks, to the
// pixel, as a QLabel in its place does.
TEST(TickingLabel, ATimeOfTheSameSizeRepaintsItsChangedCharactersWithoutLayingTheWindowOut) {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(17);
    // The same window twice: one with a QLabel, one with the ticking label.
    TickingLabel *shownTime = nullptr;
    const auto make = [&](QWidget &window, bool ticking) -> std::function<void(const QString &)> {
        auto *column = new QVBoxLayout(&window);
        auto *caption = new ElidedLabel(QStringLiteral("remaining"), theme::TextStyle::caption2);
        if (ticking) {
            auto *time = new TickingLabel;
            time->label()->setFont(mono);
            column->addWidget(time);
            column->addWidget(caption);
            shownTime = time;
            return [time](const QString &text) { time->setText(text); };
        }
        auto *time = new QLabel;
        time->setTextFormat(Qt::PlainText);
        time->setFont(mono);
        column->addWidget(time);
        column->addWidget(caption);
        return [time](const QString &text) { time->setText(text); };
    };
    QWidget plain;
    QWidget ticking;
    const auto setPlain = make(plain, false);
    const auto setTicking = make(ticking, true);
    for (QWidget *window : {&plain, &ticking})
        window->resize(120, 80);
    setPlain(QStringLiteral("10:00"));
    setTicking(QStringLiteral("10:00"));
    ticking.show();
    QCoreApplication::processEvents();
    QPixmap screen = ticking.grab();
    test::Repaints watch(&ticking);
    struct Case {
        const char *text;
        bool laysOut;
        int changed; // characters that differ from the last text; -1: another length
    };
    for (const Case c : {Case{"9:59", true, -1}, Case{"9:58", false, 1}, Case{"9:48", false, 1}, Case{"9:37", false, 2},
                         Case{"10:00", true, -1}, Case{"10:00", false, 0}}) {
        SCOPED_TRACE(c.text);
        watch.layouts = 0;
        watch.area = QRegion();
        setPlain(QString::fromUtf8(c.text));
        setTicking(QString::fromUtf8(c.text));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents(); // a new layout's repaints
        EXPECT_EQ(watch.layouts > 0, c.laysOut);
        const QRegion area = watch.area;
        ticking.render(&screen, area.boundingRect().topLeft(), area);
        EXPECT_EQ(screen.toImage(), plain.grab().toImage());
        EXPECT_EQ(shownTime->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(shownTime->accessibleName(), QString::fromUtf8(c.text)) << "the label inside is never shown";
        // A character's cell is a little over a tenth of the box here: a changed one repaints about that.
        const int repainted = area.boundingRect().width();
        if (c.changed == 0) {
            EXPECT_TRUE(area.isEmpty());
        } else if (c.changed > 0) {
            EXPECT_LE(repainted, c.changed * 11 + 6) << "repainted " << repainted;
        }
    }
}

} // namespace
