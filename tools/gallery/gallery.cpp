/*
 * Collects shots from static Registrar and LargeTextRegistrar objects in every file during
 * start-up, and combines them on the first call to allShots(). The lists are function-local
 * statics, so they exist whichever file's registrars run first.
 */
#include "gallery.h"

#include <QStringList>

namespace halvane::gallery {

namespace {

QList<Shot> &registry() {
    static QList<Shot> shots;
    return shots;
}

QStringList &largeTextNames() {
    static QStringList names;
    return names;
}

} // namespace

Registrar::Registrar(std::initializer_list<Shot> shots) {
    for (const Shot &shot : shots)
        registry().append(shot);
}

LargeTextRegistrar::LargeTextRegistrar(std::initializer_list<const char *> names) {
    for (const char *name : names)
        largeTextNames().append(QString::fromLatin1(name));
}

const QList<Shot> &allShots() {
    // Composed once, after every file's registrars have run.
    static const QList<Shot> all = [] {
        // A large-text copy is added for each registered shot whose name matches, with
        // "_large_text" appended to the name and a 14-point font. A name matching no shot adds
        // nothing, and registrars that run after the first call are never included.
        QList<Shot> shots = registry();
        for (const QString &name : std::as_const(largeTextNames())) {
            for (const Shot &shot : registry()) {
                if (shot.name != name)
                    continue;
                Shot large = shot;
                large.name = name + QStringLiteral("_large_text");
                large.options.fontPoints = largeTextPoints;
                shots.append(large);
            }
        }
        return shots;
    }();
    return all;
}

} // namespace halvane::gallery
