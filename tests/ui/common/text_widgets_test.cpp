#include "support/repaints.h"
#include "ui/common/elided_label.h"
#include "ui/common/floating_window.h"
#include "ui/common/linear_progress_bar.h"
#include "ui/common/slim_scroll_bar.h"
#include "ui/common/text_line.h"
#include "ui/common/ticking_label.h"
#include "ui/common/wrapping_label.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStaticText>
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
// A line laid out as a static text draws the pixels QStaticText draws, wherever it lands between pixels, whole or only
// in part of it. A static text is drawn in the painter's font, resolved for its device: the line is laid out in that.
// What `paint` draws on a clear canvas in `font`, black and antialiased, inside `clip`.
QImage drawnText(QSize canvas, const QFont &font, const QRegion &clip, const std::function<void(QPainter &)> &paint) {
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setFont(font);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    p.setClipRegion(clip);
    paint(p);
    return image;
}

TEST(TextLine, AStaticLineDrawsTheVeryPixelsOfAStaticText) {
    struct Case {
        QString text;
        int pixelSize;
        QFont::Weight weight;
        bool struck;
    };
    const std::vector<Case> cases{
        {QStringLiteral("0:47"), 13, QFont::Medium, false},
        {QStringLiteral("12:05"), 11, QFont::Normal, false},
        {QStringLiteral("Write the report, 47"), 17, QFont::DemiBold, false},
        {QStringLiteral("שעה 46"), 13, QFont::Normal, false},
        {QStringLiteral("Mixed שעה text"), 15, QFont::Normal, false},
        {QStringLiteral("12"), 13, QFont::Normal, true},
    };
    const QSize canvas(140, 30);
    QFont font;
    const auto draw = [&](const std::function<void(QPainter &)> &paint, const QRegion &clip) {
        return drawnText(canvas, font, clip, paint);
    };
    const QImage device(canvas, QImage::Format_ARGB32_Premultiplied);
    for (const Case &c : cases) {
        font = theme::font(theme::TextStyle::body);
        font.setPixelSize(c.pixelSize);
        font.setWeight(c.weight);
        font.setStrikeOut(c.struck);
        QStaticText reference(c.text);
        reference.setTextFormat(Qt::PlainText);
        reference.setPerformanceHint(QStaticText::AggressiveCaching);
        reference.prepare(QTransform(), font);
        TextLine line(TextLine::Leading::included);
        line.setText(c.text, QFont(font, &device));
        EXPECT_EQ(line.size(), reference.size()) << c.text.toStdString();
        EXPECT_EQ(line.advance(), QFontMetricsF(font).horizontalAdvance(c.text)) << c.text.toStdString();
        for (const QPointF at : {QPointF(0, 0), QPointF(2.3, 4.5), QPointF(10.5, 3.25)})
            for (const QRegion &visible : {QRegion(QRect(QPoint(), canvas)), QRegion(12, 0, 9, canvas.height())}) {
                SCOPED_TRACE(testing::Message() << c.text.toStdString() << " at " << at.x() << "," << at.y() << " in "
                                                << visible.boundingRect().width());
                EXPECT_EQ(draw([&](QPainter &p) { p.drawStaticText(at, reference); }, visible),
                          draw([&](QPainter &p) { line.drawAt(p, at, visible); }, visible));
            }
    }
}

// Times tick in a few characters: once a font has laid out a few texts of them, its lines are laid out by table. Both
// layouts give the shaper's line: a static text's, or drawText's in a rectangle, to the pixel.
TEST(TextLine, ATimeLaidOutByItsFontsTableIsTheShapersLineToThePixel) {
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(12);
    fixed.setBold(true);
    const std::vector<QFont> fonts{theme::monospaceFont(theme::pixelSize(theme::TextStyle::title3), QFont::DemiBold),
                                   theme::font(theme::TextStyle::subheadline, QFont::Medium),
                                   theme::font(theme::TextStyle::body), fixed};
    const QStringList times{QStringLiteral("25:00"), QStringLiteral("24:59"), QStringLiteral("9:07"),
                            QStringLiteral("10:00"), QStringLiteral("-1:-5"), QStringLiteral("1234:56"),
                            QStringLiteral("7")};
    const QSize canvas(120, 30);
    const QImage device(canvas, QImage::Format_ARGB32_Premultiplied);
    const auto draw = [&](const QFont &font, const std::function<void(QPainter &)> &paint) {
        return drawnText(canvas, font, QRegion(QRect(QPoint(), canvas)), paint);
    };
    for (const QFont &font : fonts) {
        TextLine asStatic(TextLine::Leading::included);
        TextLine asDrawn;
        // The first few texts of a font are shaped; the rest by table.
        for (int round = 0; round < 2; ++round)
            for (const QString &text : times) {
                SCOPED_TRACE(testing::Message() << font.family().toStdString() << " " << font.pixelSize() << "px "
                                                << text.toStdString() << " round " << round);
                asStatic.setText(text, QFont(font, &device));
                if (round == 1) {
                    EXPECT_TRUE(asStatic.laidOutByTable());
                }
                QStaticText reference(text);
                reference.setTextFormat(Qt::PlainText);
                reference.prepare(QTransform(), font);
                EXPECT_EQ(asStatic.size(), reference.size());
                EXPECT_EQ(asStatic.advance(), QFontMetricsF(font).horizontalAdvance(text));
                for (const QPointF at : {QPointF(0, 0), QPointF(3.5, 2.25)})
                    EXPECT_EQ(
                        draw(font, [&](QPainter &p) { p.drawStaticText(at, reference); }),
                        draw(font, [&](QPainter &p) { asStatic.drawAt(p, at, QRegion(QRect(QPoint(), canvas))); }));
                for (const Qt::Alignment alignment : {Qt::AlignLeft | Qt::AlignVCenter, Qt::Alignment(Qt::AlignCenter),
                                                      Qt::AlignRight | Qt::AlignBottom}) {
                    const QRectF rect(1, 2, 101, 24);
                    const QImage drawn = draw(font, [&](QPainter &p) {
                        asDrawn.draw(p, rect, alignment, text, QRegion(QRect(QPoint(), canvas)));
                    });
                    if (round == 1) {
                        EXPECT_TRUE(asDrawn.laidOutByTable());
                    }
                    EXPECT_EQ(draw(font, [&](QPainter &p) { p.drawText(rect, int(alignment), text); }), drawn);
                }
            }
        // Anything else in the font is shaped, as before.
        asStatic.setText(QStringLiteral("12 min"), QFont(font, &device));
        EXPECT_FALSE(asStatic.laidOutByTable());
    }
}

// A new text repaints the glyphs that changed, when the line keeps its place: laid over what was there, the pixels are
// those of a new label.
TEST(ElidedLabel, ATickingTextRepaintsOnlyItsChangedGlyphsAndDrawsWhatANewLabelDraws) {
    enum class Repaint { none, glyphs, whole };
    struct Case {
        const char *what;
        QString from, to;
        int width;
        std::function<void(ElidedLabel &)> style;
        bool laysOut;
        Repaint repaint;
    };
    const auto none = [](ElidedLabel &) {};
    const std::vector<Case> cases{
        {"whole", QStringLiteral("0:46"), QStringLiteral("0:47"), 80, none, false, Repaint::glyphs},
        {"two glyphs", QStringLiteral("0:46"), QStringLiteral("0:50"), 80, none, false, Repaint::glyphs},
        {"cut the same", QStringLiteral("Write the quarterly report, 46"),
         QStringLiteral("Write the quarterly report, 47"), 60, none, false, Repaint::none},
        {"struck", QStringLiteral("12"), QStringLiteral("13"), 80, [](ElidedLabel &l) { l.setStrikeOut(true); }, false,
         Repaint::whole},
        {"faded", QStringLiteral("0:46"), QStringLiteral("0:47"), 80, [](ElidedLabel &l) { l.setTextOpacity(0.4); },
         false, Repaint::glyphs},
        {"centred", QStringLiteral("0:46"), QStringLiteral("0:47"), 80,
         [](ElidedLabel &l) { l.setAlignment(Qt::AlignCenter); }, false, Repaint::glyphs},
        {"right to left", QStringLiteral("שעה 46"), QStringLiteral("שעה 47"), 80,
         [](ElidedLabel &l) {
             l.setLayoutDirection(Qt::RightToLeft);
             l.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
         },
         false, Repaint::glyphs},
        {"another width", QStringLiteral("0:46"), QStringLiteral("0:4"), 80,
         [](ElidedLabel &l) { l.setAlignment(Qt::AlignRight | Qt::AlignVCenter); }, true, Repaint::whole},
        {"wider", QStringLiteral("9:59"), QStringLiteral("10:00"), 80, none, true, Repaint::whole},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto make = [&c](QWidget &window, const QString &text) {
            auto *row = new QHBoxLayout(&window);
            auto *label = new ElidedLabel(text, theme::TextStyle::subheadline);
            c.style(*label);
            label->setFixedWidth(c.width);
            row->addWidget(label);
            window.resize(120, 40);
            return label;
        };
        QWidget window;
        ElidedLabel *label = make(window, c.from);
        window.show();
        QCoreApplication::processEvents();
        QPixmap screen = window.grab();
        test::Repaints windowWatch;
        test::Repaints labelWatch;
        window.installEventFilter(&windowWatch);
        label->installEventFilter(&labelWatch);
        label->setText(c.to);
        QCoreApplication::processEvents();
        EXPECT_EQ(windowWatch.layouts > 0, c.laysOut);
        switch (c.repaint) {
        case Repaint::none:
            EXPECT_TRUE(labelWatch.area.isEmpty());
            break;
        case Repaint::glyphs:
            // A glyph here is about 8 pixels wide.
            EXPECT_FALSE(labelWatch.area.isEmpty());
            EXPECT_LE(labelWatch.area.boundingRect().width(), 24)
                << "repainted " << labelWatch.area.boundingRect().width();
            break;
        case Repaint::whole:
            EXPECT_EQ(labelWatch.area, QRegion(label->rect()));
            break;
        }
        if (c.laysOut) {
            QCoreApplication::processEvents(); // the new layout's repaints
            screen = window.grab();
        } else {
            const QRegion area = labelWatch.area.translated(label->pos());
            window.render(&screen, area.boundingRect().topLeft(), area);
        }

        QWidget fresh;
        ElidedLabel *freshLabel = make(fresh, c.to);
        fresh.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(screen.toImage(), fresh.grab().toImage());
        EXPECT_EQ(label->shownText(), freshLabel->shownText());
    }
}

// A time or a bar that lies on its window's plain background draws that background under itself: a tick repaints it
// alone, none of the widgets above it, and the window shows what the same window with plain widgets shows. Where
// nothing plain lies under it, or under a fade, it repaints as any widget does.
TEST(Backdrop, ATickOnAPlainBackgroundRepaintsAloneAndTheWindowShowsWhatPlainWidgetsShow) {
    enum class Under { material, filledColumn, fadingColumn, plainWindow };
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(17);
    struct Window {
        std::unique_ptr<QWidget> window;
        QWidget *column = nullptr;
        TickingLabel *time = nullptr;
        ElidedLabel *elapsed = nullptr;
        LinearProgressBar *bar = nullptr;
    };
    const auto make = [&](Under under, bool drawsBackdrop) {
        Window w;
        if (under == Under::plainWindow)
            w.window = std::make_unique<QWidget>();
        else
            w.window = std::make_unique<FloatingWindow>(theme::Material::popover, 12);
        auto *outer = new QVBoxLayout(w.window.get());
        w.column = new QWidget;
        outer->addWidget(w.column);
        if (under == Under::filledColumn) {
            w.column->setAutoFillBackground(true);
            QPalette palette = w.column->palette();
            palette.setColor(w.column->backgroundRole(), QColor(200, 220, 240));
            w.column->setPalette(palette);
        }
        if (under == Under::fadingColumn)
            w.column->setGraphicsEffect(new QGraphicsOpacityEffect);
        auto *rows = new QVBoxLayout(w.column);
        w.time = new TickingLabel;
        w.time->label()->setFont(mono);
        // Told before it lies anywhere: it looks again as it shows.
        w.time->setDrawsBackdrop(drawsBackdrop);
        w.elapsed = new ElidedLabel(QString(), theme::TextStyle::subheadline);
        w.bar = new LinearProgressBar;
        rows->addWidget(w.time);
        rows->addWidget(w.elapsed);
        rows->addWidget(w.bar);
        w.elapsed->setDrawsBackdrop(drawsBackdrop);
        w.bar->setDrawsBackdrop(drawsBackdrop);
        w.time->setText(QStringLiteral("10:00"));
        w.elapsed->setText(QStringLiteral("0:00"));
        w.bar->setValue(0.3);
        w.window->resize(160, 100);
        w.window->show();
        return w;
    };
    for (const Under under : {Under::material, Under::filledColumn, Under::fadingColumn, Under::plainWindow}) {
        SCOPED_TRACE(static_cast<int>(under));
        Window ours = make(under, true);
        Window plain = make(under, false);
        QCoreApplication::processEvents();
        const bool opaque = under == Under::material || under == Under::filledColumn;
        EXPECT_EQ(ours.time->testAttribute(Qt::WA_OpaquePaintEvent), opaque);
        EXPECT_EQ(ours.elapsed->testAttribute(Qt::WA_OpaquePaintEvent), opaque);
        EXPECT_EQ(ours.bar->testAttribute(Qt::WA_OpaquePaintEvent), opaque);

        test::Repaints above;
        ours.window->installEventFilter(&above);
        ours.column->installEventFilter(&above);
        for (const Window *w : {&ours, &plain}) {
            w->time->setText(QStringLiteral("09:59"));
            w->elapsed->setText(QStringLiteral("0:01"));
            w->bar->setValue(0.32);
        }
        QCoreApplication::processEvents();
        if (opaque) {
            EXPECT_EQ(above.paints, 0);
        } else {
            EXPECT_GT(above.paints, 0);
        }
        const auto shown = [](const Window &w) { return w.window->screen()->grabWindow(w.window->winId()).toImage(); };
        EXPECT_EQ(shown(ours), shown(plain));
        if (under == Under::filledColumn) {
            // A background no longer of one opaque colour is no longer drawn under them.
            QPalette palette = ours.column->palette();
            palette.setColor(ours.column->backgroundRole(), QColor(200, 220, 240, 128));
            ours.column->setPalette(palette);
            EXPECT_FALSE(ours.time->testAttribute(Qt::WA_OpaquePaintEvent));
            EXPECT_FALSE(ours.elapsed->testAttribute(Qt::WA_OpaquePaintEvent));
        }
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
