#pragma once

#include "platform/user_defaults.h"

namespace halvane::test {

// Settings that live only as long as the test; counts writes so tests can tell a save happened.
class InMemoryUserDefaults final : public UserDefaults {
    Q_OBJECT
public:
    using UserDefaults::UserDefaults;
    int writeCount() const { return m_writes; }
    // As a disk that refuses (or takes again) the writes would make it.
    void simulateSaveProblem(std::optional<SaveProblem> problem) { setSaveProblem(std::move(problem)); }

protected:
    void persist(const QString &) override { ++m_writes; }

private:
    int m_writes = 0;
};

} // namespace halvane::test
