#pragma once

#include <QString>

namespace halvane {

// The public suffix list that browsers use (Debian's libpsl, the newer of its built-in copy and the system's file):
// names under which anyone can register a site, such as "com" or "co.uk". Blocking one would block every site under
// it. Only the list's ICANN section counts: a name of its private section ("github.io", "blogspot.com") is one
// company's, and a user may well mean to block it with everything under it.
namespace public_suffix {

// Whether the name (any letter case, no trailing dot, Unicode or punycode) is itself such a suffix. A single unknown label ("localhost",
// "intranet") is not: only the list's own entries count.
bool contains(const QString &domain);

} // namespace public_suffix

} // namespace halvane
