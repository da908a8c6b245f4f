#include "platform/log.h"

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

} // namespace
