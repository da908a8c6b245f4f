/*
 * Checks how ShortcutRecorder turns key presses made during capture into a saved, ignored or
 * refused shortcut through GlobalHotKeyManager. Each test builds a RecorderFixture, whose manager
 * is wired to in-memory defaults, a fake accessibility flag, a fake global hotkey grab and a
 * manual scheduler, and whose recorder wraps that manager. Presses only count after startCapture.
 * The results are read back from the manager's display string, the defaults store, the captured
 * log, the fake grab and the recorder's field and hint texts. The tests cover the press table, raw
 * flag mapping, cancelling with Escape, lending the grab while recording, and hints for each
 * desktop route.
 */
#include "hotkey/global_hot_key_manager.h"
#include "support/fake_accessibility.h"
#include "support/fake_global_hotkey.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "ui/settings/shortcut_recorder.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace halvane;
using namespace halvane::test;
using Outcome = ShortcutRecorder::Outcome;

namespace {

// Member order matters: the scheduler takes the clock, so the clock is declared first. The
// recorder is declared after hotKeys, so it is destroyed first and can still reach the manager
// while it is torn down.
struct RecorderFixture {
    RecorderFixture() {
        // This is set before the manager is built. With it set, the manager holds the grab
        // straight after construction, as the grabbed-key test asserts.
        accessibility.trusted = true;
        hotKeys = std::make_unique<GlobalHotKeyManager>(defaults, accessibility, keys, scheduler);
        recorder = std::make_unique<ShortcutRecorder>(*hotKeys);
    }
    ManualClock clock;
    ManualScheduler scheduler{clock};
    InMemoryUserDefaults defaults;
    FakeAccessibility accessibility;
    FakeGlobalHotkey keys;
    LogCapture log;
    std::unique_ptr<GlobalHotKeyManager> hotKeys;
    std::unique_ptr<ShortcutRecorder> recorder;
};

// These are short aliases for the table below. "super" is Qt's Meta modifier.
constexpr auto shift = Qt::ShiftModifier;
constexpr auto control = Qt::ControlModifier;
constexpr auto alt = Qt::AltModifier;
constexpr auto super = Qt::MetaModifier;

TEST(ShortcutRecorderTest, MapsPressesAsTheSettingsDescribe) {
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        Outcome outcome;
        const char *display;
    };
    // Refused cases expect "Shift+Alt+F", the shortcut that was already in place. When more than
    // two modifiers are held, control is dropped first and then alt, so all four leave
    // Super+Shift. The keypad flag is ignored.
    const Case cases[] = {
        {"super shift K", Qt::Key_K, super | shift, Outcome::saved, "Super+Shift+K"},
        {"alt shift space", Qt::Key_Space, alt | shift, Outcome::saved, "Alt+Shift+Space"},
        {"control alt super right: control dropped", Qt::Key_Right, control | alt | super, Outcome::saved,
         "Super+Alt+Right"},
        {"all four with F", Qt::Key_F, control | alt | super | shift, Outcome::saved, "Super+Shift+F"},
        {"control alone", Qt::Key_J, control, Outcome::saved, "Ctrl+J"},
        {"control shift", Qt::Key_Up, control | shift, Outcome::saved, "Ctrl+Shift+Up"},
        {"keypad flag on an arrow", Qt::Key_Left, alt | Qt::KeypadModifier, Outcome::saved, "Alt+Left"},
        {"super 1: key outside the model", Qt::Key_1, super, Outcome::refusedKey, "Shift+Alt+F"},
        {"control F5", Qt::Key_F5, control, Outcome::refusedKey, "Shift+Alt+F"},
        {"shift K alone: refused with a message", Qt::Key_K, shift, Outcome::refusedModifiers, "Shift+Alt+F"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case stops a shortcut saved in one case from changing the next
        // case's expected display.
        RecorderFixture f;
        f.recorder->startCapture();
        EXPECT_EQ(f.recorder->handleKeyPress(c.key, c.modifiers), c.outcome);
        EXPECT_EQ(f.hotKeys->displayString(), QString::fromUtf8(c.display));
        // Only refusedModifiers keeps capture open. Both saved and refusedKey end it.
        EXPECT_EQ(f.recorder->isCapturing(), c.outcome == Outcome::refusedModifiers);
        EXPECT_EQ(f.log.contains(QStringLiteral("✅ Hotkey saved: ") + QString::fromUtf8(c.display)),
                  c.outcome == Outcome::saved);
        // A refusal message exists only when shift is the sole modifier.
        EXPECT_EQ(f.recorder->refusal().isEmpty(), c.outcome != Outcome::refusedModifiers);
    }
}

TEST(ShortcutRecorderTest, ModifierMappingByFlagsAndKeyCodes) {
    using M = HotKeyModifier;
    // These are modifier flag bits combined with OR. The second argument of mapCapture is a raw
    // key code.
    const quint64 cmd = 0x100000, ctl = 0x40000, opt = 0x80000, sh = 0x20000;
    EXPECT_EQ(ShortcutRecorder::mapCapture(cmd | sh, 40),
              (ShortcutRecorder::Shortcut{M::command, M::shift, HotKeyKey::k}));
    EXPECT_EQ(ShortcutRecorder::mapCapture(opt | sh, 49),
              (ShortcutRecorder::Shortcut{M::option, M::shift, HotKeyKey::space}));
    // Control is dropped here in the same way as in the Qt table, keeping command and option.
    EXPECT_EQ(ShortcutRecorder::mapCapture(ctl | opt | cmd, 124),
              (ShortcutRecorder::Shortcut{M::command, M::option, HotKeyKey::right}));
    // Unlike handleKeyPress, a lone shift maps here, with the second modifier left empty.
    EXPECT_EQ(ShortcutRecorder::mapCapture(sh, 3), (ShortcutRecorder::Shortcut{M::shift, std::nullopt, HotKeyKey::f}));
    EXPECT_FALSE(ShortcutRecorder::mapCapture(cmd, 18)); // the digit 1
    // With no modifier bits the mapping yields nothing.
    EXPECT_FALSE(ShortcutRecorder::mapCapture(0, 3));
}

TEST(ShortcutRecorderTest, CaptureStaysOpenForPlainKeysAndModifiersAndEscapeRestores) {
    RecorderFixture f;
    QSignalSpy capturing(f.recorder.get(), &ShortcutRecorder::isCapturingChanged);
    EXPECT_EQ(f.recorder->fieldText(), "Shift+Alt+F");
    EXPECT_EQ(f.recorder->hintText(), "Click or press Space to change shortcut");
    // Before startCapture, a complete chord is ignored and nothing changes.
    EXPECT_EQ(f.recorder->handleKeyPress(Qt::Key_K, control), Outcome::ignored); // idle: nothing to record

    f.recorder->startCapture();
    EXPECT_EQ(f.recorder->fieldText(), "Press shortcut...");
    EXPECT_EQ(f.recorder->hintText(), "Press your desired key combination...");
    // Plain keys and presses of bare modifier keys are ignored, and capture stays open.
    EXPECT_EQ(f.recorder->handleKeyPress(Qt::Key_A, Qt::NoModifier), Outcome::ignored);
    EXPECT_EQ(f.recorder->handleKeyPress(Qt::Key_Control, control), Outcome::ignored);
    EXPECT_EQ(f.recorder->handleKeyPress(Qt::Key_Super_L, super), Outcome::ignored);
    EXPECT_TRUE(f.recorder->isCapturing());
    EXPECT_EQ(f.recorder->handleKeyPress(Qt::Key_K, shift), Outcome::refusedModifiers);
    EXPECT_EQ(f.recorder->hintText(), ShortcutRecorder::shiftOnlyRefusal);
    // Escape cancels even after a refusal and restores the idle field and hint.
    EXPECT_EQ(f.recorder->handleKeyPress(Qt::Key_Escape, Qt::NoModifier), Outcome::cancelled);
    EXPECT_FALSE(f.recorder->isCapturing());
    EXPECT_EQ(f.recorder->fieldText(), "Shift+Alt+F");
    EXPECT_EQ(f.recorder->hintText(), "Click or press Space to change shortcut");
    // There are exactly two changes, one at startCapture and one at Escape. Ignored and refused
    // presses never toggle capture.
    EXPECT_EQ(capturing.size(), 2);
    EXPECT_FALSE(f.defaults.contains(GlobalHotKeyManager::hotKeyKey)); // nothing saved
}

TEST(ShortcutRecorderTest, TheCurrentShortcutIsRecordedNotTriggeredAndTheNewOneWorksAtOnce) {
    RecorderFixture f;
    QSignalSpy activated(f.hotKeys.get(), &GlobalHotKeyManager::GlobalHotKeyActivated);
    ASSERT_TRUE(f.keys.grabbed);
    f.recorder->startCapture();
    // The grab comes back only once the recording ends with a save.
    EXPECT_FALSE(f.keys.grabbed); // the grab is lent out while recording
    // The current shortcut, pressed in the settings window, reaches the recorder and the hotkey's local monitor.
    f.keys.press(Qt::Key_F, shift | alt);
    // Three modifiers are held, so alt is dropped, giving Ctrl+Shift+F.
    EXPECT_EQ(f.recorder->handleKeyPress(Qt::Key_F, shift | alt | control), Outcome::saved);
    // Runs any deferred work, so an activation queued by the earlier press would be counted.
    f.scheduler.runDue();
    EXPECT_EQ(activated.count(), 0);
    EXPECT_EQ(f.hotKeys->displayString(), "Ctrl+Shift+F");
    ASSERT_TRUE(f.keys.grabbed);
    EXPECT_EQ(*f.keys.grabbed, (KeyChord{Qt::Key_F, control | shift}));
    // Saved once, as finished: no chord in between ("Ctrl+Alt+F") reaches the store or the log.
    EXPECT_EQ(f.log.lines().filter("💾 Hotkey config saved:"), QStringList{"💾 Hotkey config saved: Ctrl+Shift+F"});
    // The store keeps the modifiers and key as display strings.
    EXPECT_EQ(f.defaults.stringValue(GlobalHotKeyManager::modifier1Key).value, "⌃ Control");
    EXPECT_EQ(f.defaults.stringValue(GlobalHotKeyManager::modifier2Key).value, "⇧ Shift");
    EXPECT_EQ(f.defaults.stringValue(GlobalHotKeyManager::hotKeyKey).value, "F");
    // The new chord fires right away on the grab taken after saving.
    f.keys.press(Qt::Key_F, control | shift);
    f.scheduler.runDue();
    EXPECT_EQ(activated.count(), 1);
}

TEST(ShortcutRecorderTest, ClosingTheWindowMidRecordingGivesTheGrabBack) {
    RecorderFixture f;
    f.recorder->startCapture();
    EXPECT_FALSE(f.keys.grabbed);
    // Destroying the recorder mid-capture hands the grab back and ends recording.
    f.recorder.reset();
    EXPECT_TRUE(f.keys.grabbed);
    EXPECT_FALSE(f.hotKeys->isRecording());
}

} // namespace

TEST(ShortcutRecorderTest, WhereTheDesktopBindsTheKeysTheRecorderSaysItDecidesAndWhere) {
    RecorderFixture f;
    f.keys.settingsPlace = QStringLiteral("KDE's System Settings › Shortcuts");
    const QString decides = QStringLiteral("Your desktop decides the keys: a shortcut recorded here is only offered "
                                           "to it. Change the keys in KDE's System Settings › Shortcuts.");
    using Route = GlobalHotkey::Route;
    struct Case {
        Route route;
        QString hint;
    };
    // Only the pending and bound desktop routes show the text naming settingsPlace. The others
    // keep the default hint.
    const Case cases[] = {
        {Route::grab, "Click or press Space to change shortcut"},
        {Route::desktopPending, decides},
        {Route::desktopBound, decides},
        {Route::desktopDeclined, "Click or press Space to change shortcut"},
        {Route::desktopUnavailable, "Click or press Space to change shortcut"},
    };
    for (const Case &c : cases) {
        f.keys.setRoute(c.route, QStringLiteral("Ctrl+Alt+J"));
        EXPECT_EQ(f.recorder->hintText(), c.hint) << int(c.route);
    }
    // While capturing, the capture prompt replaces the desktop text, even on a bound route.
    f.keys.setRoute(Route::desktopBound, QStringLiteral("Ctrl+Alt+J"));
    f.recorder->startCapture();
    EXPECT_EQ(f.recorder->hintText(), "Press your desired key combination...");
}
