/*
 * Turns a JSON request holding a task text and a list of apps into a focus-session plan: apps to
 * allow, site groups and domains to block, and a short chain of steps. The lowercased task is
 * matched by substring against each task kind's keywords in turn; the first kind that matches
 * supplies extra allowed categories and its steps, and with no match the writing category and
 * generic steps are used. Apps pass by category or by being named in the task, once per bundle ID.
 * Every distraction group the task does not mention is blocked along with its listed domains, and
 * a reasoning sentence sums up the choice.
 */
#include "task_recommender.h"

#include <QJsonArray>
#include <QList>
#include <QSet>
#include <QStringList>

namespace halvane {

namespace {

// keywords are lowercase substrings tested against the lowercased task, allowedCategories join the
// always-allowed ones, steps are copied into anchorChain as they are, and name appears in the
// reasoning text.
struct TaskKind {
    QString name;
    QStringList keywords;
    QStringList allowedCategories;
    QList<QJsonObject> steps;
};

// One anchorChain entry; within each kind depth rises from 1 to 3 as the steps go on.
QJsonObject step(const QString &text, int minutes, int depth, const QString &encouragement) {
    return {{QStringLiteral("step"), text},
            {QStringLiteral("minutes"), minutes},
            {QStringLiteral("depth"), depth},
            {QStringLiteral("encouragement"), encouragement}};
}

// Tried in order; the first kind with a keyword in the task decides.
QList<TaskKind> taskKinds() {
    // Matching is by substring and by order, so "fix" also matches "prefix", and "write a bug
    // report" counts as coding because "bug" is found before the writing kind is tried.
    return {
        {QStringLiteral("coding"),
         {QStringLiteral("code"), QStringLiteral("bug"), QStringLiteral("debug"), QStringLiteral("program"),
          QStringLiteral("implement"), QStringLiteral("refactor"), QStringLiteral("test"), QStringLiteral("deploy"),
          QStringLiteral("api"), QStringLiteral("script"), QStringLiteral("feature"), QStringLiteral("fix")},
         {QStringLiteral("coding"), QStringLiteral("browser")},
         {step(QStringLiteral("Open the project in your editor"), 2, 1, QStringLiteral("Just open it")),
          step(QStringLiteral("Find the one place the change starts"), 5, 2, QStringLiteral("Narrow it down")),
          step(QStringLiteral("Make the smallest change that works"), 10, 3, QStringLiteral("One small step")),
          step(QStringLiteral("Run it and check the result"), 5, 3, QStringLiteral("See it work"))}},
        {QStringLiteral("writing"),
         {QStringLiteral("write"), QStringLiteral("essay"), QStringLiteral("draft"), QStringLiteral("article"),
          QStringLiteral("report"), QStringLiteral("blog"), QStringLiteral("document"), QStringLiteral("paper"),
          QStringLiteral("thesis"), QStringLiteral("chapter"), QStringLiteral("notes")},
         {QStringLiteral("writing")},
         {step(QStringLiteral("Open your document"), 1, 1, QStringLiteral("Just open it")),
          step(QStringLiteral("Write one rough sentence"), 3, 2, QStringLiteral("Rough is fine")),
          step(QStringLiteral("Keep writing the next paragraph"), 15, 3, QStringLiteral("Words are flowing"))}},
        {QStringLiteral("design"),
         {QStringLiteral("design"), QStringLiteral("mockup"), QStringLiteral("logo"), QStringLiteral("sketch"),
          QStringLiteral("illustrat"), QStringLiteral("figma"), QStringLiteral("layout"), QStringLiteral("prototype")},
         {QStringLiteral("design")},
         {step(QStringLiteral("Open your design file"), 1, 1, QStringLiteral("Just open it")),
          step(QStringLiteral("Block out the rough shapes"), 5, 2, QStringLiteral("Rough is fine")),
          step(QStringLiteral("Refine one part at a time"), 15, 3, QStringLiteral("It is taking shape"))}},
        {QStringLiteral("communication"),
         {QStringLiteral("email"), QStringLiteral("e-mail"), QStringLiteral("inbox"), QStringLiteral("reply"),
          QStringLiteral("message"), QStringLiteral("meeting"), QStringLiteral("call"), QStringLiteral("slack")},
         {QStringLiteral("communication")},
         {step(QStringLiteral("Open the one conversation that matters"), 1, 1, QStringLiteral("Just one")),
          step(QStringLiteral("Write the first reply"), 5, 2, QStringLiteral("Short and clear")),
          step(QStringLiteral("Work through the rest one by one"), 15, 3, QStringLiteral("Almost clear"))}},
        {QStringLiteral("research"),
         {QStringLiteral("research"), QStringLiteral("read"), QStringLiteral("study"), QStringLiteral("learn"),
          QStringLiteral("review"), QStringLiteral("course")},
         {QStringLiteral("browser"), QStringLiteral("writing")},
         {step(QStringLiteral("Open the first source"), 1, 1, QStringLiteral("Just one page")),
          step(QStringLiteral("Note the three key points"), 10, 2, QStringLiteral("Capture what matters")),
          step(QStringLiteral("Go deeper on the most useful point"), 14, 3, QStringLiteral("Deep focus"))}},
    };
}

// Fixes the order of groups in the output, since groups and their domains are appended while
// walking this list.
const QStringList groupOrder = {QStringLiteral("social"),   QStringLiteral("video"),  QStringLiteral("news"),
                                QStringLiteral("shopping"), QStringLiteral("gaming"), QStringLiteral("entertainment")};

// A group the task itself names is not blocked.
const QList<QPair<QString, QStringList>> groupMentions = {
    {QStringLiteral("social"), {QStringLiteral("social"), QStringLiteral("twitter"), QStringLiteral("linkedin")}},
    {QStringLiteral("video"), {QStringLiteral("video"), QStringLiteral("youtube")}},
    {QStringLiteral("news"), {QStringLiteral("news")}},
    {QStringLiteral("shopping"), {QStringLiteral("shop"), QStringLiteral("buy"), QStringLiteral("order")}},
    {QStringLiteral("gaming"), {QStringLiteral("game")}},
    {QStringLiteral("entertainment"), {QStringLiteral("music"), QStringLiteral("podcast")}},
};

// Domains added to blockedDomains for each group that ends up blocked.
const QList<QPair<QString, QStringList>> flagshipDomains = {
    {QStringLiteral("social"),
     {QStringLiteral("facebook.com"), QStringLiteral("instagram.com"), QStringLiteral("x.com")}},
    {QStringLiteral("video"), {QStringLiteral("youtube.com"), QStringLiteral("netflix.com")}},
    {QStringLiteral("news"), {QStringLiteral("reddit.com"), QStringLiteral("news.ycombinator.com")}},
    {QStringLiteral("shopping"), {QStringLiteral("amazon.com"), QStringLiteral("ebay.com")}},
    {QStringLiteral("gaming"), {QStringLiteral("twitch.tv"), QStringLiteral("store.steampowered.com")}},
    {QStringLiteral("entertainment"), {QStringLiteral("9gag.com")}},
};

// Collapses whitespace; a longer text keeps limit - 1 characters plus an ellipsis, so 70
// characters with limit 60 become 59 plus the ellipsis, 60 in all.
QString shortened(const QString &text, int limit) {
    const QString simple = text.simplified();
    return simple.size() <= limit ? simple : simple.left(limit - 1) + QChar(0x2026);
}

} // namespace

// error must point somewhere, as it is written on every refusal; no result is returned then.
std::optional<QJsonObject> TaskRecommender::recommend(const QJsonObject &request, QString *error) {
    const QJsonValue taskValue = request.value(QStringLiteral("task"));
    const QJsonValue appsValue = request.value(QStringLiteral("apps"));
    if (!taskValue.isString() || !appsValue.isArray()) {
        *error = QStringLiteral("Request needs \"task\" (text) and \"apps\" (array)");
        return std::nullopt;
    }
    struct App {
        QString name, appId, category;
    };
    QList<App> apps;
    // A single bad entry refuses the whole request; a non-object entry gives an empty object whose
    // fields also fail the string checks.
    for (const QJsonValue &value : appsValue.toArray()) {
        const QJsonObject app = value.toObject();
        const QJsonValue name = app.value(QStringLiteral("name"));
        const QJsonValue appId = app.value(QStringLiteral("bundleID"));
        const QJsonValue category = app.value(QStringLiteral("category"));
        if (!value.isObject() || !name.isString() || !appId.isString() || !category.isString()) {
            *error = QStringLiteral("Each app needs \"name\", \"bundleID\" and \"category\" (text)");
            return std::nullopt;
        }
        apps.append({name.toString(), appId.toString(), category.toString()});
    }

    const QString task = taskValue.toString();
    const QString lower = task.toLower();
    // Held in a local so that the kind pointer into it stays valid for the rest of the call.
    const QList<TaskKind> kinds = taskKinds();
    const TaskKind *kind = nullptr;
    for (const TaskKind &candidate : kinds) {
        for (const QString &keyword : candidate.keywords) {
            if (lower.contains(keyword)) {
                kind = &candidate;
                break;
            }
        }
        if (kind)
            break;
    }

    // productivity and system are always allowed; with no matching kind only writing is added to
    // them.
    QSet<QString> allowedCategories = {QStringLiteral("productivity"), QStringLiteral("system")};
    for (const QString &category : kind ? kind->allowedCategories : QStringList{QStringLiteral("writing")})
        allowedCategories.insert(category);

    QJsonArray allowedApps;
    QSet<QString> seen;
    for (const App &app : apps) {
        // An app the task names is needed whatever its category.
        const bool named = app.name.size() >= 3 && lower.contains(app.name.toLower());
        // Names shorter than three characters never count as named, so a short name cannot match
        // inside common words; the first app with a given bundle ID wins and later ones are
        // skipped.
        if ((named || allowedCategories.contains(app.category)) && !seen.contains(app.appId)) {
            seen.insert(app.appId);
            allowedApps.append(app.appId);
        }
    }

    QJsonArray groups;
    QJsonArray domains;
    QStringList blockedGroupNames;
    // Any one substring spares a group, so "reorder the list" leaves shopping unblocked through
    // "order".
    for (const QString &group : groupOrder) {
        bool mentioned = false;
        for (const auto &[name, words] : groupMentions) {
            if (name != group)
                continue;
            for (const QString &word : words)
                mentioned = mentioned || lower.contains(word);
        }
        if (mentioned)
            continue;
        groups.append(group);
        blockedGroupNames.append(group);
        for (const auto &[name, list] : flagshipDomains) {
            if (name == group) {
                for (const QString &domain : list)
                    domains.append(domain);
            }
        }
    }

    QJsonArray chain;
    // Taken from the original text, keeping the user's case; it is used only by the generic chain.
    const QString focus = shortened(task, 60);
    if (kind) {
        for (const QJsonObject &s : kind->steps)
            chain.append(s);
    } else {
        chain.append(step(QStringLiteral("Write down what done looks like"), 2, 1, QStringLiteral("Clarity first")));
        // A task of only whitespace simplifies to an empty focus and gets the plain step text.
        chain.append(step(focus.isEmpty() ? QStringLiteral("Start the first small piece")
                                          : QStringLiteral("Start the first small piece of: ") + focus,
                          8, 2, QStringLiteral("Momentum builds")));
        chain.append(step(QStringLiteral("Keep going with the next piece"), 15, 3, QStringLiteral("Deep focus")));
    }

    // Sorted because QSet iteration order is unspecified, which keeps the reasoning text the same
    // for the same request.
    QStringList categories(allowedCategories.cbegin(), allowedCategories.cend());
    categories.sort();
    // For "Fix the login bug" this reads: coding work, allowing browser, coding, productivity,
    // system apps, blocking social, video, news, shopping, gaming, entertainment sites.
    const QString reasoning =
        QStringLiteral("Task looks like %1 work: allowing %2 apps; blocking %3 sites.")
            .arg(kind ? kind->name : QStringLiteral("general"), categories.join(QStringLiteral(", ")),
                 blockedGroupNames.isEmpty() ? QStringLiteral("no") : blockedGroupNames.join(QStringLiteral(", ")));

    // suggestedDuration, loopPoint and surfaceAfterMinutes are constants, the same for every
    // request.
    return QJsonObject{{QStringLiteral("allowedApps"), allowedApps},
                       {QStringLiteral("blockedDomains"), domains},
                       {QStringLiteral("blockedWebsiteGroups"), groups},
                       {QStringLiteral("suggestedDuration"), 25},
                       {QStringLiteral("reasoning"), reasoning},
                       {QStringLiteral("anchorChain"), chain},
                       {QStringLiteral("loopPoint"), 1},
                       {QStringLiteral("surfaceAfterMinutes"), 25}};
}

} // namespace halvane
