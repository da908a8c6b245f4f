// Arbitrary URL texts, domains and landing pages: the host is read without failing, and the blocking decision
// agrees with the rule written out plainly (the site an entry names, exactly or as a dot-separated suffix of the
// host; a public suffix blocks nothing; the landing prefix is exempt).
#include "blocking/blocked_host_matcher.h"
#include "session/public_suffix.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

using namespace halvane;

namespace {

QString text(FuzzedDataProvider &data, size_t max) {
    const std::string bytes = data.ConsumeRandomLengthString(max);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    QStringList domains;
    for (int i = data.ConsumeIntegralInRange(0, 4); i > 0; --i)
        domains << text(data, 32);
    const QString landing = text(data, 64);
    const QString url = text(data, 512);

    const std::optional<QString> host = BlockedHostMatcher::hostForMatching(url);
    if (!host)
        return 0;
    if (host->isEmpty() || host->endsWith(QLatin1Char('.')))
        std::abort();

    const BlockedHostMatcher matcher(domains, landing);
    const QString prefix = BlockedHostMatcher::landingPrefix(landing);
    bool expected = false;
    if (prefix.isEmpty() || !url.startsWith(prefix)) {
        for (const QString &entry : domains) {
            const QString d = BlockedHostMatcher::siteKey(entry);
            if (d.isEmpty() || public_suffix::contains(d))
                continue;
            expected = expected || *host == d || host->endsWith(QLatin1Char('.') + d);
        }
    }
    if (matcher.isBlockedHost(url, *host) != expected)
        std::abort();
    return 0;
}
