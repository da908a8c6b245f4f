#include <QApplication>

#include <gmock/gmock.h>

// Tests of widgets: a GUI application on the offscreen platform unless a display is asked for.
int main(int argc, char **argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
