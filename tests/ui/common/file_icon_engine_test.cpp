#include "support/mapped_libraries.h"
#include "ui/common/file_icon_engine.h"
#include "ui/common/theme.h"

#include <QFile>
#include <QIcon>
#include <QImage>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace halvane;

namespace {

// The icon as Qt's own file icon holds it: every size decoded when made.
QIcon qtFileIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/halvane.png").arg(size), QSize(size, size));
    return icon;
}

// What the app icon reads, and that no image plugin comes to be mapped for it: run in a process where no icon or image
// has been made yet.
void appIconReadsOnlyTheFileASizeNeeds() {
    auto *engine = new FileIconEngine({{16, ":/icons/16x16/apps/halvane.png"},
                                       {256, ":/icons/256x256/apps/halvane.png"},
                                       {64, ":/icons/64x64/apps/halvane.png"}});
    const QIcon icon(engine);
    EXPECT_EQ(engine->reads(), 0);
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {64, 64}, {256, 256}}));
    EXPECT_EQ(icon.pixmap(QSize(48, 48)).size(), QSize(48, 48));
    EXPECT_EQ(engine->reads(), 1);
    EXPECT_EQ(icon.pixmap(QSize(48, 48)).size(), QSize(48, 48)); // the last one asked for is kept
    EXPECT_EQ(engine->reads(), 1);
    EXPECT_EQ(icon.pixmap(QSize(256, 256)).size(), QSize(256, 256));
    EXPECT_EQ(engine->reads(), 2);
    EXPECT_EQ(icon.pixmap(QSize(256, 256)).size(), QSize(256, 256)); // too large to keep
    EXPECT_EQ(engine->reads(), 3);
    EXPECT_EQ(icon.pixmap(QSize(48, 48)).size(), QSize(48, 48));
    EXPECT_EQ(engine->reads(), 3);
    theme::applicationIcon().pixmap(QSize(72, 72));
    for (const char *plugin : {"libqjpeg", "libqgif", "libqico", "libqsvg", "libqwebp", "libqtiff"})
        EXPECT_FALSE(test::isMapped(plugin)) << plugin;
}

// The other cases of this program map image plugins (an SVG symbol, say) and make the app icon: the checks run in a
// fresh copy of the program, started for them alone, whatever ran before here.
TEST(FileIconEngine, TheAppIconReadsOnlyTheFileASizeNeedsAndNoImagePlugin) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The child reports no failure of its own: each one goes to its error output, which the parent shows.
            testing::TestPartResultArray failures;
            {
                const testing::ScopedFakeTestPartResultReporter catching(
                    testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
                appIconReadsOnlyTheFileASizeNeeds();
            }
            for (int i = 0; i < failures.size(); ++i) {
                const testing::TestPartResult &failure = failures.GetTestPartResult(i);
                std::fprintf(stderr, "%s:%d: %s\n", failure.file_name() ? failure.file_name() : "?",
                             failure.line_number(), failure.message());
            }
            std::fflush(stderr);
            // Without the program's teardown: the application object of main() is still alive.
            std::_Exit(failures.size() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Pixel for pixel what Qt's own file icon draws, for each size and mode a screen or the desktop may ask for.
TEST(FileIconEngine, DrawsWhatQtsOwnFileIconDraws) {
    const QIcon ours = theme::applicationIcon();
    const QIcon qts = qtFileIcon();
    EXPECT_EQ(ours.availableSizes(), qts.availableSizes());
    EXPECT_EQ(ours.availableSizes(QIcon::Disabled), qts.availableSizes(QIcon::Disabled));
    for (const QSize size : {QSize(16, 16), QSize(22, 22), QSize(48, 48), QSize(72, 72), QSize(100, 100),
                             QSize(256, 256), QSize(300, 300), QSize(64, 100), QSize(40, 20)}) {
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " mode " << mode);
            EXPECT_EQ(ours.actualSize(size, mode), qts.actualSize(size, mode));
            const QImage a = ours.pixmap(size, mode).toImage();
            const QImage b = qts.pixmap(size, mode).toImage();
            ASSERT_EQ(a.size(), b.size());
            EXPECT_TRUE(a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32));
        }
    }
}

} // namespace
