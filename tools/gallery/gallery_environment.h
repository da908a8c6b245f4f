#pragma once

#include "session/dive_mode.h"
#include "support/dive_engine_fixture.h"
#include "ui/common/theme.h"

#include <QString>

#include <memory>
#include <vector>

namespace halvane::gallery {

// What a shot builds its screen over: a dive engine over the in-memory platform and a manual clock, the in-memory
// user defaults (stores built over them start empty), and a bag that keeps a shot's own objects alive until its
// picture is taken. A fresh one per picture.
class Environment {
public:
    explicit Environment(theme::Appearance appearance);
    ~Environment();
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

    theme::Appearance appearance() const { return m_appearance; }

    test::DiveEngineFixture &fixture() { return *m_fixture; }
    DiveManager &engine() { return *m_fixture->engine; }
    test::ManualClock &clock() { return m_fixture->clock; }
    test::ManualScheduler &scheduler() { return m_fixture->scheduler; }
    test::InMemoryUserDefaults &defaults() { return m_fixture->defaults; }
    test::InMemoryWorkspace &workspace() { return m_fixture->workspace; }

    // Starts a dive the way the screens do (engine start, then the default anchor chain).
    void startDive(const DiveMode &mode = DiveMode::quickDip(),
                   const QString &anchor = QStringLiteral("Write the quarterly report"));
    // Moves the manual clock, running what falls due, then lets Qt handle its events.
    void advance(double seconds);

    // Keeps an object of the shot (a store, a manager, a flow class) alive for the shot's life.
    template <class T, class... Args> T &make(Args &&...args) {
        auto owned = std::make_shared<T>(std::forward<Args>(args)...);
        T &ref = *owned;
        m_owned.push_back(std::move(owned));
        return ref;
    }

    // Log lines written while the shot was built and shown.
    QStringList logLines() const;

private:
    theme::Appearance m_appearance;
    std::unique_ptr<test::DiveEngineFixture> m_fixture;
    std::vector<std::shared_ptr<void>> m_owned;
};

} // namespace halvane::gallery
