// Cost of painting a screen-full of kit widgets: 50 domain chips in a flow layout and 6 symbols with running effects
// (rotate, breathe, bounce, bounce-up, wiggle, replace), repainted whole the way the dive engine's one-second tick
// redraws a screen. Prints the median and p95 time per frame (wall and thread CPU); the target is under 1 ms.
#include "ui/common/chip.h"
#include "ui/common/flow_layout.h"
#include "ui/common/motion.h"
#include "ui/common/symbol_view.h"
#include "ui/common/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace halvane;

namespace {

// Reads the CPU time spent so far by the calling thread alone, so time the thread spends waiting
// is left out; for example, 2 s and 500000 ns gives 2000.5 ms.
double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Builds the screen and fills `symbols` in the order of `names`, so index 0 is the rotating symbol
// and index 5 is the speaker that `main` swaps. The caller owns the returned widget; the layouts
// give every child to it.
QWidget *screenFull(std::vector<SymbolView *> &symbols) {
    auto *screen = new QWidget;
    auto *column = new QVBoxLayout(screen);
    auto *row = new QHBoxLayout;
    const QStringList names{QStringLiteral("sparkles"),
                            QStringLiteral("anchor"),
                            QStringLiteral("checkmark.circle.fill"),
                            QStringLiteral("star.circle.fill"),
                            QStringLiteral("arrow.triangle.2.circlepath"),
                            QStringLiteral("speaker.wave.2.fill")};
    for (const QString &name : names) {
        auto *symbol = new SymbolView(name, theme::cyan(), 24);
        // Turned on for all six symbols, so `setSymbol` on the speaker plays the replace effect.
        symbol->setReplaceTransition(true);
        symbols.push_back(symbol);
        row->addWidget(symbol);
    }
    // Only the first two run without a trigger; `main` re-triggers the others every frame.
    symbols[0]->setRotating(true);
    symbols[1]->setBreathing(true);
    column->addLayout(row);
    auto *chips = new QWidget;
    auto *flow = new FlowLayout(4, flow::ReportedWidth::proposed, chips);
    for (int i = 0; i < 50; ++i) {
        auto *chip = new Chip(QStringLiteral("site-%1.example.com").arg(i));
        chip->setTrailingSymbol(QStringLiteral("xmark"), 8);
        chip->setColors(theme::orange(), theme::withAlpha(theme::orange(), 0.15));
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    return screen;
}

} // namespace

int main(int argc, char **argv) {
    // Set before `QApplication` is built so that it takes effect, which lets the bench run with no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theme::installApplicationLook();
    std::vector<SymbolView *> symbols;
    QWidget *screen = screenFull(symbols);
    screen->resize(800, 600);
    screen->show();
    // Lets the first layout pass and show events finish before any frame is timed.
    QApplication::processEvents();
    // A single target of the screen's size (800x600) is reused for every frame, so allocating it
    // is never timed.
    QImage target(screen->size(), QImage::Format_ARGB32_Premultiplied);

    constexpr int frames = 300;
    std::vector<double> wall;
    std::vector<double> cpu;
    // Runs 320 iterations; the first 20 are dropped below.
    for (int frame = 0; frame < frames + 20; ++frame) {
        // The tick's changes: the triggered effects play again, the speaker swaps.
        symbols[2]->setBounceTrigger(frame % 2 == 0);
        symbols[3]->setBounceUpTrigger(frame % 2 == 0);
        symbols[4]->setWiggleTrigger(frame);
        symbols[5]->setSymbol(frame % 2 ? QStringLiteral("speaker.slash") : QStringLiteral("speaker.wave.2.fill"));
        // Handles the changes' events here, so the timed span holds only the paint.
        QApplication::processEvents();
        QElapsedTimer timer;
        const double cpuStart = threadCpuMs();
        timer.start();
        screen->render(&target);
        const double elapsed = timer.nsecsElapsed() / 1e6;
        const double spent = threadCpuMs() - cpuStart;
        if (frame >= 20) { // the first frames fill the glyph caches
            wall.push_back(elapsed);
            cpu.push_back(spent);
        }
    }
    // Takes the values by copy so the caller's order is kept. The index truncates: with 300 values
    // the median is index 149 and p95 is index 284.
    auto at = [](std::vector<double> values, double q) {
        std::sort(values.begin(), values.end());
        return values[static_cast<size_t>(q * (values.size() - 1))];
    };
    std::printf("kit paint, 50 chips + 6 animated symbols, 800x600, %d frames\n", frames);
    std::printf("  wall  median %.3f ms   p95 %.3f ms\n", at(wall, 0.5), at(wall, 0.95));
    std::printf("  cpu   median %.3f ms   p95 %.3f ms\n", at(cpu, 0.5), at(cpu, 0.95));
    // Pass or fail rests on the median thread CPU time, not on wall time, and it sets the exit
    // code.
    const bool met = at(cpu, 0.5) < 1.0;
    std::printf("  target < 1 ms per frame (median cpu): %s\n", met ? "met" : "NOT met");
    delete screen;
    return met ? 0 : 1;
}
