#include "app/save_problem_notice.h"

#include "platform/log.h"

#include <QDir>

namespace halvane {

SaveProblemNotice::SaveProblemNotice(UserDefaults &defaults, QObject *parent) : QObject(parent), m_defaults(defaults) {
    connect(&defaults, &UserDefaults::saveProblemChanged, this, &SaveProblemNotice::update);
    update();
}

void SaveProblemNotice::update() {
    const std::optional<UserDefaults::SaveProblem> problem = m_defaults.saveProblem();
    if (problem) {
        const bool first = !m_toldThisTime;
        m_problem = problem;
        m_toldThisTime = true;
        if (first) {
            m_state = State::failing;
            Log::line(QStringLiteral("⚠️ Told the user that Halvane cannot save: ") + reasonText(*problem));
        }
        // A reason that changes while the notice is open shows at once; a dismissed notice stays away.
        Q_EMIT changed();
        return;
    }
    if (!m_toldThisTime)
        return;
    m_toldThisTime = false;
    if (m_state == State::failing)
        m_state = State::recovered;
    Q_EMIT changed();
}

void SaveProblemNotice::dismiss() {
    if (m_state == State::hidden)
        return;
    m_state = State::hidden;
    Q_EMIT changed();
}

QString SaveProblemNotice::reasonText(const UserDefaults::SaveProblem &problem) {
    using Reason = UserDefaults::SaveProblem::Reason;
    switch (problem.reason) {
    case Reason::diskFull:
        return QStringLiteral("The disk is full.");
    case Reason::quotaExceeded:
        return QStringLiteral("Your disk quota is used up.");
    case Reason::readOnly:
        return QStringLiteral("The disk that holds Halvane's settings is read-only.");
    case Reason::notPermitted:
        return QStringLiteral("Halvane is not allowed to write to its settings folder.");
    case Reason::other:
        break;
    }
    return QStringLiteral("The system refused to write Halvane's settings (%1).").arg(problem.systemError);
}

QString SaveProblemNotice::title() const {
    return m_state == State::recovered ? QStringLiteral("Halvane is saving again")
                                       : QStringLiteral("Halvane can't save your changes");
}

QString SaveProblemNotice::message() const {
    if (m_state == State::recovered || !m_problem)
        return QStringLiteral("Your settings, statistics and dives are safely on disk again.");
    using Reason = UserDefaults::SaveProblem::Reason;
    QString remedy;
    switch (m_problem->reason) {
    case Reason::diskFull:
    case Reason::quotaExceeded:
        remedy = QStringLiteral("Free up some space and Halvane saves everything by itself.");
        break;
    case Reason::readOnly:
    case Reason::notPermitted:
        remedy = QStringLiteral("Once the folder can be written to, Halvane saves everything by itself.");
        break;
    case Reason::other:
        remedy = QStringLiteral("Halvane keeps trying and saves everything as soon as it can.");
        break;
    }
    return reasonText(*m_problem) +
           QStringLiteral(" Your settings, statistics and dives are kept only in memory for now: quitting Halvane "
                          "would lose the changes. ") +
           remedy;
}

QString SaveProblemNotice::location() const {
    if (m_state != State::failing || !m_problem)
        return QString();
    const QString folder = QDir::cleanPath(m_problem->folder);
    const QString home = QDir::cleanPath(QDir::homePath());
    if (folder == home || folder.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + folder.mid(home.size());
    return folder;
}

} // namespace halvane
