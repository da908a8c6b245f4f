#pragma once

#include "platform/user_defaults.h"

#include <QObject>
#include <QString>

namespace halvane {

// When and what to tell the user while settings cannot be saved. Told once when saving starts to fail; told again
// only after saving worked in between. A notice still open when saving works again says so, and a dismissed one
// stays away.
class SaveProblemNotice final : public QObject {
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY changed)
public:
    enum class State { hidden, failing, recovered };
    Q_ENUM(State)

    explicit SaveProblemNotice(UserDefaults &defaults, QObject *parent = nullptr);

    State state() const { return m_state; }
    QString title() const;
    QString message() const;
    // Where the settings live, home shortened to "~"; empty once saving works again.
    QString location() const;
    // The notice was closed.
    void dismiss();

    // The sentence that says why saving fails, for a problem's reason.
    static QString reasonText(const UserDefaults::SaveProblem &problem);

signals:
    void changed();

private:
    void update();

    UserDefaults &m_defaults;
    State m_state = State::hidden;
    std::optional<UserDefaults::SaveProblem> m_problem;
    bool m_toldThisTime = false;
};

} // namespace halvane
