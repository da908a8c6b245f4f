/*
 * Exercises GlobalHotKeyManager against in-memory collaborators: a settings store, an
 * accessibility flag, the `keys` hotkey object and a manually run scheduler. The tests cover how
 * stored settings load into a shortcut and its display text, which key events count as the
 * shortcut, and when the session-wide grab and the local monitor are installed, moved or released.
 * They also cover how recording defers all of that. Activation is checked through the
 * GlobalHotKeyActivated signal, which only fires once `scheduler.runDue()` runs the queued work,
 * so most steps call it before counting.
 */
#include "hotkey/global_hot_key_manager.h"
#include "support/fake_accessibility.h"
#include "support/fake_global_hotkey.h"
#include "support/in_memory_user_defaults.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/qt_printers.h"

#include <QSignalSpy>

#include <gmock/gmock.h>

using namespace halvane;
using namespace halvane::test;
using ::testing::ElementsAre;

namespace {

// Shared fixture; accessibility starts trusted so a manager built with make() begins monitoring at
// once unless a test says otherwise.
class HotKeyTest : public ::testing::Test {
protected:
    HotKeyTest() { accessibility.trusted = true; }

    // Every manager built here shares the fixture's defaults and keys, so a later manager sees
    // what an earlier one saved or grabbed.
    std::unique_ptr<GlobalHotKeyManager> make() {
        return std::make_unique<GlobalHotKeyManager>(defaults, accessibility, keys, scheduler);
    }

    ManualClock clock;
    // Members initialise in declaration order, so clock must stay above scheduler, which is built
    // from it.
    ManualScheduler scheduler{clock};
    InMemoryUserDefaults defaults;
    FakeAccessibility accessibility;
    FakeGlobalHotkey keys;
    // Collects log output; tests call log.clear() before a step so that only that step's lines are
    // compared.
    LogCapture log;
};

TEST(HotKeyModel, CasesRawValuesAndCodes) {
    // The key model has exactly 31 cases, and each must round-trip through its raw value and its
    // Qt key.
    EXPECT_EQ(HotKeyKey::allCases().size(), 31);
    QSet<quint16> codes;
    for (const HotKeyKey &k : HotKeyKey::allCases()) {
        codes.insert(k.keyCode());
        EXPECT_EQ(HotKeyKey::fromRawValue(k.rawValue()), k);
        EXPECT_EQ(HotKeyKey::fromQtKey(k.qtKey()), k);
    }
    EXPECT_EQ(codes.size(), 31); // a key code names at most one key
    EXPECT_EQ(HotKeyKey::fromKeyCode(40), HotKeyKey(HotKeyKey::k));
    EXPECT_EQ(HotKeyKey(HotKeyKey::up).rawValue(), QStringLiteral("↑"));
    EXPECT_EQ(HotKeyKey(HotKeyKey::space).keyCode(), 49);
    EXPECT_FALSE(HotKeyKey::fromKeyCode(18).has_value()); // the digit 1
    EXPECT_EQ(HotKeyModifier::fromRawValue(QStringLiteral("⌃ Control")), HotKeyModifier(HotKeyModifier::control));
    // Shift maps to 0x20000 and Meta to 0x100000, the same bit values the matching test uses for
    // shift and command.
    EXPECT_EQ(HotKeyModifier::flagsFromQt(Qt::ShiftModifier | Qt::MetaModifier), 0x20000u | 0x100000u);
}

// With an empty store the defaults apply: Shift+Alt+F, enabled, AI by default on, auto dive off. A
// write count of 0 shows the defaults are not saved back.
TEST_F(HotKeyTest, FirstLaunchUsesDefaultsWritesNothingAndMonitors) {
    auto manager = make();
    EXPECT_EQ(manager->displayString(), QStringLiteral("Shift+Alt+F"));
    EXPECT_TRUE(manager->isEnabled());
    EXPECT_TRUE(manager->useAIByDefault());
    EXPECT_FALSE(manager->autoDiveAfterAI());
    EXPECT_EQ(defaults.writeCount(), 0);
    EXPECT_THAT(log.lines(), ElementsAre(QStringLiteral("✅ Starting global hotkey monitoring: Shift+Alt+F")));
    ASSERT_TRUE(keys.grabbed.has_value());
    // The grab is the chord Key_F with Shift and Alt, the Qt form of the default shortcut.
    EXPECT_EQ(*keys.grabbed, (KeyChord{Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier}));
    EXPECT_TRUE(keys.localInstalled);
    EXPECT_TRUE(manager->eventMonitor().has_value());
}

// name feeds SCOPED_TRACE, stored is written into a fresh store before the manager is built, and
// display is the expected displayString().
struct LoadCase {
    const char *name;
    QList<std::pair<QString, UserDefaults::Value>> stored;
    QString display;
};

// shortcutText() uses desktop names: Control is Ctrl, Option is Alt and Command is Super.
// Modifiers keep the order they were set in, for example Alt+Shift+Space.
TEST_F(HotKeyTest, ShortcutTextIsWrittenTheWayLinuxDesktopsWriteIt) {
    struct Case {
        HotKeyModifier first;
        std::optional<HotKeyModifier> second;
        HotKeyKey key;
        const char *shown;
    };
    const Case cases[] = {
        {HotKeyModifier::shift, HotKeyModifier::option, HotKeyKey::f, "Shift+Alt+F"},
        {HotKeyModifier::control, HotKeyModifier::option, HotKeyKey::j, "Ctrl+Alt+J"},
        {HotKeyModifier::command, std::nullopt, HotKeyKey::k, "Super+K"},
        {HotKeyModifier::control, HotKeyModifier::shift, HotKeyKey::up, "Ctrl+Shift+Up"},
        {HotKeyModifier::option, std::nullopt, HotKeyKey::left, "Alt+Left"},
        {HotKeyModifier::option, HotKeyModifier::shift, HotKeyKey::space, "Alt+Shift+Space"},
    };
    // One manager is reused for every case. After the loop it holds the last case, which is why
    // displayString() is checked against Alt+Shift+Space.
    auto manager = make();
    for (const Case &c : cases) {
        manager->setModifier1(c.first);
        manager->setModifier2(c.second);
        manager->setHotKey(c.key);
        EXPECT_EQ(manager->shortcutText(), QString::fromUtf8(c.shown));
    }
    // The log keeps the stored symbols.
    EXPECT_EQ(manager->displayString(), QStringLiteral("Alt+Shift+Space"));
}

TEST_F(HotKeyTest, LoadingRules) {
    const QString m1 = GlobalHotKeyManager::modifier1Key, m2 = GlobalHotKeyManager::modifier2Key,
                  key = GlobalHotKeyManager::hotKeyKey;
    // A stored string must equal a raw value exactly: "space" and "Space " fall back to F. An
    // unknown second modifier leaves the default Option, while a non-string value removes it
    // ("Ctrl+F"). An unknown first modifier leaves Shift, and the same modifier may appear twice.
    const QList<LoadCase> cases = {
        {"one saved modifier", {{m1, QStringLiteral("⌘ Command")}, {key, QStringLiteral("K")}}, "Super+K"},
        {"same modifier twice",
         {{m1, QStringLiteral("⌘ Command")}, {m2, QStringLiteral("⌘ Command")}, {key, QStringLiteral("K")}},
         "Super+Super+K"},
        {"space", {{key, QStringLiteral("Space")}}, "Shift+Alt+Space"},
        {"lower-case key ignored", {{key, QStringLiteral("space")}}, "Shift+Alt+F"},
        {"trailing blank ignored", {{key, QStringLiteral("Space ")}}, "Shift+Alt+F"},
        {"unknown second modifier keeps option",
         {{m1, QStringLiteral("⌃ Control")}, {m2, QStringLiteral("Alt")}},
         "Ctrl+Alt+F"},
        {"second modifier of another type counts as absent", {{m1, QStringLiteral("⌃ Control")}, {m2, true}}, "Ctrl+F"},
        {"no saved first modifier keeps option", {{m1, QStringLiteral("Cmd")}}, "Shift+Alt+F"},
        {"only a second modifier", {{m2, QStringLiteral("⌃ Control")}}, "Shift+Ctrl+F"},
    };
    for (const LoadCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store per case keeps one case's values out of the next.
        InMemoryUserDefaults store;
        for (const auto &[k, v] : c.stored)
            store.setValue(k, v);
        // Taken after seeding, so the later comparison shows that loading itself writes nothing.
        const int writes = store.writeCount();
        GlobalHotKeyManager manager(store, accessibility, keys, scheduler);
        EXPECT_EQ(manager.displayString(), c.display);
        EXPECT_EQ(store.writeCount(), writes);
    }
    InMemoryUserDefaults store;
    // A string under enabledKey still yields an enabled manager, the same as the default. The two
    // bool keys show stored values being read back over their defaults.
    store.setValue(GlobalHotKeyManager::enabledKey, QStringLiteral("yes"));
    store.setValue(GlobalHotKeyManager::autoDiveAfterAIKey, true);
    store.setValue(GlobalHotKeyManager::useAIByDefaultKey, false);
    GlobalHotKeyManager manager(store, accessibility, keys, scheduler);
    EXPECT_TRUE(manager.isEnabled());
    EXPECT_TRUE(manager.autoDiveAfterAI());
    EXPECT_FALSE(manager.useAIByDefault());
}

TEST_F(HotKeyTest, MatchingIgnoresFurtherModifiers) {
    auto manager = make();
    QSignalSpy activated(manager.get(), &GlobalHotKeyManager::GlobalHotKeyActivated);
    // Modifier flag bits as handleKeyEvent receives them. Code 3 is the code that matches the
    // default F in these cases.
    const quint64 shift = 0x20000, option = 0x80000, command = 0x100000, capsLock = 0x10000;
    struct Event {
        quint16 code;
        quint64 flags;
        bool matches;
    };
    // Extra modifiers such as command or caps lock still match. A missing required modifier (shift
    // alone, option alone) or another code (5) does not, so 3 of the 6 events match.
    const QList<Event> events = {
        {3, shift | option, true}, {3, shift | option | command, true}, {3, shift | option | capsLock, true},
        {3, shift, false},         {5, shift | option, false},          {3, option, false},
    };
    for (const Event &e : events) {
        log.clear();
        // Detection is logged during the call, but the activation signal waits for runDue, which
        // each iteration runs so the count reaches 3.
        manager->handleKeyEvent(e.code, e.flags);
        EXPECT_EQ(log.contains(QStringLiteral("🔥 Hotkey detected: Shift+Alt+F")), e.matches)
            << e.code << " " << e.flags;
        scheduler.runDue();
    }
    EXPECT_EQ(activated.count(), 3);

    // Through the platform: the notification comes after the handler has returned.
    log.clear();
    keys.press(Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier);
    // The press through the platform has been handled, yet no signal has fired; only runDue
    // delivers the fourth activation.
    EXPECT_EQ(activated.count(), 3);
    scheduler.runDue();
    EXPECT_EQ(activated.count(), 4);
    EXPECT_THAT(log.lines(), ElementsAre(QStringLiteral("🔥 Hotkey detected: Shift+Alt+F"),
                                         QStringLiteral("🔥 Hotkey pressed! Opening quick focus...")));
    // Key_1 has no case in the key model, so even with Shift and Alt held it activates nothing.
    keys.press(Qt::Key_1, Qt::ShiftModifier | Qt::AltModifier);
    scheduler.runDue();
    EXPECT_EQ(activated.count(), 4);
}

// A press in one of our own windows that is the shortcut ends there (it types nothing into the focused field); any
// other press goes on to the field, and so does the shortcut itself while Settings records a new one.
TEST_F(HotKeyTest, TheShortcutPressedInOurOwnWindowGoesNoFurther) {
    auto manager = make();
    QSignalSpy activated(manager.get(), &GlobalHotKeyManager::GlobalHotKeyActivated);
    const Qt::KeyboardModifiers shiftAlt = Qt::ShiftModifier | Qt::AltModifier;
    struct Case {
        const char *what;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool claimed;
    };
    // Holding Control as well is still claimed, as in the matching rules. Shift+F, another key and
    // a key outside the model are not claimed, so two activations follow.
    const QList<Case> cases = {
        {"the shortcut", Qt::Key_F, shiftAlt, true},
        {"with Control held too", Qt::Key_F, shiftAlt | Qt::ControlModifier, true},
        {"Shift+F, a capital", Qt::Key_F, Qt::ShiftModifier, false},
        {"another key", Qt::Key_G, shiftAlt, false},
        {"a key outside the model", Qt::Key_1, shiftAlt, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keys.localPress(c.key, c.modifiers), c.claimed) << c.what;
    scheduler.runDue();
    EXPECT_EQ(activated.count(), 2);
    // A claim is never left over for the next press.
    EXPECT_FALSE(keys.localPress(Qt::Key_X, Qt::NoModifier));

    // While recording, even the exact shortcut is left unclaimed so the recorder receives it.
    // Claiming resumes as soon as recording ends.
    manager->setRecording(true);
    EXPECT_FALSE(keys.localPress(Qt::Key_F, shiftAlt)) << "the recorder must get the keys";
    manager->setRecording(false);
    EXPECT_TRUE(keys.localPress(Qt::Key_F, shiftAlt));
}

TEST_F(HotKeyTest, TrustAndEnabledDecideWhatIsInstalled) {
    // Without trust the manager only logs that it is waiting and grabs nothing.
    accessibility.trusted = false;
    auto untrusted = make();
    EXPECT_THAT(log.lines(), ElementsAre(QStringLiteral("⏳ Waiting for accessibility permission before registering "
                                                        "hotkeys")));
    EXPECT_FALSE(keys.grabbed.has_value());
    // The untrusted manager is destroyed before the next one is built on the same keys object.
    untrusted.reset();

    log.clear();
    accessibility.trusted = true;
    // Stored as disabled: the manager logs nothing and grabs nothing at start.
    defaults.setValue(GlobalHotKeyManager::enabledKey, false);
    auto disabled = make();
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_FALSE(keys.grabbed.has_value());
    // An explicit startMonitoring grabs even though the setting is off. The second call adds no
    // grab and no log line, so grabCalls stays 1.
    disabled->startMonitoring();
    disabled->startMonitoring();
    EXPECT_EQ(keys.grabCalls, 1);
    EXPECT_EQ(log.lines().size(), 1);
}

TEST_F(HotKeyTest, SwitchingOffAndOn) {
    auto manager = make();
    log.clear();
    // Switching off logs the stop, saves false, and removes both the grab and the local monitor.
    // Switching on logs the start again and saves true.
    manager->setIsEnabled(false);
    EXPECT_THAT(log.lines(), ElementsAre(QStringLiteral("🔓 Global hotkey monitoring stopped")));
    EXPECT_EQ(defaults.boolValue(GlobalHotKeyManager::enabledKey).value, false);
    EXPECT_FALSE(keys.grabbed.has_value());
    EXPECT_FALSE(keys.localInstalled);
    log.clear();
    manager->setIsEnabled(true);
    EXPECT_THAT(log.lines(), ElementsAre(QStringLiteral("✅ Starting global hotkey monitoring: Shift+Alt+F")));
    EXPECT_EQ(defaults.boolValue(GlobalHotKeyManager::enabledKey).value, true);
    // Both AI flags are saved as soon as they are set.
    manager->setUseAIByDefault(false);
    manager->setAutoDiveAfterAI(true);
    EXPECT_EQ(defaults.boolValue(GlobalHotKeyManager::useAIByDefaultKey).value, false);
    EXPECT_EQ(defaults.boolValue(GlobalHotKeyManager::autoDiveAfterAIKey).value, true);
}

TEST_F(HotKeyTest, RecordingSavesThreeTimesAndMovesTheGrab) {
    auto manager = make();
    log.clear();
    // Each setter saves and logs on its own, so the log shows the intermediate chords Super+Alt+F
    // and Super+F before Super+K.
    manager->setModifier1(HotKeyModifier::command);
    manager->setModifier2(std::nullopt);
    manager->setHotKey(HotKeyKey::k);
    EXPECT_THAT(log.lines(), ElementsAre(QStringLiteral("💾 Hotkey config saved: Super+Alt+F"),
                                         QStringLiteral("💾 Hotkey config saved: Super+F"),
                                         QStringLiteral("💾 Hotkey config saved: Super+K")));
    EXPECT_EQ(defaults.stringValue(GlobalHotKeyManager::modifier1Key).value, QStringLiteral("⌘ Command"));
    // Setting the second modifier to none removes its key from the store rather than storing an
    // empty value.
    EXPECT_FALSE(defaults.contains(GlobalHotKeyManager::modifier2Key));
    EXPECT_EQ(defaults.stringValue(GlobalHotKeyManager::hotKeyKey).value, QStringLiteral("K"));
    ASSERT_TRUE(keys.grabbed.has_value());
    // Command is grabbed as Qt's Meta modifier.
    EXPECT_EQ(*keys.grabbed, (KeyChord{Qt::Key_K, Qt::MetaModifier}));

    // The new shortcut works at the next press, and it loads back as one modifier.
    QSignalSpy activated(manager.get(), &GlobalHotKeyManager::GlobalHotKeyActivated);
    keys.press(Qt::Key_K, Qt::MetaModifier);
    scheduler.runDue();
    EXPECT_EQ(activated.count(), 1);
    // A manager built from the same store loads the saved single-modifier shortcut back as
    // Super+K.
    GlobalHotKeyManager reloaded(defaults, accessibility, keys, scheduler);
    EXPECT_EQ(reloaded.displayString(), QStringLiteral("Super+K"));
}

TEST_F(HotKeyTest, ARecordedShortcutIsSavedAndGrabbedOnceAsFinished) {
    auto manager = make();
    log.clear();
    // Read after make(), because starting up has already grabbed once.
    const int grabsBefore = keys.grabCalls;
    QSignalSpy shown(manager.get(), &GlobalHotKeyManager::displayStringChanged);
    // setShortcut applies all three parts together: one save, one grab and one
    // displayStringChanged.
    manager->setShortcut(HotKeyModifier::control, HotKeyModifier::option, HotKeyKey::k);
    EXPECT_THAT(log.lines(), ElementsAre(QStringLiteral("💾 Hotkey config saved: Ctrl+Alt+K")));
    EXPECT_EQ(keys.grabCalls, grabsBefore + 1); // never the chord in between (Ctrl+Alt+F)
    ASSERT_TRUE(keys.grabbed.has_value());
    EXPECT_EQ(*keys.grabbed, (KeyChord{Qt::Key_K, Qt::ControlModifier | Qt::AltModifier}));
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(defaults.stringValue(GlobalHotKeyManager::modifier1Key).value, QStringLiteral("⌃ Control"));
    EXPECT_EQ(defaults.stringValue(GlobalHotKeyManager::modifier2Key).value, QStringLiteral("⌥ Option"));
    EXPECT_EQ(defaults.stringValue(GlobalHotKeyManager::hotKeyKey).value, QStringLiteral("K"));
}

// A recording that changes only the modifiers is a new shortcut all the same: grabbed anew and shown anew.
TEST_F(HotKeyTest, ARecordedShortcutDifferingOnlyInItsModifiersIsGrabbedAndShownAnew) {
    auto manager = make();
    QSignalSpy shown(manager.get(), &GlobalHotKeyManager::displayStringChanged);
    const struct {
        HotKeyModifier modifier1;
        std::optional<HotKeyModifier> modifier2;
        Qt::KeyboardModifiers grabbed;
        QString display;
    } cases[] = {
        {HotKeyModifier::control, HotKeyModifier::option, Qt::ControlModifier | Qt::AltModifier, "Ctrl+Alt+F"},
        {HotKeyModifier::control, std::nullopt, Qt::ControlModifier, "Ctrl+F"},
        {HotKeyModifier::command, std::nullopt, Qt::MetaModifier, "Super+F"},
    };
    // Each case keeps F and changes only the modifiers, and each must still add exactly one
    // displayStringChanged.
    int changes = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.display.toStdString());
        manager->setShortcut(c.modifier1, c.modifier2, HotKeyKey::f);
        EXPECT_EQ(shown.count(), ++changes);
        EXPECT_EQ(manager->displayString(), c.display);
        ASSERT_TRUE(keys.grabbed.has_value());
        EXPECT_EQ(*keys.grabbed, (KeyChord{Qt::Key_F, c.grabbed}));
    }
}

TEST_F(HotKeyTest, APressOfTheDesktopsKeysIsLoggedAsTheDesktopBindsThem) {
    auto manager = make();
    QSignalSpy activated(manager.get(), &GlobalHotKeyManager::GlobalHotKeyActivated);
    // The user changed the keys in the desktop's settings; ours are still Shift+Alt+F.
    keys.setRoute(GlobalHotkey::Route::desktopBound, QStringLiteral("Ctrl+Alt+J"));
    log.clear();
    keys.desktopPress();
    scheduler.runDue();
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(log.lines().value(0), QStringLiteral("🔥 Hotkey detected: Ctrl+Alt+J"));
    // A desktop that reports no trigger: our own chord is all there is to name.
    keys.setRoute(GlobalHotkey::Route::desktopBound);
    log.clear();
    keys.desktopPress();
    EXPECT_EQ(log.lines().value(0), QStringLiteral("🔥 Hotkey detected: Shift+Alt+F"));
    // While recording, a press belongs to the recorder.
    manager->setRecording(true);
    keys.desktopPress();
    manager->setRecording(false);
    // This runDue delivers the activation queued by the second press. The press made during
    // recording adds none, so the count ends at 2.
    scheduler.runDue();
    EXPECT_EQ(activated.count(), 2);
}

TEST_F(HotKeyTest, RecordingReleasesTheGrabAndMatchesNothingUntilItEnds) {
    auto manager = make();
    QSignalSpy activated(manager.get(), &GlobalHotKeyManager::GlobalHotKeyActivated);
    // Recording releases the grab but keeps eventMonitor, so the Shift+Alt+F press that follows
    // activates nothing.
    manager->setRecording(true);
    EXPECT_FALSE(keys.grabbed.has_value());
    EXPECT_TRUE(manager->eventMonitor().has_value()); // still monitoring, only the grab is lent out
    keys.press(Qt::Key_F, Qt::ShiftModifier | Qt::AltModifier);
    scheduler.runDue();
    EXPECT_EQ(activated.count(), 0);
    // Shortcut changes during recording are saved but not grabbed; the Ctrl+Alt+J grab appears
    // only when recording ends.
    manager->setModifier1(HotKeyModifier::control);
    manager->setModifier2(HotKeyModifier::option);
    manager->setHotKey(HotKeyKey::j);
    EXPECT_FALSE(keys.grabbed.has_value()); // a new shortcut waits for the end, too
    manager->setRecording(false);
    ASSERT_TRUE(keys.grabbed.has_value());
    EXPECT_EQ(*keys.grabbed, (KeyChord{Qt::Key_J, Qt::ControlModifier | Qt::AltModifier}));
    keys.press(Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    scheduler.runDue();
    EXPECT_EQ(activated.count(), 1);

    // Switched on while recording: the grab comes at the end. Taken by another program then: reported, not held.
    manager->setIsEnabled(false);
    manager->setRecording(true);
    manager->setIsEnabled(true);
    EXPECT_FALSE(keys.grabbed.has_value());
    keys.grabSucceeds = false;
    log.clear();
    manager->setRecording(false);
    EXPECT_FALSE(manager->eventMonitor().has_value());
    EXPECT_TRUE(log.contains("⚠️ Hotkey not available system-wide: Ctrl+Alt+J"));
    keys.grabSucceeds = true;
    // A later startMonitoring retries the grab, which now succeeds.
    manager->startMonitoring(); // as the permissions poll would
    EXPECT_TRUE(keys.grabbed.has_value());
}

TEST_F(HotKeyTest, NoSecondLocalMonitorWhenTheGlobalOneIsMissing) {
    // When the grab fails at start, the manager still has a local monitor but no event monitor.
    keys.grabSucceeds = false;
    auto manager = make();
    EXPECT_FALSE(manager->eventMonitor().has_value());
    EXPECT_TRUE(manager->localMonitor().has_value());
    manager->startMonitoring();
    EXPECT_EQ(keys.localInstalls, 1);
    keys.grabSucceeds = true;
    // Retrying after the grab succeeds sets the event monitor but installs no second local
    // monitor, so localInstalls stays 1.
    manager->startMonitoring();
    EXPECT_TRUE(manager->eventMonitor().has_value());
    EXPECT_EQ(keys.localInstalls, 1);
}

} // namespace
