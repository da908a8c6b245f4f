/*
 * Checks the key handling of two text fields: subtaskInput, which takes a submit and a cancel
 * callback, and focusableField, which takes only a submit callback. Each table row gives a key and
 * a text, the expected handled result, and how often each callback fired. trimSpacesAndTabs
 * decides whether the text counts as blank, and it is checked on its own.
 */
#include "ui/in_dive/text_field_keys.h"

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::text_field_keys;

namespace {

// Counts callback calls. The returned lambdas hold this, so each row makes a fresh Calls, which
// outlives the call it is passed to.
struct Calls {
    int submits = 0;
    int cancels = 0;
    std::function<void()> submit() {
        return [this] { ++submits; };
    }
    std::function<void()> cancel() {
        return [this] { ++cancels; };
    }
};

} // namespace

// A text holding only a line break counts as real text and submits, because the trim keeps line
// breaks. Blank text is still reported handled, so the key goes no further.
TEST(SubtaskInputKeys, ReturnAndTabSubmitOnlyRealTextButAlwaysSwallow) {
    const struct {
        Key key;
        const char *text;
        bool handled;
        int submits;
        int cancels;
    } cases[] = {
        {Key::returnKey, "milk", true, 1, 0}, {Key::tab, "milk", true, 1, 0},        {Key::returnKey, "", true, 0, 0},
        {Key::tab, "", true, 0, 0},           {Key::returnKey, "  \t ", true, 0, 0}, {Key::returnKey, "\n", true, 1, 0},
        {Key::escape, "milk", true, 0, 1},    {Key::escape, "", true, 0, 1},         {Key::other, "milk", false, 0, 0},
    };
    for (const auto &c : cases) {
        Calls calls;
        EXPECT_EQ(subtaskInput(c.key, QString::fromUtf8(c.text), calls.submit(), calls.cancel()), c.handled)
            << int(c.key) << c.text;
        EXPECT_EQ(calls.submits, c.submits) << int(c.key) << c.text;
        EXPECT_EQ(calls.cancels, c.cancels) << int(c.key) << c.text;
    }
}

// Return always submits; Tab submits a typed task and stays, and with nothing typed (blanks only) is left to the
// window, which moves on; Escape is left alone.
TEST(FocusableFieldKeys, ReturnAlwaysSubmitsTabOnlyATypedTaskAndEscapeIsLeftAlone) {
    const struct {
        Key key;
        const char *text;
        bool handled;
        int submits;
    } cases[] = {
        {Key::returnKey, "milk", true, 1}, {Key::returnKey, "", true, 1}, {Key::returnKey, " \t ", true, 1},
        {Key::tab, "milk", true, 1},       {Key::tab, "  milk ", true, 1}, {Key::tab, "", false, 0},
        {Key::tab, " \t ", false, 0},     {Key::escape, "milk", false, 0}, {Key::other, "milk", false, 0},
    };
    for (const auto &c : cases) {
        Calls calls;
        EXPECT_EQ(focusableField(c.key, QString::fromUtf8(c.text), calls.submit()), c.handled)
            << int(c.key) << " \"" << c.text << "\"";
        EXPECT_EQ(calls.submits, c.submits) << int(c.key) << " \"" << c.text << "\"";
    }
}

TEST(TrimSpacesAndTabs, KeepsLineBreaksAndInnerBlanks) {
    EXPECT_EQ(trimSpacesAndTabs("  milk  "), "milk");
    EXPECT_EQ(trimSpacesAndTabs("\t buy  milk \t"), "buy  milk");
    // The leading space goes, but the trim stops at the line break: " \n milk\n " becomes "\n
    // milk\n".
    EXPECT_EQ(trimSpacesAndTabs(" \n milk\n "), "\n milk\n");
    EXPECT_EQ(trimSpacesAndTabs("   "), "");
}
