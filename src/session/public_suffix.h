#pragma once

#include <QString>

namespace halvane {

// The public suffix list that browsers use (Debian's libpsl, the newer of its built-in copy and the system's file):
// names under which anyone can register a site, such as "com", "co.uk" or "github.io". Blocking one would block
// every site under it.
namespace public_suffix {

// Whether the name (any letter case, no trailing dot) is itself such a suffix. A single unknown label ("localhost",
// "intranet") is not: only the list's own entries count.
bool contains(const QString &domain);

} // namespace public_suffix

} // namespace halvane
