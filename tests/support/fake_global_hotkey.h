#pragma once

#include "platform/global_hotkey.h"

#include <optional>

namespace halvane::test {

// Holds what was grabbed; `press` stands for a key press that the session or a window delivers.
class FakeGlobalHotkey final : public GlobalHotkey {
    Q_OBJECT
public:
    using GlobalHotkey::GlobalHotkey;

    bool grab(const KeyChord &chord) override {
        ++grabCalls;
        if (!grabSucceeds)
            return false;
        grabbed = chord;
        return true;
    }
    void ungrab() override { grabbed.reset(); }
    bool installLocalMonitor() override {
        ++localInstalls;
        localInstalled = true;
        return true;
    }
    void removeLocalMonitor() override { localInstalled = false; }

    void press(int key, Qt::KeyboardModifiers modifiers) { Q_EMIT keyPressed(key, modifiers); }
    // A press in one of this program's windows, as the local monitor reports it: true when it goes no further.
    bool localPress(int key, Qt::KeyboardModifiers modifiers) { return reportLocalPress(key, modifiers); }
    // The desktop saw its own trigger for our shortcut.
    void desktopPress() { Q_EMIT desktopShortcutActivated(); }

    // Stands for a desktop that owns global shortcuts (Wayland's portal) and what it answered.
    Route route() const override { return m_route; }
    QString desktopTrigger() const override { return m_trigger; }
    QString desktopSettingsPlace() const override { return settingsPlace; }
    void setRoute(Route route, const QString &trigger = {}) {
        m_route = route;
        m_trigger = trigger;
        Q_EMIT routeChanged();
    }

    QString settingsPlace;
    bool grabSucceeds = true;
    std::optional<KeyChord> grabbed;
    bool localInstalled = false;
    int grabCalls = 0;
    int localInstalls = 0;

private:
    Route m_route = Route::grab;
    QString m_trigger;
};

} // namespace halvane::test
