#include "session/public_suffix.h"

#include <QUrl>

#include <libpsl.h>

namespace halvane::public_suffix {

namespace {

const psl_ctx_t *list() {
    // Loaded once; psl_latest falls back to the built-in copy when the system's file cannot be read.
    static const psl_ctx_t *const loaded = [] {
        const psl_ctx_t *latest = psl_latest(nullptr);
        return latest ? latest : psl_builtin();
    }();
    return loaded;
}

} // namespace

bool contains(const QString &domain) {
    if (domain.isEmpty())
        return false;
    const psl_ctx_t *psl = list();
    if (!psl)
        return false;
    // Looked up in the ASCII form browsers use, so "рф" is the suffix xn--p1ai, however it is written.
    QByteArray name = QUrl::toAce(domain);
    if (name.isEmpty())
        name = domain.toLower().toUtf8();
    else
        name = name.toLower();
    return psl_is_public_suffix2(psl, name.constData(), PSL_TYPE_ICANN | PSL_TYPE_NO_STAR_RULE) != 0;
}

} // namespace halvane::public_suffix
