#include "platform/log.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

TEST(LogTest, PrintableTextCannotEndALineOrForgeAnother) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("Safari"), QStringLiteral("Safari")},
        {QStringLiteral("a\nb\r\tc"), QStringLiteral("a\\nb\\r\\tc")},
        {QStringLiteral("back\\slash"), QStringLiteral("back\\\\slash")},
        {QStringLiteral("bell\x07 esc\x1b[31m"), QStringLiteral("bell\\u{0007} esc\\u{001b}[31m")},
        {QStringLiteral("del\x7f c1\u0085"), QStringLiteral("del\\u{007f} c1\\u{0085}")},
        {QStringLiteral("line\u2028para\u2029"), QStringLiteral("line\\u{2028}para\\u{2029}")},
        {QStringLiteral("Ünïcødé 🌊"), QStringLiteral("Ünïcødé 🌊")},
        // An escape written by the text itself stays distinguishable from one the log made.
        {QStringLiteral("\\n"), QStringLiteral("\\\\n")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Log::printable(c.in), c.out) << c.in.toStdString();
}

// Lines said on another thread (the secret store's) reach the sink on the main thread, in the order said, once the
// main thread's event loop runs.
TEST(LogTest, ALineFromAnotherThreadIsWrittenOnTheMainThread) {
    QList<QPair<QString, QThread *>> written;
    Log::Sink previous = Log::setSink([&](const QString &line) { written.append({line, QThread::currentThread()}); });
    QThread *other = QThread::create([] {
        Log::line(QStringLiteral("first"));
        Log::line(QStringLiteral("second"));
    });
    other->start();
    other->wait();
    EXPECT_TRUE(written.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return written.size() == 2; }, 2000));
    Log::setSink(std::move(previous));
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0].first, QStringLiteral("first"));
    EXPECT_EQ(written[1].first, QStringLiteral("second"));
    EXPECT_EQ(written[0].second, QCoreApplication::instance()->thread());
    EXPECT_EQ(written[1].second, QCoreApplication::instance()->thread());
    delete other;
}

} // namespace
