#include "gallery.h"

namespace halvane::gallery {

namespace {

QList<Shot> &registry() {
    static QList<Shot> shots;
    return shots;
}

} // namespace

Registrar::Registrar(std::initializer_list<Shot> shots) {
    for (const Shot &shot : shots)
        registry().append(shot);
}

const QList<Shot> &allShots() {
    return registry();
}

} // namespace halvane::gallery
