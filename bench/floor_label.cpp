// The floor a dive's cost is held against: the least a shown Qt Widgets program costs on the same desktop, a plain
// QLabel whose text changes once a second (a clock). halvane_dive_cost_bench runs it beside the app and measures
// both at the same moments, so a loaded machine raises both alike.
#include <QApplication>
#include <QLabel>
#include <QTime>
#include <QTimer>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QLabel label;
    label.setWindowTitle(QStringLiteral("Floor"));
    label.setMinimumSize(160, 40);
    label.setAlignment(Qt::AlignCenter);
    const auto tick = [&label] { label.setText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss"))); };
    tick();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &label, tick);
    timer.start(1000);
    label.move(20, 20);
    label.show();
    return app.exec();
}
