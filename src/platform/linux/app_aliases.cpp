#include "platform/linux/app_aliases.h"

#include <QHash>
#include <QVarLengthArray>

namespace halvane {

namespace {

// Desktop entry ids (distribution packages, upstream .deb/.rpm builds, Flatpak ids) of the Linux builds of the
// applications that the presets and the analysis name by one id each: the product's own id elsewhere or, for a role
// several apps share here, the id of the best known of them. Compared case-insensitively. Only apps that are the same
// product or play the same role are listed: Firefox is not Safari, but GNOME Web (the WebKit browser) stands in for
// it; the desktop's mail apps share Thunderbird's id and the SMS/Signal-style messengers Signal's. File managers and
// settings programs keep their own ids: the setup finds them by their desktop entries.
const QHash<QString, QString> &aliases() {
    static const QHash<QString, QString> table = [] {
        const QList<std::pair<QString, QStringList>> groups = {
            {QStringLiteral("com.tinyspeck.slackmacgap"), {QStringLiteral("slack"), QStringLiteral("com.slack.Slack")}},
            {QStringLiteral("com.hnc.Discord"),
             {QStringLiteral("discord"), QStringLiteral("com.discordapp.Discord"), QStringLiteral("discord-canary")}},
            {QStringLiteral("com.google.Chrome"),
             {QStringLiteral("google-chrome"), QStringLiteral("google-chrome-stable"),
              QStringLiteral("com.google.Chrome")}},
            {QStringLiteral("com.apple.Safari"), {QStringLiteral("org.gnome.Epiphany"), QStringLiteral("epiphany")}},
            {QStringLiteral("us.zoom.xos"),
             {QStringLiteral("zoom"), QStringLiteral("Zoom"), QStringLiteral("us.zoom.Zoom")}},
            {QStringLiteral("org.mozilla.Thunderbird"),
             {QStringLiteral("thunderbird"), QStringLiteral("mozilla-thunderbird"),
              QStringLiteral("org.mozilla.Thunderbird"), QStringLiteral("net.thunderbird.Thunderbird"),
              QStringLiteral("org.gnome.Evolution"), QStringLiteral("evolution"), QStringLiteral("org.gnome.Geary"),
              QStringLiteral("org.kde.kmail2")}},
            {QStringLiteral("org.signal.Signal"),
             {QStringLiteral("signal-desktop"), QStringLiteral("org.signal.Signal"), QStringLiteral("sm.puri.Chatty"),
              QStringLiteral("org.kde.kdeconnect.sms")}},
            {QStringLiteral("ru.keepcoder.Telegram"),
             {QStringLiteral("telegramdesktop"), QStringLiteral("org.telegram.desktop"),
              QStringLiteral("telegram-desktop")}},
            {QStringLiteral("net.whatsapp.WhatsApp"),
             {QStringLiteral("whatsapp-for-linux"), QStringLiteral("com.github.eneshecan.WhatsAppForLinux"),
              QStringLiteral("whatsapp-desktop-linux")}},
            {QStringLiteral("com.facebook.Messenger"),
             {QStringLiteral("caprine"), QStringLiteral("com.sindresorhus.Caprine")}},
            {QStringLiteral("com.spotify.client"), {QStringLiteral("spotify"), QStringLiteral("com.spotify.Client")}},
            {QStringLiteral("com.microsoft.teams"),
             {QStringLiteral("teams"), QStringLiteral("teams-for-linux"),
              QStringLiteral("com.github.IsmaelMartinez.teams_for_linux")}},
            {QStringLiteral("com.dropbox.client"), {QStringLiteral("dropbox"), QStringLiteral("com.dropbox.Client")}},
            {QStringLiteral("com.1password.1password"), {QStringLiteral("1password")}},
            {QStringLiteral("com.docker.docker"), {QStringLiteral("docker-desktop")}},
        };
        QHash<QString, QString> t;
        for (const auto &[identifier, ids] : groups)
            for (const QString &id : ids)
                t.insert(id.toLower(), identifier);
        return t;
    }();
    return table;
}

} // namespace

std::optional<QString> AppAliases::appIdFor(const QString &desktopId) {
    // Asked for every running app at every look: an ASCII id (all of the table's) is lowered into a buffer on the
    // stack, not a new string; any other goes through the full Unicode lowering.
    QVarLengthArray<QChar, 128> lowered(desktopId.size());
    bool ascii = true;
    for (qsizetype i = 0; ascii && i < desktopId.size(); ++i) {
        const char16_t c = desktopId.at(i).unicode();
        ascii = c < 0x80;
        lowered[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c);
    }
    const auto it = aliases().constFind(ascii ? QString::fromRawData(lowered.constData(), lowered.size())
                                              : desktopId.toLower());
    if (it == aliases().cend())
        return std::nullopt;
    return *it;
}

} // namespace halvane
