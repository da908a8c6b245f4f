#include "session/public_suffix.h"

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
    const QByteArray name = domain.toLower().toUtf8();
    return psl_is_public_suffix2(psl, name.constData(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

} // namespace halvane::public_suffix
