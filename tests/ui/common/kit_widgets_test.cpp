/*
 * Tests the app's own widgets under the light appearance, with motion made immediate so that
 * animated states can be read right after a change. The checks cover grouping buttons and their
 * delete control, elided labels and chips, switches, button tints, hover feedback, the GIF view,
 * floating and document windows, and disabled reasons. They also cover keyboard focus rings and
 * the scrolling that brings a focused control into view. Keyboard tests show and activate a real
 * window first, so that focus and key presses reach it. Pixel tests render widgets onto white and
 * count the pixels that clearly change.
 */
#include "session/website_grouping.h"
#include "ui/common/card.h"
#include "ui/common/chip.h"
#include "ui/common/disabled_reason.h"
#include "ui/common/document_view.h"
#include "ui/common/elided_label.h"
#include "ui/common/floating_window.h"
#include "ui/common/focus_in_view.h"
#include "ui/common/focus_ring.h"
#include "ui/common/gif_image_view.h"
#include "ui/common/grouping_button.h"
#include "ui/common/hover_feedback.h"
#include "ui/common/kit_button.h"
#include "ui/common/motion.h"
#include "ui/common/plain_button.h"
#include "ui/common/symbol_view.h"
#include "ui/common/text_field.h"
#include "ui/common/text_link.h"
#include "ui/common/theme.h"
#include "ui/common/toggle_switch.h"

#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace halvane;

namespace {

class KitWidgets : public ::testing::Test {
protected:
    // Each test starts from the light appearance, so the colours compared below, such as orange,
    // secondary or the prominent text colour, come from one fixed palette.
    void SetUp() override { theme::setApplicationAppearance(theme::Appearance::light); }
    // Held for the whole test. The checks count on motion ending at once while it is held: hover
    // progress is 1.0 right after setHovered, and a switch's knob is already at its end.
    Motion::ImmediateScope immediate;
};

// A user-made grouping with a fresh id and one domain. Unlike a built-in grouping, it can carry a
// delete control when a delete callback is given.
WebsiteGrouping custom() {
    return {QUuid::createUuid(), QStringLiteral("Work chat"), {QStringLiteral("slack.com")}, true};
}

} // namespace

// A built-in grouping gets no delete button at all, not a hidden one, so hovering cannot show one.
// Clicking the chip still calls the toggle callback once.
TEST_F(KitWidgets, BuiltInGroupingNeverShowsTheDeleteControlEvenHovered) {
    int toggles = 0;
    GroupingButton button(WebsiteGrouping::social(), false, [&toggles] { ++toggles; });
    button.show();
    button.hover()->setHovered(true);
    EXPECT_FALSE(button.hasDeleteControl());
    EXPECT_FALSE(button.isDeleteShown());
    EXPECT_EQ(button.deleteButton(), nullptr);
    QTest::mouseClick(button.chip(), Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
}

// The delete button exists from the start but stays hidden until the hover feedback reports a
// hover, and it hides again when the hover ends.
TEST_F(KitWidgets, CustomGroupingShowsDeleteOnlyWhileHovered) {
    int deletes = 0;
    GroupingButton button(
        custom(), false, [] {}, [&deletes] { ++deletes; });
    button.show();
    ASSERT_NE(button.deleteButton(), nullptr);
    EXPECT_FALSE(button.deleteButton()->isVisible());
    button.hover()->setHovered(true);
    EXPECT_TRUE(button.isDeleteShown());
    EXPECT_TRUE(button.deleteButton()->isVisible());
    QTest::mouseClick(button.deleteButton(), Qt::LeftButton);
    EXPECT_EQ(deletes, 1);
    button.hover()->setHovered(false);
    EXPECT_FALSE(button.isDeleteShown());
    EXPECT_FALSE(button.deleteButton()->isVisible());
}

// The button's look follows the flag it is given or set, not the grouping's domains: orange text
// while active, secondary while not.
TEST_F(KitWidgets, GroupingLookFollowsTheActiveFlag) {
    WebsiteGrouping empty{QUuid::createUuid(), QStringLiteral("Nothing"), {}, true};
    GroupingButton button(empty, empty.isActive({QStringLiteral("x.com")}), [] {});
    EXPECT_TRUE(button.isActive()); // no domains: always active
    EXPECT_EQ(button.foregroundColor(), theme::orange(&button));
    button.setActive(false);
    EXPECT_EQ(button.foregroundColor(), theme::secondary(&button));
    // Domains compare exactly: another letter case does not count.
    EXPECT_FALSE(WebsiteGrouping::video().isActive({QStringLiteral("YouTube.com")}));
}

TEST_F(KitWidgets, ElidedLabelShowsMarkupAsTextAndCutsToItsWidth) {
    // The label treats markup as plain text. The shown text keeps the leading tag and cuts the
    // tail, so a narrow width still starts with "<b>".
    ElidedLabel label(QStringLiteral("<b>Write</b> the quarterly report for the board"));
    label.resize(label.sizeHint());
    EXPECT_EQ(label.shownText(), label.text());
    EXPECT_FALSE(label.isElided());
    label.resize(80, label.sizeHint().height());
    EXPECT_TRUE(label.isElided());
    EXPECT_TRUE(label.shownText().endsWith(QStringLiteral("…")));
    EXPECT_TRUE(label.shownText().startsWith(QStringLiteral("<b>")));
    // A minimum below the 80 it was squeezed to lets a layout shrink the label and leave the
    // cutting to it.
    EXPECT_LT(label.minimumSizeHint().width(), 80);
    label.setText(QStringLiteral("line one\nline two"));
    label.resize(label.sizeHint());
    // A line break in the text is shown as a space, so the label keeps to one line.
    EXPECT_EQ(label.shownText(), QStringLiteral("line one line two"));
}

TEST_F(KitWidgets, ToggleSwitchClicksBetweenOnAndOff) {
    ToggleSwitch toggle;
    toggle.resize(toggle.sizeHint());
    QSignalSpy toggled(&toggle, &QAbstractButton::toggled);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());
    // Under immediate motion the knob is already at its end when the click returns: 1.0 when on,
    // 0.0 when off. A setChecked from code moves it too.
    EXPECT_DOUBLE_EQ(toggle.knobPosition(), 1.0);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_DOUBLE_EQ(toggle.knobPosition(), 0.0);
    EXPECT_EQ(toggled.count(), 2);
    toggle.setChecked(true);
    EXPECT_DOUBLE_EQ(toggle.knobPosition(), 1.0);
}

TEST_F(KitWidgets, ProminentButtonPicksReadableTextForItsTint) {
    KitButton button(QStringLiteral("Dive In"), ButtonStyle::borderedProminent);
    button.setTint(theme::color(theme::SystemColor::blue, theme::Appearance::light));
    // On the blue tint the label is white; on yellow it turns to the dark (12, 20, 30), so the
    // text stays readable on a light fill.
    EXPECT_EQ(button.contentColor(), QColor(255, 255, 255));
    button.setTint(theme::yellow(&button));
    EXPECT_EQ(button.contentColor(), QColor(12, 20, 30));
    KitButton plain(QStringLiteral("Cancel"), ButtonStyle::plain);
    // A plain button uses the primary text colour until a tint is set, and then the tint itself
    // becomes its text colour.
    EXPECT_EQ(plain.contentColor(), theme::primary(&plain));
    plain.setTint(theme::red(&plain));
    EXPECT_EQ(plain.contentColor(), theme::red(&plain));
    EXPECT_GT(button.sizeHint().width(), plain.sizeHint().width() - 20);
}

TEST_F(KitWidgets, HoverFeedbackEasesOrJumps) {
    QWidget area;
    HoverFeedback eased(&area, HoverFeedback::Transition::easeInOut);
    QSignalSpy changed(&eased, &HoverFeedback::hoveredChanged);
    // Setting the same hover state twice emits hoveredChanged only once.
    eased.setHovered(true);
    EXPECT_TRUE(eased.isHovered());
    EXPECT_DOUBLE_EQ(eased.progress(), 1.0); // immediate motion
    eased.setHovered(true);
    EXPECT_EQ(changed.count(), 1);
    // A Leave event sent to the watched area clears the hover, so the feedback follows the area's
    // own events as well as setHovered.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&area, &leave);
    EXPECT_FALSE(eased.isHovered());
    EXPECT_DOUBLE_EQ(eased.progress(), 0.0);
}

TEST_F(KitWidgets, DiverPictureLoadsAndScalesByItsAspectRatio) {
    GIFImageView view(QStringLiteral("diver-loading"));
    ASSERT_TRUE(view.hasPicture());
    EXPECT_GT(view.frameCount(), 4);
    const QSize picture = view.pictureSize();
    // The height keeps the picture's aspect ratio: for a 400 × 300 picture, a width of 300 gives a
    // height of 225.
    EXPECT_EQ(view.heightForWidth(300), qRound(300.0 * picture.height() / picture.width()));
    EXPECT_FALSE(view.isPlaying()); // still under immediate motion

    // An unknown name leaves the view empty, with a zero size hint, so it takes no room in a
    // layout.
    GIFImageView missing(QStringLiteral("no-such-picture"));
    EXPECT_FALSE(missing.hasPicture());
    EXPECT_EQ(missing.sizeHint(), QSize(0, 0));
}

TEST_F(KitWidgets, FloatingWindowIsAFramelessToolAboveOthersAndShapedWithoutACompositor) {
    FloatingWindow window(theme::Material::inDive, 16);
    // The offscreen platform runs no compositor, so the window starts opaque. It is then shaped by
    // a mask that cuts its rounded corners: the corner pixel is outside, the centre inside.
    EXPECT_FALSE(FloatingWindow::compositorRunning()); // offscreen: no X server
    EXPECT_FALSE(window.isTranslucent());
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(theme::isDark(&window)); // dark material on a light desktop
    window.resize(200, 100);
    EXPECT_FALSE(window.mask().isEmpty());
    EXPECT_FALSE(window.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(window.mask().contains(QPoint(100, 50)));
    // Once translucent, the window clears its mask, so its own painted edges take over from the
    // shaped outline.
    window.setTranslucent(true);
    EXPECT_TRUE(window.mask().isEmpty());
    window.setAcceptsFocus(false);
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));

    // The popup kind uses Qt::Popup instead of Qt::Tool.
    FloatingWindow popup(theme::Material::popover, 12, FloatingWindow::Kind::popup);
    EXPECT_EQ(popup.windowFlags() & Qt::WindowType_Mask, Qt::Popup);
}

// The material is drawn once into a picture that repaints copy: the window still shows the very pixels that painting
// the material straight onto it gives, opaque (over the window's background) and translucent, and after a resize.
TEST_F(KitWidgets, FloatingWindowShowsItsMaterialAsPaintingItDirectlyWould) {
    // For each mode and both sizes, the grabbed window must match a fresh painting of the material
    // over the same background. This includes after a resize, when the copied picture must follow
    // the new size.
    for (const bool translucent : {false, true}) {
        FloatingWindow window(theme::Material::popover, 12);
        window.setTranslucent(translucent);
        for (const QSize size : {QSize(300, 420), QSize(280, 200)}) {
            window.resize(size);
            const QImage shown = window.grab().toImage();
            QImage expected(shown.size(), shown.format());
            // An opaque window shows the material over its palette's window colour; a translucent
            // one over nothing.
            expected.fill(translucent ? QColor(Qt::transparent) : window.palette().color(QPalette::Window));
            QPainter painter(&expected);
            theme::paintMaterial(painter, QRectF(QPointF(0, 0), QSizeF(size)), window.material(),
                                 theme::appearanceOf(&window), window.cornerRadius(), translucent);
            painter.end();
            EXPECT_EQ(shown, expected) << (translucent ? "translucent " : "opaque ") << size.width() << "x"
                                       << size.height();
        }
    }
}

TEST_F(KitWidgets, ChipBodyAndTrailingCrossAreSeparateButtons) {
    Chip chip(QStringLiteral("youtube.com"));
    chip.setTrailingSymbol(QStringLiteral("xmark"), 8);
    chip.resize(chip.sizeHint());
    QSignalSpy body(&chip, &QAbstractButton::clicked);
    QSignalSpy cross(&chip, &Chip::trailingClicked);
    // A click near the left edge hits the body and emits clicked only. A click on the middle of
    // the trailing rectangle emits trailingClicked only.
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(4, chip.height() / 2));
    EXPECT_EQ(body.count(), 1);
    EXPECT_EQ(cross.count(), 0);
    const QPoint onCross = chip.trailingRect().center().toPoint();
    QTest::mouseClick(&chip, Qt::LeftButton, {}, onCross);
    EXPECT_EQ(body.count(), 1);
    EXPECT_EQ(cross.count(), 1);
    // Only the cross reacts when the body is not clickable (a selected app's chip).
    chip.setBodyClickable(false);
    QTest::mouseClick(&chip, Qt::LeftButton, {}, QPoint(4, chip.height() / 2));
    EXPECT_EQ(body.count(), 1);
    QTest::mouseClick(&chip, Qt::LeftButton, {}, onCross);
    EXPECT_EQ(cross.count(), 2);
}

TEST_F(KitWidgets, SpaceOnAChipPressesItsBodyOrWhereTheBodyDoesNothingItsCross) {
    QWidget window;
    auto *chip = new Chip(QStringLiteral("youtube.com"), &window);
    chip->setTrailingSymbol(QStringLiteral("xmark"), 8);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy body(chip, &QAbstractButton::clicked);
    QSignalSpy cross(chip, &Chip::trailingClicked);
    // The chip took the focus when the window came, with no ring. Clearing it and then focusing by
    // Tab makes the chip count as reached by the keyboard.
    chip->clearFocus(); // taken as the window came: no ring yet
    chip->setFocus(Qt::TabFocusReason);
    QTest::keyClick(chip, Qt::Key_Space);
    EXPECT_EQ(body.count(), 1);
    EXPECT_EQ(cross.count(), 0);
    // Once the body does nothing, Space and Return both press the cross, two presses in all. With
    // no trailing symbol left, Space presses nothing.
    chip->setBodyClickable(false);
    QTest::keyClick(chip, Qt::Key_Space);
    QTest::keyClick(chip, Qt::Key_Return);
    EXPECT_EQ(cross.count(), 2);
    // A chip with nothing but its body: nothing else is pressed.
    chip->setTrailingSymbol(QString());
    QTest::keyClick(chip, Qt::Key_Space);
    EXPECT_EQ(cross.count(), 2);
}

TEST_F(KitWidgets, AControlReachedByTheKeyboardScrollsWholeIntoViewBelowWhatCoversTheTop) {
    QWidget window;
    window.resize(300, 200);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *area = new QScrollArea(&window);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(area);
    // The content's top margin equals the cover, so the first row sits just under it when the view
    // is scrolled to the top.
    constexpr int covered = 30; // a header pinned over the top of the view, as high as the room above the rows
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, covered, 0, 0);
    rows->setSpacing(10);
    QList<KitButton *> buttons;
    // Twelve 40-high rows 10 apart under the 30 margin make 30 + 12 × 40 + 11 × 10 = 620 of
    // content. In the 200-high view the scroll range ends at 420.
    for (int i = 0; i < 12; ++i) {
        buttons << new KitButton(QStringLiteral("Row %1").arg(i), ButtonStyle::bordered, content);
        buttons.last()->setFixedHeight(40);
        rows->addWidget(buttons.last());
    }
    area->setWidget(content);
    // Tells the scroller how much of the view's top is hidden, so a focused control is kept below
    // that band and not just inside the viewport.
    FocusInView::of(area)->setCoveredTop([] { return covered; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Gives a widget's top and bottom in viewport coordinates, which is where the cover and the
    // view height apply.
    const auto shownBand = [area](const QWidget *w) {
        const QPoint top = w->mapTo(area->viewport(), QPoint(0, 0));
        return std::pair{top.y(), top.y() + w->height()};
    };

    buttons[0]->setFocus(Qt::TabFocusReason);
    for (int i : {9, 11, 3, 0}) {
        SCOPED_TRACE(i);
        buttons[i]->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const auto [top, bottom] = shownBand(buttons[i]);
        // Each focused row must sit wholly between the cover and the bottom of the view, whatever
        // order the rows are reached in.
        EXPECT_GE(top, covered);
        EXPECT_LE(bottom, area->viewport()->height());
    }
    // Scrolled as little as it takes: the last row sits at the bottom, the first just under the cover.
    buttons[11]->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // Row 11 ends at 30 + 11 × 50 + 40 = 620, the end of the content, so showing it takes the full
    // range.
    EXPECT_EQ(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
    buttons[2]->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // Row 2 begins at 30 + 2 × 50 = 130 in the content. Scrolling up just far enough leaves it 6
    // px below the cover, at a scroll of 94.
    EXPECT_EQ(shownBand(buttons[2]).first, covered + 6);

    // Focus that comes back with the window moves nothing: where the user scrolled to stays.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    {
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
}

TEST_F(KitWidgets, ChipShowsItsWholeTextAtItsSizeAndElidesWhenNarrower) {
    Chip chip(QStringLiteral("<i>news</i>.ycombinator.com"));
    chip.resize(chip.sizeHint());
    EXPECT_EQ(chip.shownText(), chip.text());
    // Forty pixels narrower than its hint, the chip cuts its text to end in an ellipsis, and the
    // markup stays as text.
    chip.resize(chip.sizeHint().width() - 40, chip.height());
    EXPECT_TRUE(chip.shownText().endsWith(QStringLiteral("…")));
    EXPECT_TRUE(chip.shownText().startsWith(QStringLiteral("<i>")));
}

TEST_F(KitWidgets, ADocumentWindowClosesWithEscapeAndCtrlW) {
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        // A fresh page for each key, because the first key closes the page.
        DocumentView page(QStringLiteral("# Privacy Policy\n\nWe keep nothing."));
        page.show();
        page.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
        QTest::keySequence(&page, key);
        EXPECT_FALSE(page.isVisible()) << key.toString().toStdString();
    }
}

TEST_F(KitWidgets, ADocumentWindowFitsTheScreenWithItsFrameAtLargeText) {
    QFont large = QGuiApplication::font();
    // The desktop font is doubled, the size is taken, and then the font is set back before any
    // check. Later tests see the usual size even if a check here fails.
    large.setPixelSize(qRound(theme::pixelSize(theme::TextStyle::body) * 2)); // text twice as large
    theme::followDesktopFont(large);
    const QSize size = DocumentView::sizeWithin(QSize(1280, 800));
    QFont normal = large;
    normal.setPixelSize(qRound(theme::pixelSize(theme::TextStyle::body)));
    theme::followDesktopFont(normal);
    // At the doubled text the page wants more than fits. It is held to 960 wide, and its height
    // plus the title bar and frame allowances fills all 800.
    EXPECT_EQ(size.width(), 960); // the page grown with the text, as wide as there is room
    EXPECT_EQ(size.height() + DocumentView::titleBarAllowance + DocumentView::frameAllowance, 800);
    EXPECT_EQ(DocumentView::sizeWithin(QSize(1280, 800)), QSize(480, 560)); // as drawn at the usual text size
}

TEST_F(KitWidgets, ADisabledControlSaysWhyAndGetsItsOwnTooltipBack) {
    KitButton button(QStringLiteral("Save"), ButtonStyle::bordered);
    button.setToolTip(QStringLiteral("Save as a reusable session"));
    // Disabling puts the reason in both the tooltip and the accessible description. Repeating the
    // disable must not store the reason as the button's own tooltip, since enabling then gives
    // back the original one.
    setEnabledOrSayWhy(&button, false, QStringLiteral("Type a name first"));
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.toolTip(), "Type a name first");
    EXPECT_EQ(button.accessibleDescription(), "Type a name first");
    setEnabledOrSayWhy(&button, false, QStringLiteral("Type a name first"));
    setEnabledOrSayWhy(&button, true, QStringLiteral("Type a name first"));
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.toolTip(), "Save as a reusable session");
    EXPECT_EQ(button.accessibleDescription(), QString());
}

TEST_F(KitWidgets, ReturnAndEnterPressAButtonReachedByTabButNotOneFocusedUnseen) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *card = new PlainButton;
    auto *button = new KitButton(QStringLiteral("Review Setup"), ButtonStyle::borderedProminent);
    layout->addWidget(card);
    layout->addWidget(button);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(card), static_cast<QAbstractButton *>(button)}) {
        QSignalSpy clicked(b, &QAbstractButton::clicked);
        // Focused as a window opens: no ring, and Return goes on to the window.
        b->setFocus(Qt::ActiveWindowFocusReason);
        QTest::keyClick(b, Qt::Key_Return);
        EXPECT_EQ(clicked.count(), 0);
        b->clearFocus();
        // Focused by Tab, both Return and Enter press the button once each. A Control-modified
        // Return presses nothing.
        b->setFocus(Qt::TabFocusReason);
        QTest::keyClick(b, Qt::Key_Return);
        QTest::keyClick(b, Qt::Key_Enter);
        EXPECT_EQ(clicked.count(), 2);
        QTest::keyClick(b, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(clicked.count(), 2) << "a modified Return is not a press";
    }
}

namespace {

// How many pixels of `a` and `b` differ clearly (by more than 60 in some channel).
int clearlyDifferentPixels(const QImage &a, const QImage &b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > 60 || std::abs(p.green() - q.green()) > 60 ||
                std::abs(p.blue() - q.blue()) > 60)
                ++count;
        }
    return count;
}

// Renders the widget and its children onto white, without its own window background, so two
// renders of one widget can be compared pixel for pixel.
QImage picture(QWidget *widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

TEST_F(KitWidgets, EveryKitControlShowsItsRingWhenReachedByTheKeyboardFilledOnesIncluded) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *filled = new KitButton(QStringLiteral("Continue"), ButtonStyle::borderedProminent);
    filled->setControlSize(ControlSize::large);
    auto *bordered = new KitButton(QStringLiteral("Done"), ButtonStyle::bordered);
    auto *card = new PlainButton;
    card->setCardLook({QColor(70, 212, 211), Qt::transparent}, 8); // a filled row in the accent itself
    card->setMinimumSize(120, 36);
    auto *toggle = new ToggleSwitch;
    for (QWidget *w : {static_cast<QWidget *>(filled), static_cast<QWidget *>(bordered), static_cast<QWidget *>(card),
                       static_cast<QWidget *>(toggle)})
        layout->addWidget(w);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (QWidget *w : {static_cast<QWidget *>(filled), static_cast<QWidget *>(bordered), static_cast<QWidget *>(card),
                       static_cast<QWidget *>(toggle)}) {
        SCOPED_TRACE(w->metaObject()->className());
        // Each control is drawn without focus, then focused by Tab. More than 40 clearly changed
        // pixels must show a ring, even on the prominent button and the card filled in the accent
        // colour.
        w->clearFocus();
        const QImage plain = picture(w);
        w->setFocus(Qt::TabFocusReason);
        EXPECT_GT(clearlyDifferentPixels(plain, picture(w)), 40) << "no ring to be seen";
    }
    // A ring in a colour equal to the fill it surrounds needs an inner ring to be seen; over a
    // transparent fill it does not.
    EXPECT_TRUE(FocusRing::needsInnerRing(QColor(70, 212, 211), QColor(70, 212, 211)));
    EXPECT_FALSE(FocusRing::needsInnerRing(QColor(70, 212, 211), Qt::transparent));
}

TEST_F(KitWidgets, AFieldWithoutItsOwnOutlineShowsItsFocusOnTheCardItSitsOn) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *outer = new Card(QColor(), 8);
    auto *column = new QVBoxLayout(outer);
    auto *plain = new TextField(QStringLiteral("example.com"));
    plain->setLook(TextField::Look::plain);
    auto *outlined = new TextField(QStringLiteral("Search"));
    auto *goal = new QPlainTextEdit;
    auto *readOnly = new QLineEdit(QStringLiteral("shown only"));
    readOnly->setReadOnly(true);
    auto *inner = new Card(QColor(), 6);
    auto *innerField = new TextField(QStringLiteral("Group name"));
    innerField->setLook(TextField::Look::plain);
    (new QVBoxLayout(inner))->addWidget(innerField);
    for (QWidget *w : {static_cast<QWidget *>(plain), static_cast<QWidget *>(outlined), static_cast<QWidget *>(goal),
                       static_cast<QWidget *>(readOnly), static_cast<QWidget *>(inner)})
        column->addWidget(w);
    auto *elsewhere = new KitButton(QStringLiteral("Elsewhere"));
    layout->addWidget(outer);
    layout->addWidget(elsewhere);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    elsewhere->setFocus();
    const QImage unfocused = picture(outer);

    struct Case {
        QWidget *focus;
        QWidget *outerRing;
        QWidget *innerRing;
    };
    // Each case names the field the outer and inner card should report as focused. A plain text
    // field and a plain text edit mark the outer card. An outlined field or a read-only line edit
    // marks none. A plain field in a nested card marks only its nearest card.
    const Case cases[] = {
        {plain, plain, nullptr},      {outlined, nullptr, nullptr},      {goal, goal, nullptr},
        {readOnly, nullptr, nullptr}, {innerField, nullptr, innerField}, {elsewhere, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.focus->metaObject()->className());
        // Mouse focus counts here too: the card's outline follows focus however it came, unlike a
        // button's ring.
        c.focus->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(c.focus->hasFocus());
        EXPECT_EQ(outer->focusedField(), c.outerRing);
        EXPECT_EQ(inner->focusedField(), c.innerRing);
    }
    // Painted: the card's outline takes the tint while its field has the focus, however it was focused.
    plain->setFocus(Qt::MouseFocusReason);
    EXPECT_GT(clearlyDifferentPixels(unfocused, picture(outer)), 100) << "no focus to be seen";
}

TEST_F(KitWidgets, TheRingOfAButtonWithoutABezelStandsClearOfItsLetters) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *cancel = new KitButton(QStringLiteral("Cancel"), ButtonStyle::plain);
    auto *link = TextLink::create(QStringLiteral("Create account"), theme::cyan(&window));
    layout->addWidget(cancel, 0, Qt::AlignLeft);
    layout->addWidget(link, 0, Qt::AlignLeft);
    window.show();
    for (QWidget *w : {static_cast<QWidget *>(cancel), static_cast<QWidget *>(link)}) {
        SCOPED_TRACE(w->metaObject()->className());
        const QImage image = picture(w);
        const QColor paper = image.pixelColor(0, 0);
        // The ring is 2 px wide along the edge; the letters begin a clear pixel inside it.
        const int ringAndGap = 3;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const bool nearEdge = x < ringAndGap || x >= image.width() - ringAndGap || y < ringAndGap - 1 ||
                                      y >= image.height() - ringAndGap + 1;
                if (nearEdge) {
                    ASSERT_EQ(image.pixelColor(x, y), paper) << "ink at " << x << "," << y;
                }
            }
    }
}

TEST_F(KitWidgets, SpaceNeverPressesAButtonWhoseRingIsNotShown) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new KitButton(QStringLiteral("Continue"), ButtonStyle::borderedProminent);
    auto *other = new KitButton(QStringLiteral("Other"));
    layout->addWidget(button);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy clicked(button, &QAbstractButton::clicked);

    // Focused by the program (a screen that opened): the first Space shows the ring, the second presses.
    button->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(button->showsFocusRing());
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_TRUE(button->showsFocusRing());
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 1);

    // The ring stays with the focus when the window is left and comes back.
    other->setFocus(Qt::TabFocusReason);
    button->setFocus(Qt::TabFocusReason);
    // Window focus events sent by hand stand for leaving and returning to the window. The ring
    // earned by Tab stays, so Space presses at once.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(button, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(button, &in);
    EXPECT_TRUE(button->showsFocusRing());
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicked.count(), 2);
}
