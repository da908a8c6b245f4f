/*
 * Indexes the desktop entries under a list of application dirs so that a running process can be
 * matched to an app. reload walks each dir recursively, turns each .desktop path into a file id
 * and passes ids not yet seen to add. add reads the entry, resolves the program its Exec starts to
 * a canonical path and appends an Entry to m_entries. The id, executable, dir and name tables map
 * keys to positions in m_entries, with -1 marking a masked or ambiguous key. Look-ups return
 * pointers into m_entries, which reload clears.
 */
#include "platform/linux/desktop_entry_index.h"

#include "platform/linux/desktop_entry_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>

namespace halvane {

namespace {

// Programs that start other programs: an entry's Exec naming one of these says nothing about the process.
const QSet<QString> &launchers() {
    // Built once on first use. add compares it against the file name of Exec's first word and
    // against the lower-cased program name.
    static const QSet<QString> set = {
        QStringLiteral("env"),      QStringLiteral("flatpak"),
        QStringLiteral("snap"),     QStringLiteral("sh"),
        QStringLiteral("bash"),     QStringLiteral("dash"),
        QStringLiteral("python3"),  QStringLiteral("python"),
        QStringLiteral("perl"),     QStringLiteral("java"),
        QStringLiteral("xdg-open"), QStringLiteral("gio"),
        QStringLiteral("pkexec"),   QStringLiteral("sudo"),
        QStringLiteral("gjs"),      QStringLiteral("mono"),
        QStringLiteral("wine"),     QStringLiteral("electron"),
        QStringLiteral("node"),     QStringLiteral("appimagelauncher"),
    };
    return set;
}

// Dirs shared by many programs: a program living there does not name its app by its dir.
bool isSharedDir(const QString &dir) {
    static const QSet<QString> shared = {
        QStringLiteral("/usr/bin"),        QStringLiteral("/bin"),         QStringLiteral("/usr/local/bin"),
        QStringLiteral("/usr/sbin"),       QStringLiteral("/sbin"),        QStringLiteral("/usr/games"),
        QStringLiteral("/app/bin"),        QStringLiteral("/usr/libexec"), QStringLiteral("/usr/lib"),
        QStringLiteral("/usr/local/sbin"),
    };
    // Besides the fixed set, ~/.local/bin counts as shared, and so does any path starting with the
    // multiarch library dir or with /tmp.
    return shared.contains(dir) || dir == QDir::homePath() + QStringLiteral("/.local/bin") ||
           dir.startsWith(QStringLiteral("/usr/lib/x86_64-linux-gnu")) || dir.startsWith(QStringLiteral("/tmp"));
}

// Splits an Exec value into arguments (quotes and backslash escapes as the desktop entry format has them).
QStringList splitExec(const QString &exec) {
    // Inside quotes a backslash takes the next character literally; outside quotes it stays an
    // ordinary character, and field codes such as %U stay as arguments. `env "A B" x` gives [env,
    // A B, x]. With an unclosed quote, the rest of the line goes into the last argument.
    QStringList out;
    QString cur;
    bool inQuotes = false, any = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size())
                cur.append(exec.at(++i));
            else if (c == QLatin1Char('"'))
                inQuotes = false;
            else
                cur.append(c);
        } else if (c == QLatin1Char('"')) {
            // Marking the argument as begun makes "" produce an empty argument rather than
            // nothing.
            inQuotes = any = true;
        } else if (c.isSpace()) {
            if (any || !cur.isEmpty())
                out.append(cur);
            cur.clear();
            any = false;
        } else {
            cur.append(c);
        }
    }
    if (any || !cur.isEmpty())
        out.append(cur);
    return out;
}

// A name without '/' is searched for in PATH. The result is canonicalised, so a symlinked name
// maps to the file it points at, and a path that does not exist gives an empty string.
QString resolveProgram(const QString &program) {
    if (program.isEmpty())
        return {};
    const QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

} // namespace

// With Reading::later the tables stay empty, and every look-up returns null until reload runs.
DesktopEntryIndex::DesktopEntryIndex(QStringList applicationDirs, Reading reading)
    : m_dirs(std::move(applicationDirs)) {
    if (reading == Reading::now)
        reload();
}

// Each data dir gets /applications appended and its path cleaned, and a dir already listed keeps
// its earlier place. With XDG_DATA_DIRS unset, the order is: the home data dir, /usr/local/share,
// /usr/share, then the two Flatpak export dirs, each with /applications appended.
QStringList DesktopEntryIndex::defaultApplicationDirs() {
    QStringList dataDirs;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
    dataDirs << home;
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    dataDirs << system.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    dataDirs << home + QStringLiteral("/flatpak/exports/share") << QStringLiteral("/var/lib/flatpak/exports/share");
    QStringList dirs;
    for (const QString &d : dataDirs) {
        const QString apps = QDir::cleanPath(d + QStringLiteral("/applications"));
        if (!dirs.contains(apps))
            dirs << apps;
    }
    return dirs;
}

// Clearing every table first means that pointers handed out by earlier look-ups no longer point at
// live entries.
void DesktopEntryIndex::reload() {
    m_entries.clear();
    m_byId.clear();
    m_byExecutable.clear();
    m_byDir.clear();
    m_byName.clear();
    for (const QString &dir : std::as_const(m_dirs)) {
        // The suffix checked here (as a name filter would, in any case): a name filter is a regular expression,
        // which would bring PCRE's compiler into every start.
        QDirIterator it(dir, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive))
                continue;
            // The id is the path below the dir, with '/' turned into '-' and the 8-character
            // ".desktop" dropped: <dir>/kde4/foo.desktop gives "kde4-foo". Within one dir, the
            // order in which the iterator yields files decides between paths that give the same
            // id.
            QString id = path.mid(dir.size() + 1);
            id.chop(8);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            // Earlier dirs take precedence over later ones with the same id.
            if (!m_byId.contains(id))
                add(path, id);
        }
    }
}

// An unreadable file is skipped without claiming its id, so a later dir can still supply it.
void DesktopEntryIndex::add(const QString &path, const QString &id) {
    const std::optional<DesktopEntryFile> file = DesktopEntryFile::read(path);
    if (!file)
        return;
    const QString name = file->localizedValue(QStringLiteral("Name"), QLocale::system().name()).value_or(QString());
    const QString exec = file->value(QStringLiteral("Exec")).value_or(QString());
    const QString tryExec = file->value(QStringLiteral("TryExec")).value_or(QString());
    const QString type = file->value(QStringLiteral("Type")).value_or(QString());
    const bool hidden = file->isTrue(QStringLiteral("Hidden"));
    const bool noDisplay = file->isTrue(QStringLiteral("NoDisplay"));
    const bool terminal = file->isTrue(QStringLiteral("Terminal"));
    const QString wmClass = file->value(QStringLiteral("StartupWMClass")).value_or(QString());
    if (hidden) {
        // A hidden entry masks the same id in later dirs.
        m_byId.insert(id, -1);
        return;
    }
    Entry entry;
    entry.id = id;
    entry.name = name;
    entry.isApplication = type == QLatin1String("Application");
    entry.noDisplay = noDisplay;
    entry.terminal = terminal;

    QStringList args = splitExec(exec);
    // Leading VAR=value words and the env wrapper are stripped: "env LANG=C foo %U" leaves foo as
    // the program.
    while (!args.isEmpty() && (args.first().contains(QLatin1Char('=')) || args.first() == QLatin1String("env")))
        args.removeFirst();
    QString program = args.isEmpty() ? QString() : args.first();
    // A launcher such as flatpak says nothing about the app, so TryExec is used instead. With no
    // TryExec the program stays empty, and so does entry.program.
    if (program.isEmpty() || launchers().contains(QFileInfo(program).fileName()))
        program = tryExec;
    entry.program = resolveProgram(program);

    // Every entry that is not hidden gets a place and an id, including non-applications and
    // NoDisplay ones. Only applications go into the executable, dir and name tables.
    const qsizetype index = m_entries.size();
    m_entries.append(entry);
    m_byId.insert(id, index);
    if (!entry.isApplication)
        return;
    // Taken from the unresolved word, not the canonical path: "/opt/Foo/Foo" gives "foo".
    const QString programName = QFileInfo(program).fileName().toLower();
    if (!entry.program.isEmpty()) {
        // insert replaces, so a later entry with the same executable takes this key over from an
        // earlier one.
        m_byExecutable.insert(entry.program, index);
        const QString dir = QFileInfo(entry.program).absolutePath();
        if (!isSharedDir(dir))
            m_byDir.insert(dir, m_byDir.contains(dir) ? -1 : index); // a dir with two apps names neither
    }
    // Program names and window classes share one table, and the first entry to claim a name keeps
    // it.
    if (!programName.isEmpty() && !launchers().contains(programName) && !m_byName.contains(programName))
        m_byName.insert(programName, index);
    if (!wmClass.isEmpty() && !m_byName.contains(wmClass.toLower()))
        m_byName.insert(wmClass.toLower(), index);
}

const DesktopEntryIndex::Entry *DesktopEntryIndex::byId(const QString &id) const {
    const qsizetype i = m_byId.value(id, -1);
    return i < 0 ? nullptr : &m_entries.at(i);
}

// Falls back to the executable's dir: /opt/slack/slack with no exact match tries /opt/slack, and a
// file directly under / tries "/". A dir marked -1 by two apps gives null.
const DesktopEntryIndex::Entry *DesktopEntryIndex::byExecutable(const QString &canonicalPath) const {
    qsizetype i = m_byExecutable.value(canonicalPath, -1);
    if (i < 0) {
        const qsizetype slash = canonicalPath.lastIndexOf(QLatin1Char('/'));
        i = m_byDir.value(slash > 0 ? canonicalPath.left(slash) : QStringLiteral("/"), -1);
    }
    return i < 0 ? nullptr : &m_entries.at(i);
}

const DesktopEntryIndex::Entry *DesktopEntryIndex::byProgramName(const QString &name) const {
    const qsizetype i = m_byName.value(name.toLower(), -1);
    return i < 0 ? nullptr : &m_entries.at(i);
}

} // namespace halvane
