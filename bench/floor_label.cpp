// The floor a dive's cost is held against: the least a shown Qt Widgets program costs on the same desktop, a plain
// QLabel whose text changes once a second (a clock). halvane_dive_cost_bench runs it beside the app and measures
// both at the same moments, so a loaded machine raises both alike.
//
// --hidden: the same label shown once and then hidden, its text still changed once a second. That is what a Qt Widgets
// program pays for one wake-up a second with nothing on screen, the state of a dive with no window open: the bench
// measures it beside the app as the reference for that row.
#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const bool hidden = app.arguments().contains(QStringLiteral("--hidden"));
    QLabel label;
    label.setWindowTitle(hidden ? QStringLiteral("Floor, hidden") : QStringLiteral("Floor"));
    label.setMinimumSize(160, 40);
    label.setAlignment(Qt::AlignCenter);
    const auto tick = [&label] { label.setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); };
    tick();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &label, tick);
    timer.start(1000);
    label.move(20, hidden ? 80 : 20);
    label.show();
    if (hidden)
        QTimer::singleShot(500, &label, &QWidget::hide);
    return app.exec();
}
