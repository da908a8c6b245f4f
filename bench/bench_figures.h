#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>

#include <algorithm>
#include <vector>

namespace halvane::bench {

// Mean, median and worst of a run of timings in milliseconds.
struct Figures {
    double mean = 0;
    double median = 0;
    double worst = 0;
};

inline Figures summarise(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    Figures f;
    for (double v : ms)
        f.mean += v;
    f.mean /= double(ms.size());
    f.median = ms[ms.size() / 2];
    f.worst = ms.back();
    return f;
}

// Counts the paint events of the widgets it is installed on, and the pixels they asked for.
struct PaintCounter : QObject {
    int count = 0;
    qint64 area = 0;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
            const QRect r = static_cast<QPaintEvent *>(event)->rect();
            area += qint64(r.width()) * r.height();
        }
        return false;
    }
};

} // namespace halvane::bench
