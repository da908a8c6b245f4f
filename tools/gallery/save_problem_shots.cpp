// The notice that Halvane cannot save its settings, and the same notice once saving works again.

#include "gallery.h"
#include "gallery_environment.h"

#include "app/save_problem_notice.h"
#include "app/save_problem_window.h"

#include <QDir>

using namespace halvane;
using gallery::Environment;

namespace {

// A disk-full save problem with the folder under the user's home directory and the system's own
// error text, so the notice has a reason, a place and a message to show.
UserDefaults::SaveProblem diskFull() {
    UserDefaults::SaveProblem problem;
    problem.reason = UserDefaults::SaveProblem::Reason::diskFull;
    problem.folder = QDir::homePath() + QStringLiteral("/.config/halvane");
    problem.systemError = QStringLiteral("No space left on device");
    return problem;
}

// The notice and its window exist before any problem is reported. With recovered set, a second
// report of no problem follows the disk-full one, and that sequence is the state the "saving
// again" shot shows.
QWidget *noticeWindow(Environment &env, bool recovered) {
    test::InMemoryUserDefaults &defaults = env.make<test::InMemoryUserDefaults>();
    SaveProblemNotice &notice = env.make<SaveProblemNotice>(defaults);
    auto *window = new SaveProblemWindow(notice);
    defaults.simulateSaveProblem(diskFull());
    if (recovered)
        defaults.simulateSaveProblem(std::nullopt);
    return window;
}

// Two shots share one setup and differ only in whether the recovery report follows the problem.
const gallery::Registrar shots{
    {QStringLiteral("save_problem_disk_full"), [](Environment &env) { return noticeWindow(env, false); }},
    {QStringLiteral("save_problem_saving_again"), [](Environment &env) { return noticeWindow(env, true); }},
};

} // namespace
